#include "ur_text.h"

#include "qvur/cbor.h"
#include "qvur/ur.h"

#include <string_view>

namespace Monero {

namespace {

namespace ur = qvcommon::ur;

// No fragment is cut shorter than this: a tiny maximum still gives parts of about ten bytes.
constexpr std::size_t kMinFragmentLength = 10;

// Only a definite-length byte string is a payload; what follows it is not looked at.
std::string byteStringAtStart(const qvcommon::Bytes& cbor) {
    if (cbor.empty())
        throw std::runtime_error("not enough input");
    const std::uint8_t initial = cbor[0];
    if ((initial & 0xe0) != ur::cbor::majorByteString)
        throw std::runtime_error("not ByteString");
    const std::uint8_t additional = initial & 0x1f;
    std::uint64_t length = additional;
    std::size_t at = 1;
    if (additional >= 24) {
        if (additional > 27)
            throw std::runtime_error("not ByteString");
        const std::size_t width = std::size_t{1} << (additional - 24);
        if (cbor.size() - at < width)
            throw std::runtime_error("not enough input");
        length = 0;
        for (std::size_t i = 0; i < width; ++i)
            length = (length << 8) | cbor[at + i];
        at += width;
    }
    if (length > cbor.size() - at)
        throw std::runtime_error("not enough input");
    return std::string(reinterpret_cast<const char*>(cbor.data() + at), static_cast<std::size_t>(length));
}

} // namespace

std::string writeUrText(const std::string& type, const std::string& payload, std::size_t maxFragmentLength) {
    ur::CBOREncoder encoder;
    encoder.encodeBytes(
        qvcommon::ByteView(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
    const qvcommon::Bytes cbor = encoder.getBytes();
    if (cbor.size() < kMinFragmentLength)
        throw std::invalid_argument("payload too short for a UR");
    const ur::UR resource(type, cbor);
    static_assert(ur::FountainEncoder::kMinFragmentLength == kMinFragmentLength);
    ur::FountainEncoder fountain(cbor, maxFragmentLength, 0);
    std::string text;
    if (fountain.isSinglePart())
        return "\n" + ur::UREncoder::encode(resource);
    for (std::size_t count = fountain.seqLen(); count > 0; --count) {
        text += '\n';
        text += ur::UREncoder::encodePart(type, fountain.nextPart());
    }
    return text;
}

std::string readUrText(const std::string& text) {
    ur::URDecoder decoder;
    std::string_view rest(text);
    while (true) {
        const std::size_t end = rest.find('\n');
        decoder.receivePart(rest.substr(0, end));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    if (decoder.isFailure())
        throw UrTextError(ur::toString(decoder.resultError()));
    if (!decoder.isSuccess())
        throw UrTextError("file ended but ur didn't complete");
    return byteStringAtStart(decoder.resultMessage().cbor());
}

} // namespace Monero
