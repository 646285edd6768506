#include "net/uri.h"

#include "bridge/dispatch.h"

// Boost.URL is used header-only; this is the one translation unit that compiles its sources.
#include <boost/url/parse.hpp>
#include <boost/url/src.hpp>

#include <algorithm>
#include <cctype>

namespace zenvik::net {

Uri parse_uri(std::string_view text) {
    if (text.empty())
        throw bridge::EngineError("invalid URI: empty string");
    auto parsed = boost::urls::parse_uri_reference(text);
    if (!parsed)
        throw bridge::EngineError("invalid URI: " + parsed.error().message());
    const auto& u = *parsed;
    // Boost.URL 1.81 takes "127.0.0.1.example.com" as the address 127.0.0.1 followed by a path
    // ".example.com"; after an authority a path begins with '/', so such a text names another host.
    if (u.has_authority() && !u.encoded_path().empty() && u.encoded_path().front() != '/')
        throw bridge::EngineError("invalid URI: the host is followed by \"" + std::string(u.encoded_path()) +
                                  "\"");
    Uri out;
    out.scheme = std::string(u.scheme());
    std::transform(out.scheme.begin(), out.scheme.end(), out.scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    out.has_authority = u.has_authority();
    if (u.host_type() == boost::urls::host_type::ipv6)
        out.host = std::string(u.encoded_host_address());
    else
        out.host = std::string(u.encoded_host());
    if (u.has_port()) {
        const std::string digits(u.port());
        unsigned long number = 0;
        for (char ch : digits) {
            number = number * 10 + static_cast<unsigned long>(ch - '0');
            if (number > 65535)
                throw bridge::EngineError("invalid URI: port out of range");
        }
        if (digits.empty())
            throw bridge::EngineError("invalid URI: empty port");
        out.port = static_cast<std::uint16_t>(number);
    }
    return out;
}

} // namespace zenvik::net
