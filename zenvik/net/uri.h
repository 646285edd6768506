#pragma once
// The URI reading of the server settings: an absolute URI or a relative reference (RFC 3986), with the
// parts a connection needs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zenvik::net {

struct Uri {
    // Lower case; empty for a relative reference.
    std::string scheme;
    bool has_authority = false;
    // Without brackets for an IPv6 literal; empty when the authority has none.
    std::string host;
    std::optional<std::uint16_t> port;
};

// Throws bridge::EngineError with the parser's reason for an empty text or one that is not a URI.
Uri parse_uri(std::string_view text);

} // namespace zenvik::net
