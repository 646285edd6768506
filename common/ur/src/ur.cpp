#include "qvur/ur.h"

#include "qvur/bytewords.h"
#include "qvur/cbor.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace qvcommon::ur {

bool isUrType(std::string_view type) {
    if (type.empty())
        return false;
    for (const char c : type)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

UR::UR(std::string type, Bytes cbor) : m_type(std::move(type)), m_cbor(std::move(cbor)) {
    if (!isUrType(m_type))
        throw URError(URErrorKind::InvalidType);
}

std::size_t hashOf(const UR& ur) {
    std::size_t h = std::hash<std::string>{}(ur.type());
    const std::string_view payload(reinterpret_cast<const char*>(ur.cbor().data()), ur.cbor().size());
    return h ^ (std::hash<std::string_view>{}(payload) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

UREncoder::UREncoder(UR ur, std::size_t maxFragmentLength)
    : m_ur(std::move(ur)), m_fountain(m_ur.cbor(), maxFragmentLength) {}

std::string UREncoder::encodeUri(const std::vector<std::string>& components) {
    std::string out = "ur:";
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i != 0)
            out += '/';
        out += components[i];
    }
    return out;
}

std::string UREncoder::encode(const UR& ur) {
    return encodeUri({ur.type(), bytewords::encodeMinimal(ur.cbor())});
}

std::string UREncoder::encodePart(const std::string& type, const FountainEncoderPart& part) {
    const std::string seq = std::to_string(part.seqNum) + "-" + std::to_string(part.seqLen);
    return encodeUri({type, seq, bytewords::encodeMinimal(part.cbor())});
}

std::string UREncoder::nextPart() {
    const FountainEncoderPart part = m_fountain.nextPart();
    return m_fountain.isSinglePart() ? encode(m_ur) : encodePart(m_ur.type(), part);
}

std::pair<std::uint64_t, std::uint64_t> URDecoder::parseSequenceComponent(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos || text.find('-', dash + 1) != std::string_view::npos)
        throw URError(URErrorKind::InvalidSequenceComponent);
    auto number = [](std::string_view s) {
        std::uint64_t v = 0;
        if (s.empty())
            throw URError(URErrorKind::InvalidSequenceComponent);
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || end != s.data() + s.size() || v < 1)
            throw URError(URErrorKind::InvalidSequenceComponent);
        return v;
    };
    return {number(text.substr(0, dash)), number(text.substr(dash + 1))};
}

UR URDecoder::decodeByType(const std::string& type, std::string_view body) {
    return UR(type, bytewords::decode(body));
}

bool URDecoder::validatePart(std::string_view type) {
    if (!m_expectedType) {
        m_expectedType = std::string(type);
        return true;
    }
    return *m_expectedType == type;
}

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The path of a text split at "/" without copying, each component after the type handed to `add`,
// and its type in lower case. Only the scheme and the type need folding: sequence numbers have no
// letters and bytewords read either case. Returns the number of components, the type included.
template <typename Add> std::size_t splitPath(std::string_view text, std::string& type, Add&& add) {
    if (text.size() < 3 || lowerAscii(text[0]) != 'u' || lowerAscii(text[1]) != 'r' || text[2] != ':')
        throw URError(URErrorKind::InvalidScheme);
    std::size_t count = 0;
    std::size_t start = 3;
    while (true) {
        const std::size_t slash = text.find('/', start);
        const std::string_view part =
            text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (count == 0)
            type.assign(part);
        else
            add(count, part);
        ++count;
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    if (count < 2)
        throw URError(URErrorKind::InvalidPathLength);
    for (char& c : type)
        c = lowerAscii(c);
    if (!isUrType(type))
        throw URError(URErrorKind::InvalidType);
    return count;
}

} // namespace

URDecoder::Parsed URDecoder::parse(std::string_view text) {
    Parsed out;
    splitPath(text, out.type, [&](std::size_t, std::string_view part) {
        out.components.emplace_back(part);
        for (char& c : out.components.back())
            c = lowerAscii(c);
    });
    return out;
}

bool URDecoder::receivePart(std::string_view text) {
    if (isComplete())
        return false;
    try {
        std::string type;
        std::array<std::string_view, 3> path; // a longer path is refused below
        const std::size_t length = splitPath(text, type, [&](std::size_t at, std::string_view part) {
            if (at < path.size())
                path[at] = part;
        });
        if (!validatePart(type))
            return false;
        if (length == 2) {
            m_result = decodeByType(type, path[1]);
            return true;
        }
        if (length != 3)
            return false;
        const auto [seqNum, seqLen] = parseSequenceComponent(path[1]);
        FountainEncoderPart part = FountainEncoderPart::fromCbor(bytewords::decode(path[2]));
        if (part.seqNum != seqNum || part.seqLen != seqLen)
            return false;
        if (!m_fountain.receivePart(std::move(part)))
            return false;
        const auto& result = m_fountain.result();
        if (const auto* message = std::get_if<Bytes>(&result))
            m_result = UR(type, *message);
        else if (const auto* error = std::get_if<URErrorKind>(&result))
            m_result = *error;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace qvcommon::ur
