#pragma once
// Binary HTTP messages (RFC 9292). Encoding writes the known-length form with every section present,
// so that any padding may follow; decoding reads both framings, treats truncated trailing sections as
// empty and does not look at padding. A malformed message is a CryptoError.

#include "qvcommon/bytes.h"

#include <string>
#include <vector>

namespace qvcommon::bhttp {

struct Field {
    std::string name; // lower case, as HTTP/2 and HTTP/3 carry it
    std::string value;
    bool operator==(const Field&) const = default;
};
using Fields = std::vector<Field>;

struct Request {
    std::string method;
    std::string scheme;
    std::string authority;
    std::string path;
    Fields headers;
    Bytes content;
    Fields trailers;
};

struct InformationalResponse {
    unsigned status = 100;
    Fields headers;
};

struct Response {
    std::vector<InformationalResponse> informational;
    unsigned status = 200;
    Fields headers;
    Bytes content;
    Fields trailers;
};

// Known-length encodings, zero-padded up to paddedSize when that is larger.
Bytes encodeRequest(const Request& request, std::size_t paddedSize = 0);
Bytes encodeResponse(const Response& response, std::size_t paddedSize = 0);

Request decodeRequest(ByteView message);
Response decodeResponse(ByteView message);

// The value of the first field with that name (compared without regard to case), or empty.
std::string fieldValue(const Fields& fields, std::string_view name);

} // namespace qvcommon::bhttp
