#pragma once
// The one derivation-path type of every device client: levels from the root down, bit 31 marking a
// hardened level. Immutable; the derived forms are new values.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qvcommon {

class BIPPathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BIPPath {
public:
    static constexpr std::uint32_t kHardened = 0x80000000u;

    // Fails with "Path must contain at least one level" for an empty list.
    explicit BIPPath(std::vector<std::uint32_t> levels);

    // An optional leading "m/", then levels split at every "/". Each level is the first run of digits
    // in its piece, hardened by a directly following h, H or '; stray characters around it are
    // ignored. A piece without digits, an index of 2^31 or more ("Invalid child index") or a digit
    // run beyond 64 bits fails the whole parse.
    static BIPPath fromString(std::string_view text);

    const std::vector<std::uint32_t>& path() const { return m_path; }
    // "m/" and the levels, hardened ones with an apostrophe.
    std::string toString() const;
    // The levels up to and including the last hardened one; empty when none is hardened.
    std::vector<std::uint32_t> hardenedPath() const;
    BIPPath toHardenedBIPPath() const;

    bool operator==(const BIPPath&) const = default;

private:
    std::vector<std::uint32_t> m_path;
};

} // namespace qvcommon
