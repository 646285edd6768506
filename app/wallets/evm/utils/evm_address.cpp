#include "wallets/evm/utils/evm_address.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <algorithm>
#include <cctype>

namespace qv::evmchain {

std::string toLowerAddress(ByteView address20) {
    if (address20.size() != kAddressSize)
        throw qvcommon::CryptoError("an EVM address is 20 bytes");
    return "0x" + qvcommon::toHex(address20);
}

std::string toChecksumAddress(ByteView address20) {
    std::string lower = toLowerAddress(address20).substr(2);
    qvcommon::Hash256 h = qvcommon::keccak256(qvcommon::view(lower));
    std::string out = "0x";
    for (std::size_t i = 0; i < lower.size(); ++i) {
        int nibble = (i % 2 == 0) ? (h[i / 2] >> 4) : (h[i / 2] & 0x0f);
        char c = lower[i];
        out += (nibble >= 8 && c >= 'a') ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    }
    return out;
}

Bytes addressFromPublicKey(ByteView publicKey) {
    Bytes full = qvcommon::secp256k1::serializePublicKey(publicKey, false);
    qvcommon::Hash256 h = qvcommon::keccak256(ByteView(full).subspan(1));
    return Bytes(h.end() - kAddressSize, h.end());
}

std::optional<Bytes> parseAddress(std::string_view text) {
    if (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X")
        text.remove_prefix(2);
    if (text.size() != 2 * kAddressSize || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        }))
        return std::nullopt;
    Bytes bytes = qvcommon::fromHex(text);
    bool hasLower = std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'f'; });
    bool hasUpper = std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'F'; });
    if (hasLower && hasUpper && toChecksumAddress(bytes).substr(2) != text)
        return std::nullopt;
    return bytes;
}

} // namespace qv::evmchain
