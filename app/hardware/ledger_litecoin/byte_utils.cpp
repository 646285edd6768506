#include "hardware/ledger_litecoin/byte_utils.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <stdexcept>

namespace qv::ledger_litecoin {

namespace {

void appendUint32BE(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

} // namespace

Bytes packDerivationPath(const std::vector<std::uint32_t>& elements) {
    if (elements.size() > 255)
        throw std::length_error("A derivation path has at most 255 elements");
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(elements.size()));
    for (std::uint32_t e : elements)
        appendUint32BE(out, e);
    return out;
}

std::string makeXpub(std::uint32_t version, const std::vector<std::uint32_t>& elements, ByteView chainCode,
                     ByteView publicKey, std::uint32_t parentFingerprint) {
    const Bytes compressed = compressPublicKeySECP256(publicKey);
    if (chainCode.size() < 32 || compressed.size() < 33)
        throw std::logic_error("Too few elements");
    if (elements.empty() || elements.size() > 255)
        throw std::length_error("An extended key's path has 1 to 255 elements");
    Bytes buffer;
    buffer.reserve(78);
    appendUint32BE(buffer, version);
    buffer.push_back(static_cast<std::uint8_t>(elements.size()));
    appendUint32BE(buffer, parentFingerprint);
    appendUint32BE(buffer, elements.back());
    buffer.insert(buffer.end(), chainCode.begin(), chainCode.begin() + 32);
    buffer.insert(buffer.end(), compressed.begin(), compressed.end());
    return qvcommon::base58CheckEncode(buffer);
}

std::uint32_t fingerprintOf(ByteView compressedPublicKey) {
    const qvcommon::Hash160 h = qvcommon::hash160(compressedPublicKey);
    return (std::uint32_t(h[0]) << 24) | (std::uint32_t(h[1]) << 16) | (std::uint32_t(h[2]) << 8) | h[3];
}

Bytes compressPublicKeySECP256(ByteView publicKey) {
    if (publicKey.size() < 65)
        throw std::out_of_range("An uncompressed public key has 65 bytes");
    Bytes out;
    out.reserve(33);
    out.push_back(static_cast<std::uint8_t>(0x02 | (publicKey[64] & 0x01)));
    out.insert(out.end(), publicKey.begin() + 1, publicKey.begin() + 33);
    return out;
}

Bytes sha256(ByteView data) {
    const qvcommon::Hash256 h = qvcommon::sha256(data);
    return Bytes(h.begin(), h.end());
}

Bytes ripemd160(ByteView data) {
    const qvcommon::Hash160 h = qvcommon::ripemd160(data);
    return Bytes(h.begin(), h.end());
}

Bytes hash160(ByteView data) {
    const qvcommon::Hash160 h = qvcommon::hash160(data);
    return Bytes(h.begin(), h.end());
}

Bytes fromHexString(std::string_view hex) {
    return qvcommon::fromHex(hex);
}

std::string toPaddedHexString(ByteView bytes) {
    return qvcommon::toHex(bytes);
}

std::string toAsciiString(ByteView bytes) {
    return std::string(bytes.begin(), bytes.end());
}

} // namespace qv::ledger_litecoin
