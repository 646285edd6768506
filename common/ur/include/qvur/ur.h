#pragma once
// Uniform Resources: a type and a CBOR payload, written in minimal bytewords, single- or multi-part.

#include "qvur/fountain.h"

#include <string>
#include <string_view>
#include <vector>

namespace qvcommon::ur {

bool isUrType(std::string_view type);

class UR {
public:
    // Throws URError(InvalidType) for a type that is not lower-case letters, digits and hyphens.
    UR(std::string type, Bytes cbor);
    const std::string& type() const { return m_type; }
    const Bytes& cbor() const { return m_cbor; }
    bool operator==(const UR&) const = default;

private:
    std::string m_type;
    Bytes m_cbor;
};

// Equal URs hash alike: the hash covers the type and the payload bytes.
std::size_t hashOf(const UR& ur);

class UREncoder {
public:
    explicit UREncoder(UR ur, std::size_t maxFragmentLength = FountainEncoder::kMaxFragmentLength);

    static std::string encode(const UR& ur);
    static std::string encodePart(const std::string& type, const FountainEncoderPart& part);
    static std::string encodeUri(const std::vector<std::string>& components);

    bool isSinglePart() const { return m_fountain.isSinglePart(); }
    bool isComplete() const { return m_fountain.isComplete(); }
    std::string nextPart();

private:
    UR m_ur;
    FountainEncoder m_fountain;
};

class URDecoder {
public:
    using Result = std::variant<std::monostate, UR, URErrorKind>;

    // Never throws: a text that is malformed, of another type or another message is refused.
    bool receivePart(std::string_view text);

    std::optional<std::size_t> expectedPartCount() const { return m_fountain.expectedPartCount(); }
    double estimatedPercentComplete() const { return m_fountain.estimatedPercentComplete(); }
    // The multi-part progress: parts processed and the simple parts held so far.
    const FountainDecoder& fountainDecoder() const { return m_fountain; }
    const std::optional<std::string>& expectedType() const { return m_expectedType; }

    bool isComplete() const { return !std::holds_alternative<std::monostate>(m_result); }
    bool isSuccess() const { return std::holds_alternative<UR>(m_result); }
    bool isFailure() const { return std::holds_alternative<URErrorKind>(m_result); }
    const UR& resultMessage() const { return std::get<UR>(m_result); }
    URErrorKind resultError() const { return std::get<URErrorKind>(m_result); }

    struct Parsed {
        std::string type;
        std::vector<std::string> components;
    };
    // Throw URError.
    static Parsed parse(std::string_view text);
    static std::pair<std::uint64_t, std::uint64_t> parseSequenceComponent(std::string_view text);
    static UR decodeByType(const std::string& type, std::string_view body);

private:
    bool validatePart(std::string_view type);

    FountainDecoder m_fountain;
    std::optional<std::string> m_expectedType;
    Result m_result;
};

} // namespace qvcommon::ur

template <> struct std::hash<qvcommon::ur::UR> {
    std::size_t operator()(const qvcommon::ur::UR& ur) const { return qvcommon::ur::hashOf(ur); }
};
