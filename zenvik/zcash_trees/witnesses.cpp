#include "witnesses.h"

#include <algorithm>
#include <bit>

namespace zcash_trees::ruze {

Edge::Edge(const Edge& o) : entries(o.entries) {}
Edge& Edge::operator=(const Edge& o) {
    entries = o.entries;
    return *this;
}

namespace {

constexpr std::size_t kWitnessFixed = 32 + 4 + kTreeDepth + 32;

std::string level_text(std::size_t i) {
    return std::to_string(i);
}

} // namespace

std::uint64_t Edge::size() const {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < kTreeDepth; ++i)
        if (entries[i])
            n += std::uint64_t(1) << i;
    return n;
}

Result<std::uint32_t> divergence_height(std::uint32_t a, std::uint32_t b) {
    if (a > b)
        return Result<std::uint32_t>::failure("position " + std::to_string(a) + " is beyond the tree size " +
                                              std::to_string(b));
    return std::uint32_t(std::bit_width(a ^ b));
}

Result<std::array<Hash, kTreeDepth>>
Witness::build_auth_path(const AuthPath& edge, const std::array<Hash, kTreeDepth>& empty) const {
    using R = Result<std::array<Hash, kTreeDepth>>;
    // The note's leaf must be inside the tree the edge describes.
    if (position >= edge.size)
        return R::failure("position " + std::to_string(position) + " is beyond the tree size " +
                          std::to_string(edge.size));
    const std::uint32_t d = *divergence_height(position, edge.size);
    std::array<Hash, kTreeDepth> path{};
    for (std::size_t i = 0; i < kTreeDepth; ++i) {
        const auto& o = ommers.entries[i];
        if ((position >> i) & 1) {
            if (!o)
                return R::failure("ommer at level " + level_text(i) + " must be Some for right node");
            path[i] = *o;
        } else if (i + 1 < d) {
            if (!o)
                return R::failure("ommer at level " + level_text(i) + " must be Some for left node");
            path[i] = *o;
        } else {
            if (o)
                return R::failure("Condition failed: `self.ommers.0[i].is_none()`");
            path[i] = i + 1 == d ? edge.path[i] : empty[i];
        }
    }
    return path;
}

Result<Witness> Witness::rewind(std::uint32_t end) const {
    const auto d = divergence_height(position, end);
    if (!d)
        return Result<Witness>::failure(d.error());
    Witness w = *this;
    for (std::size_t i = 0; i < kTreeDepth; ++i)
        if (i + 1 >= *d && ((position >> i) & 1) == 0)
            w.ommers.entries[i].reset();
    return w;
}

std::vector<std::uint8_t> Witness::encode() const {
    std::vector<std::uint8_t> out;
    out.reserve(kWitnessFixed + 32 * kTreeDepth);
    out.insert(out.end(), value.begin(), value.end());
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(position >> (8 * i)));
    for (const auto& o : ommers.entries) {
        out.push_back(o ? 1 : 0);
        if (o)
            out.insert(out.end(), o->begin(), o->end());
    }
    out.insert(out.end(), root.begin(), root.end());
    return out;
}

Result<Witness> Witness::decode(std::span<const std::uint8_t> bytes) {
    using R = Result<Witness>;
    std::size_t at = 0;
    auto take = [&](std::size_t n) -> std::optional<std::span<const std::uint8_t>> {
        if (bytes.size() - at < n)
            return std::nullopt;
        const auto s = bytes.subspan(at, n);
        at += n;
        return s;
    };
    auto take_hash = [&](Hash& h) {
        const auto s = take(32);
        if (s)
            std::copy(s->begin(), s->end(), h.begin());
        return s.has_value();
    };
    const char* truncated = "unexpected end of input";
    Witness w;
    if (!take_hash(w.value))
        return R::failure(truncated);
    const auto pos = take(4);
    if (!pos)
        return R::failure(truncated);
    w.position = std::uint32_t((*pos)[0]) | std::uint32_t((*pos)[1]) << 8 | std::uint32_t((*pos)[2]) << 16 |
                 std::uint32_t((*pos)[3]) << 24;
    for (auto& o : w.ommers.entries) {
        const auto tag = take(1);
        if (!tag)
            return R::failure(truncated);
        if ((*tag)[0] > 1)
            return R::failure("non-canonical Option");
        if ((*tag)[0] == 1) {
            Hash h;
            if (!take_hash(h))
                return R::failure(truncated);
            o = h;
        }
    }
    if (!take_hash(w.root))
        return R::failure(truncated);
    return w;
}

} // namespace zcash_trees::ruze
