#pragma once
// Reads the head of an HTTP/1.1 response (status line and header lines) from the front of a buffer, for
// exchanges that the engine writes by hand over a byte stream.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zenvik::net {

struct ResponseHead {
    // False while the buffer holds only the beginning of a head; the other fields are then unset.
    bool complete = false;
    unsigned version_minor = 1;
    unsigned status = 0;
    std::string reason;
    std::vector<std::pair<std::string, std::string>> headers;
    // Bytes of the head, its empty line included: the body starts here.
    std::size_t length = 0;
};

// Lines end with CR LF or a bare LF. Throws bridge::EngineError naming what is malformed ("invalid HTTP
// version", "invalid status code", "invalid header name", "too many headers" past `max_headers`, ...).
ResponseHead parse_response_head(std::string_view bytes, std::size_t max_headers = 64);

} // namespace zenvik::net
