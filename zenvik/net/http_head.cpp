#include "net/http_head.h"

#include "bridge/dispatch.h"

#include <optional>

namespace zenvik::net {
namespace {

// A token character of RFC 9110 (header names).
bool is_token(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= '0' && c <= '9')
        return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(ch) != std::string_view::npos;
}

// Visible characters, space, tab and obs-text may stand in a header value or a reason phrase.
bool is_field_char(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 0x20 && c != 0x7f);
}

[[noreturn]] void malformed(const char* what) { throw bridge::EngineError(what); }

// The next line without its end, or nothing when the buffer stops before its end. A CR must be followed by LF.
std::optional<std::string_view> next_line(std::string_view bytes, std::size_t& at) {
    const std::size_t lf = bytes.find('\n', at);
    if (lf == std::string_view::npos) {
        const std::size_t cr = bytes.find('\r', at);
        if (cr != std::string_view::npos && cr + 1 < bytes.size())
            malformed("invalid new line");
        return std::nullopt;
    }
    std::string_view line = bytes.substr(at, lf - at);
    at = lf + 1;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.find('\r') != std::string_view::npos)
        malformed("invalid new line");
    return line;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

ResponseHead parse_response_head(std::string_view bytes, std::size_t max_headers) {
    ResponseHead head;
    std::size_t at = 0;
    // Malformed beginnings fail as soon as they show, even before the line is complete.
    constexpr std::string_view prefix = "HTTP/1.";
    if (bytes.substr(0, prefix.size()) != prefix.substr(0, std::min(bytes.size(), prefix.size())))
        malformed("invalid HTTP version");
    const auto status_line = next_line(bytes, at);
    if (!status_line)
        return head;
    const std::string_view line = *status_line;
    if (line.size() < 12 || line.substr(0, prefix.size()) != prefix || (line[7] != '0' && line[7] != '1') ||
        line[8] != ' ')
        malformed("invalid HTTP version");
    head.version_minor = static_cast<unsigned>(line[7] - '0');
    for (std::size_t i = 9; i < 12; ++i)
        if (line[i] < '0' || line[i] > '9')
            malformed("invalid status code");
    head.status = static_cast<unsigned>((line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0'));
    if (line.size() > 12) {
        if (line[12] != ' ')
            malformed("invalid status code");
        const std::string_view reason = line.substr(13);
        for (char ch : reason)
            if (!is_field_char(ch))
                malformed("invalid status reason");
        head.reason = std::string(reason);
    }

    for (;;) {
        const auto header_line = next_line(bytes, at);
        if (!header_line)
            return ResponseHead{};
        if (header_line->empty())
            break;
        const std::size_t colon = header_line->find(':');
        if (colon == std::string_view::npos || colon == 0)
            malformed("invalid header name");
        const std::string_view name = header_line->substr(0, colon);
        for (char ch : name)
            if (!is_token(ch))
                malformed("invalid header name");
        const std::string_view value = trim(header_line->substr(colon + 1));
        for (char ch : value)
            if (!is_field_char(ch))
                malformed("invalid header value");
        if (head.headers.size() == max_headers)
            malformed("too many headers");
        head.headers.emplace_back(std::string(name), std::string(value));
    }
    head.complete = true;
    head.length = at;
    return head;
}

} // namespace zenvik::net
