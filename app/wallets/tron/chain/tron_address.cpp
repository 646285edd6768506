#include "wallets/tron/chain/tron_address.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <algorithm>
#include <cctype>

namespace qv::tronchain {

namespace {

bool isHexText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

bool isAddressBytes(const Bytes& bytes) {
    return bytes.size() == kAddressSize && bytes[0] == kAddressPrefix;
}

} // namespace

Bytes addressOfPublicKey(ByteView publicKey) {
    const Bytes uncompressed = qvcommon::secp256k1::serializePublicKey(publicKey, false);
    const auto hash = qvcommon::keccak256(ByteView(uncompressed).subspan(1));
    Bytes address(kAddressSize);
    address[0] = kAddressPrefix;
    std::copy(hash.end() - 20, hash.end(), address.begin() + 1);
    return address;
}

std::string toBase58(ByteView address21) {
    if (address21.size() != kAddressSize || address21[0] != kAddressPrefix)
        throw qvcommon::CryptoError("a Tron address is 21 bytes starting with 0x41");
    return qvcommon::base58CheckEncode(address21);
}

std::string toHexText(ByteView address21) {
    if (address21.size() != kAddressSize || address21[0] != kAddressPrefix)
        throw qvcommon::CryptoError("a Tron address is 21 bytes starting with 0x41");
    return qvcommon::toHex(address21);
}

std::optional<Bytes> parseAddress(std::string_view text) {
    std::string_view hex = text;
    if (hex.starts_with("0x") || hex.starts_with("0X"))
        hex.remove_prefix(2);
    if (hex.size() == 2 * kAddressSize && isHexText(hex)) {
        Bytes bytes = qvcommon::fromHex(hex);
        if (isAddressBytes(bytes))
            return bytes;
        return std::nullopt;
    }
    // Base58Check of 21 bytes is 34 characters; anything far from that is not worth decoding.
    if (text.size() < 25 || text.size() > 40)
        return std::nullopt;
    try {
        Bytes bytes = qvcommon::base58CheckDecode(text);
        if (isAddressBytes(bytes))
            return bytes;
    } catch (const qvcommon::CryptoError&) {
    }
    return std::nullopt;
}

Bytes requireAddress(std::string_view text) {
    if (auto bytes = parseAddress(text))
        return *bytes;
    throw qvcommon::CryptoError("not a Tron address");
}

bool isValidAddress(std::string_view text) {
    return parseAddress(text).has_value();
}

std::string base58FromAny(std::string_view text) {
    return toBase58(requireAddress(text));
}

} // namespace qv::tronchain
