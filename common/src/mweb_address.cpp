#include "qvcommon/mweb_address.h"

#include "qvcommon/blake3.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

namespace qvcommon::mweb {
namespace {
// 1 version group + 106 data groups + 6 checksum groups + hrp and separator: well past BIP-173's 90.
constexpr std::size_t kMaxAddressLength = 200;
constexpr std::uint8_t kAddressTag = 'A';
} // namespace

Bytes stealthAddressPayload(ByteView scanSecret, ByteView spendPubKey, std::uint32_t index) {
    if (scanSecret.size() != kScanSecretSize || spendPubKey.size() != kSpendPubKeySize)
        throw CryptoError("MWEB address keys must be a 32-byte scan secret and a 33-byte spend key");
    SecureBytes preimage;
    preimage.push_back(kAddressTag);
    for (int b = 0; b < 4; ++b)
        preimage.push_back(static_cast<std::uint8_t>(index >> (8 * b)));
    preimage.insert(preimage.end(), scanSecret.begin(), scanSecret.end());
    auto m = blake3(preimage);
    const Bytes spendKey = secp256k1::publicKeyTweakAdd(spendPubKey, m);
    secureWipe(m.data(), m.size());
    const Bytes scanKey = secp256k1::publicKeyTweakMul(spendKey, scanSecret);
    Bytes payload = scanKey;
    payload.insert(payload.end(), spendKey.begin(), spendKey.end());
    return payload;
}

std::string encodeStealthAddress(std::string_view hrp, ByteView payload) {
    Bytes data{0};
    const Bytes groups = convertBits(payload, 8, 5, true);
    data.insert(data.end(), groups.begin(), groups.end());
    return bech32Encode(hrp, data, Bech32Variant::bech32, kMaxAddressLength);
}

Bytes decodeStealthAddress(std::string_view hrp, std::string_view address) {
    const Bech32Decoded d = bech32Decode(address, kMaxAddressLength);
    if (d.hrp != hrp || d.variant != Bech32Variant::bech32 || d.data.empty() || d.data[0] != 0)
        throw CryptoError("not a version-0 MWEB address of this network");
    Bytes payload = convertBits(ByteView(d.data).subspan(1), 5, 8, false);
    if (payload.size() != kScanSecretSize * 2 + 2)
        throw CryptoError("MWEB address payload must be 66 bytes");
    return payload;
}

} // namespace qvcommon::mweb
