#include "qvcommon/bhttp.h"

#include <algorithm>

namespace qvcommon::bhttp {
namespace {

[[noreturn]] void invalid(const std::string& what) {
    throw CryptoError("Binary HTTP message: " + what);
}

// QUIC variable-length integers (RFC 9000 section 16); writing always uses the shortest form.
void putVarint(Bytes& out, std::uint64_t v) {
    if (v < 0x40) {
        out.push_back(static_cast<std::uint8_t>(v));
    } else if (v < 0x4000) {
        out.push_back(static_cast<std::uint8_t>(0x40 | (v >> 8)));
        out.push_back(static_cast<std::uint8_t>(v));
    } else if (v < 0x40000000) {
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<std::uint8_t>((i == 3 ? 0x80 : 0) | ((v >> (8 * i)) & 0xFF)));
    } else {
        if (v >= (1ULL << 62))
            invalid("length too large");
        for (int i = 7; i >= 0; --i)
            out.push_back(static_cast<std::uint8_t>((i == 7 ? 0xC0 : 0) | ((v >> (8 * i)) & 0xFF)));
    }
}

void putBytes(Bytes& out, ByteView b) {
    putVarint(out, b.size());
    out.insert(out.end(), b.begin(), b.end());
}

void putFields(Bytes& out, const Fields& fields) {
    Bytes section;
    for (const auto& f : fields) {
        if (f.name.empty())
            invalid("empty field name");
        putBytes(section, view(f.name));
        putBytes(section, view(f.value));
    }
    putBytes(out, section);
}

void pad(Bytes& out, std::size_t paddedSize) {
    if (out.size() < paddedSize)
        out.resize(paddedSize, 0);
}

class Reader {
public:
    explicit Reader(ByteView data) : m_data(data) {}
    bool atEnd() const { return m_pos >= m_data.size(); }

    std::uint64_t varint() {
        if (atEnd())
            invalid("truncated");
        const std::uint8_t first = m_data[m_pos];
        const std::size_t size = std::size_t{1} << (first >> 6);
        if (m_data.size() - m_pos < size)
            invalid("truncated integer");
        std::uint64_t v = first & 0x3F;
        for (std::size_t i = 1; i < size; ++i)
            v = (v << 8) | m_data[m_pos + i];
        m_pos += size;
        return v;
    }

    ByteView bytes(std::uint64_t n) {
        if (n > m_data.size() - m_pos)
            invalid("truncated");
        const ByteView out = m_data.subspan(m_pos, static_cast<std::size_t>(n));
        m_pos += static_cast<std::size_t>(n);
        return out;
    }

    std::string text() {
        const ByteView b = bytes(varint());
        return std::string(b.begin(), b.end());
    }

private:
    ByteView m_data;
    std::size_t m_pos = 0;
};

void checkName(const std::string& name) {
    if (name.empty())
        invalid("empty field name");
    for (const char c : name) {
        if (c >= 'A' && c <= 'Z')
            invalid("upper-case field name");
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            invalid("field name with a forbidden byte");
    }
    static const char* const kPseudo[] = {":method", ":scheme", ":authority", ":path", ":status"};
    for (const char* p : kPseudo) {
        if (name == p)
            invalid("field named " + name);
    }
}

Field readField(Reader& r, std::uint64_t nameLength) {
    const ByteView name = r.bytes(nameLength);
    Field f{std::string(name.begin(), name.end()), r.text()};
    checkName(f.name);
    return f;
}

// A section missing at the end of the message counts as empty.
Fields readFields(Reader& r, bool knownLength) {
    Fields out;
    if (r.atEnd())
        return out;
    if (knownLength) {
        Reader section(r.bytes(r.varint()));
        while (!section.atEnd())
            out.push_back(readField(section, section.varint()));
        return out;
    }
    for (;;) {
        const std::uint64_t nameLength = r.varint();
        if (nameLength == 0)
            return out;
        out.push_back(readField(r, nameLength));
    }
}

Bytes readContent(Reader& r, bool knownLength) {
    Bytes out;
    if (r.atEnd())
        return out;
    if (knownLength) {
        const ByteView b = r.bytes(r.varint());
        return Bytes(b.begin(), b.end());
    }
    for (;;) {
        const std::uint64_t chunk = r.varint();
        if (chunk == 0)
            return out;
        const ByteView b = r.bytes(chunk);
        out.insert(out.end(), b.begin(), b.end());
    }
}

} // namespace

Bytes encodeRequest(const Request& request, std::size_t paddedSize) {
    Bytes out;
    putVarint(out, 0);
    putBytes(out, view(request.method));
    putBytes(out, view(request.scheme));
    putBytes(out, view(request.authority));
    putBytes(out, view(request.path));
    putFields(out, request.headers);
    putBytes(out, request.content);
    putFields(out, request.trailers);
    pad(out, paddedSize);
    return out;
}

Bytes encodeResponse(const Response& response, std::size_t paddedSize) {
    Bytes out;
    putVarint(out, 1);
    for (const auto& info : response.informational) {
        if (info.status < 100 || info.status > 199)
            invalid("informational status out of range");
        putVarint(out, info.status);
        putFields(out, info.headers);
    }
    if (response.status < 200 || response.status > 599)
        invalid("final status out of range");
    putVarint(out, response.status);
    putFields(out, response.headers);
    putBytes(out, response.content);
    putFields(out, response.trailers);
    pad(out, paddedSize);
    return out;
}

Request decodeRequest(ByteView message) {
    Reader r(message);
    const std::uint64_t framing = r.varint();
    if (framing != 0 && framing != 2)
        invalid("not a request");
    const bool known = framing == 0;
    Request out;
    out.method = r.text();
    out.scheme = r.text();
    out.authority = r.text();
    out.path = r.text();
    if (out.method.empty())
        invalid("empty method");
    out.headers = readFields(r, known);
    out.content = readContent(r, known);
    out.trailers = readFields(r, known);
    return out;
}

Response decodeResponse(ByteView message) {
    Reader r(message);
    const std::uint64_t framing = r.varint();
    if (framing != 1 && framing != 3)
        invalid("not a response");
    const bool known = framing == 1;
    Response out;
    for (;;) {
        const std::uint64_t status = r.varint();
        if (status >= 100 && status <= 199) {
            out.informational.push_back({static_cast<unsigned>(status), readFields(r, known)});
            continue;
        }
        if (status < 200 || status > 599)
            invalid("status out of range");
        out.status = static_cast<unsigned>(status);
        break;
    }
    out.headers = readFields(r, known);
    out.content = readContent(r, known);
    out.trailers = readFields(r, known);
    return out;
}

std::string fieldValue(const Fields& fields, std::string_view name) {
    const auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    for (const auto& f : fields) {
        if (f.name.size() == name.size() &&
            std::equal(f.name.begin(), f.name.end(), name.begin(), [&](char a, char b) {
                return lower(static_cast<unsigned char>(a)) == lower(static_cast<unsigned char>(b));
            }))
            return f.value;
    }
    return {};
}

} // namespace qvcommon::bhttp
