#include "psbt/bip_path.h"

namespace qvcommon {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::uint32_t parseLevel(std::string_view piece) {
    std::size_t pos = 0;
    while (pos < piece.size() && !isDigit(piece[pos]))
        ++pos;
    if (pos == piece.size())
        throw BIPPathError("Invalid path level \"" + std::string(piece) + "\"");
    std::uint64_t value = 0;
    for (; pos < piece.size() && isDigit(piece[pos]); ++pos) {
        const auto digit = static_cast<std::uint64_t>(piece[pos] - '0');
        if (value > (UINT64_MAX - digit) / 10)
            throw BIPPathError("Invalid number in path level \"" + std::string(piece) + "\"");
        value = value * 10 + digit;
    }
    if (value >= BIPPath::kHardened)
        throw BIPPathError("Invalid child index");
    const bool hardened =
        pos < piece.size() && (piece[pos] == 'h' || piece[pos] == 'H' || piece[pos] == '\'');
    return static_cast<std::uint32_t>(value) + (hardened ? BIPPath::kHardened : 0);
}

} // namespace

BIPPath::BIPPath(std::vector<std::uint32_t> levels) : m_path(std::move(levels)) {
    if (m_path.empty())
        throw BIPPathError("Path must contain at least one level");
}

BIPPath BIPPath::fromString(std::string_view text) {
    if (text.starts_with("m/"))
        text.remove_prefix(2);
    std::vector<std::uint32_t> levels;
    for (;;) {
        const std::size_t slash = text.find('/');
        levels.push_back(parseLevel(text.substr(0, slash)));
        if (slash == std::string_view::npos)
            break;
        text.remove_prefix(slash + 1);
    }
    return BIPPath(std::move(levels));
}

std::string BIPPath::toString() const {
    std::string out = "m";
    for (std::uint32_t level : m_path) {
        out += '/';
        if (level & kHardened)
            out += std::to_string(level & ~kHardened) + "'";
        else
            out += std::to_string(level);
    }
    return out;
}

std::vector<std::uint32_t> BIPPath::hardenedPath() const {
    for (std::size_t n = m_path.size(); n > 0; --n) {
        if (m_path[n - 1] & kHardened)
            return {m_path.begin(), m_path.begin() + static_cast<std::ptrdiff_t>(n)};
    }
    return {};
}

BIPPath BIPPath::toHardenedBIPPath() const {
    return BIPPath(hardenedPath());
}

} // namespace qvcommon
