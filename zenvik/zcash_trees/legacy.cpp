#include "legacy.h"

#include <algorithm>

namespace zcash_trees::ruze::legacy {

namespace {

constexpr const char* kTruncated = "unexpected end of input";
constexpr std::uint64_t kMaxCompactSize = 0x02000000;

Result<std::uint8_t> read_byte(Reader& r) {
    if (r.remaining() < 1)
        return Result<std::uint8_t>::failure(kTruncated);
    return r.bytes[r.at++];
}

Result<std::uint64_t> read_le(Reader& r, std::size_t width) {
    if (r.remaining() < width)
        return Result<std::uint64_t>::failure(kTruncated);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i)
        v |= std::uint64_t(r.bytes[r.at + i]) << (8 * i);
    r.at += width;
    return v;
}

// The count of the Zcash transaction format: canonical form only, at most 2^25.
Result<std::uint64_t> read_compact_size(Reader& r) {
    using R = Result<std::uint64_t>;
    const auto first = read_byte(r);
    if (!first)
        return R::failure(first.error());
    std::uint64_t value = *first;
    std::uint64_t minimum = 0;
    if (*first >= 0xfd) {
        const std::size_t width = *first == 0xfd ? 2 : *first == 0xfe ? 4 : 8;
        minimum = *first == 0xfd ? 0xfd : *first == 0xfe ? 0x10000 : 0x100000000;
        const auto v = read_le(r, width);
        if (!v)
            return R::failure(v.error());
        value = *v;
    }
    if (value < minimum)
        return R::failure("non-canonical CompactSize");
    if (value > kMaxCompactSize)
        return R::failure("CompactSize too large");
    return value;
}

Result<std::optional<Hash>> read_optional(Reader& r) {
    using R = Result<std::optional<Hash>>;
    const auto tag = read_byte(r);
    if (!tag)
        return R::failure(tag.error());
    if (*tag > 1)
        return R::failure("non-canonical Option");
    if (*tag == 0)
        return std::optional<Hash>();
    const auto h = CommitmentTreeFrontier::hash_read(r);
    if (!h)
        return R::failure(h.error());
    return std::optional<Hash>(*h);
}

} // namespace

Result<Hash> CommitmentTreeFrontier::hash_read(Reader& reader) {
    if (reader.remaining() < 32)
        return Result<Hash>::failure(kTruncated);
    Hash h;
    std::copy_n(reader.bytes.begin() + std::ptrdiff_t(reader.at), 32, h.begin());
    reader.at += 32;
    return h;
}

Result<CommitmentTreeFrontier> CommitmentTreeFrontier::read(std::span<const std::uint8_t> bytes) {
    using R = Result<CommitmentTreeFrontier>;
    Reader r{bytes};
    CommitmentTreeFrontier f;
    const auto left = read_optional(r);
    if (!left)
        return R::failure(left.error());
    const auto right = read_optional(r);
    if (!right)
        return R::failure(right.error());
    // A right leaf alone has no place in the tree: the size cannot count it and the edge would take it for a
    // left leaf.
    if (right->has_value() && !left->has_value())
        return R::failure("malformed frontier");
    f.left = *left;
    f.right = *right;
    const auto count = read_compact_size(r);
    if (!count)
        return R::failure(count.error());
    for (std::uint64_t k = 0; k < *count; ++k) {
        const auto p = read_optional(r);
        if (!p)
            return R::failure(p.error());
        // parents[k] is a subtree of height k + 1: from height 32 on it is not part of a depth-32 tree.
        if (p->has_value() && k + 1 >= kTreeDepth)
            return R::failure("malformed frontier");
        f.parents.push_back(*p);
    }
    return f;
}

std::uint64_t CommitmentTreeFrontier::size() const {
    std::uint64_t n = (left ? 1 : 0) + (right ? 1 : 0);
    for (std::size_t k = 0; k < parents.size() && k + 1 < 64; ++k)
        if (parents[k])
            n += std::uint64_t(1) << (k + 1);
    return n;
}

} // namespace zcash_trees::ruze::legacy
