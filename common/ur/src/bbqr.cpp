#include "qvur/bbqr.h"

#include "qvcommon/encoding.h"

#include <stdexcept>

namespace qvcommon::ur {

std::string bbqrBase36(std::size_t value) {
    if (value > kBbqrMaxFrames)
        throw std::invalid_argument("BBQr: more frames than two base-36 digits can count");
    // A frame holds only the QR alphanumeric set, which has no lower-case letters.
    static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return {kDigits[value / 36], kDigits[value % 36]};
}

std::vector<std::string> BBQRPsbt::strsplit(const std::string& payload) {
    std::vector<std::string> out;
    const std::size_t length = payload.size();
    if (length == 0)
        return out;
    const std::size_t count = (length + kBbqrMaxFrameContent - 1) / kBbqrMaxFrameContent;
    std::size_t step = (length + count - 1) / count;
    if (step % 2 != 0)
        ++step;
    for (std::size_t at = 0; at < length; at += step)
        out.push_back(payload.substr(at, step));
    return out;
}

namespace {

std::string upperHex(ByteView bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0f]);
    }
    return out;
}

} // namespace

BBQRPsbt::BBQRPsbt(ByteView transaction) : m_payload(upperHex(transaction)) {
    if (transaction.empty())
        throw std::invalid_argument("BBQr: empty transaction");
    m_contents = strsplit(m_payload);
    if (m_contents.size() > kBbqrMaxFrames)
        throw std::invalid_argument("BBQr: transaction too large for BBQr frames");
}

std::string BBQRPsbt::asString() const {
    return "B$" + encoding() + fileType() + qrCodeCount() + qrCodeCurrent() + content();
}

std::vector<std::string> BBQRPsbt::frames() const {
    BBQRPsbt walker = *this;
    walker.setCurrentFrame(0);
    std::vector<std::string> out;
    out.reserve(frameCount());
    for (std::size_t i = 0; i < frameCount(); ++i, walker.advance())
        out.push_back(walker.asString());
    return out;
}

} // namespace qvcommon::ur
