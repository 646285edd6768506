#include "qvur/ur.h"

#include "qvur/bytewords.h"
#include "qvur/cbor.h"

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

std::string UREncoder::encode(const UR& ur) { return encodeUri({ur.type(), bytewords::encodeMinimal(ur.cbor())}); }

std::string UREncoder::encodePart(const std::string& type, const FountainEncoderPart& part) {
    const std::string seq = std::to_string(part.seqNum) + "-" + std::to_string(part.seqLen);
    return encodeUri({type, seq, bytewords::encodeMinimal(part.cbor())});
}

std::string UREncoder::nextPart() {
    const FountainEncoderPart part = m_fountain.nextPart();
    return m_fountain.isSinglePart() ? encode(m_ur) : encodePart(m_ur.type(), part);
}

URDecoder::Parsed URDecoder::parse(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (lowered.rfind("ur:", 0) != 0)
        throw URError(URErrorKind::InvalidScheme);
    std::vector<std::string> parts;
    std::size_t start = 3;
    while (true) {
        const std::size_t slash = lowered.find('/', start);
        parts.push_back(lowered.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (parts.size() < 2)
        throw URError(URErrorKind::InvalidPathLength);
    if (!isUrType(parts.front()))
        throw URError(URErrorKind::InvalidType);
    Parsed out{parts.front(), {}};
    out.components.assign(std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
    return out;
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

bool URDecoder::validatePart(const std::string& type) {
    if (!m_expectedType) {
        m_expectedType = type;
        return true;
    }
    return *m_expectedType == type;
}

bool URDecoder::receivePart(std::string_view text) {
    if (isComplete())
        return false;
    try {
        const Parsed parsed = parse(text);
        if (!validatePart(parsed.type))
            return false;
        if (parsed.components.size() == 1) {
            m_result = decodeByType(parsed.type, parsed.components.front());
            return true;
        }
        if (parsed.components.size() != 2)
            return false;
        const auto [seqNum, seqLen] = parseSequenceComponent(parsed.components[0]);
        const Bytes cbor = bytewords::decode(parsed.components[1]);
        const FountainEncoderPart part = FountainEncoderPart::fromCbor(cbor);
        if (part.seqNum != seqNum || part.seqLen != seqLen)
            return false;
        if (!m_fountain.receivePart(part))
            return false;
        const auto& result = m_fountain.result();
        if (const auto* message = std::get_if<Bytes>(&result))
            m_result = UR(parsed.type, *message);
        else if (const auto* error = std::get_if<URErrorKind>(&result))
            m_result = *error;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace qvcommon::ur
