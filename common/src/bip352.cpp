#include "qvcommon/bip352.h"

#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

namespace qvcommon::bip352 {

Keys keysFromPrivate(ByteView scanPrivateKey, ByteView spendPrivateKey) {
    Keys keys;
    keys.scanPrivateKey = toSecure(scanPrivateKey);
    keys.spendPrivateKey = toSecure(spendPrivateKey);
    keys.scanPublicKey = secp256k1::publicKeyFromPrivate(scanPrivateKey);
    keys.spendPublicKey = secp256k1::publicKeyFromPrivate(spendPrivateKey);
    return keys;
}

Keys deriveKeys(const bip32::ExtendedKey& root, std::uint32_t coinType) {
    if (!root.isPrivate())
        throw CryptoError("BIP-352: silent-payment keys need a private root key");
    using bip32::kHardened;
    const auto account = root.derive(352 | kHardened).derive(coinType | kHardened).derive(0 | kHardened);
    const auto scan = account.derive(1 | kHardened).derive(0);
    const auto spend = account.derive(0 | kHardened).derive(0);
    return keysFromPrivate(scan.privateKey(), spend.privateKey());
}

Hash256 labelTweak(ByteView scanPrivateKey, std::uint32_t m) {
    if (scanPrivateKey.size() != secp256k1::kPrivateKeySize)
        throw CryptoError("BIP-352: a scan key has 32 bytes");
    SecureBytes data(scanPrivateKey.begin(), scanPrivateKey.end());
    for (int shift = 24; shift >= 0; shift -= 8)
        data.push_back(static_cast<std::uint8_t>(m >> shift));
    return taggedHash("BIP0352/Label", data);
}

Bytes labelPublicKey(ByteView tweak32) {
    return secp256k1::publicKeyFromPrivate(tweak32);
}

Bytes labelledSpendKey(ByteView spendPublicKey, ByteView tweak32) {
    return secp256k1::publicKeyTweakAdd(spendPublicKey, tweak32);
}

std::string encodeAddress(std::string_view hrp, ByteView scanPublicKey, ByteView spendPublicKey) {
    if (!secp256k1::isValidPublicKey(scanPublicKey) || scanPublicKey.size() != 33 ||
        !secp256k1::isValidPublicKey(spendPublicKey) || spendPublicKey.size() != 33)
        throw CryptoError("BIP-352: keys must be compressed points");
    Bytes payload(scanPublicKey.begin(), scanPublicKey.end());
    payload.insert(payload.end(), spendPublicKey.begin(), spendPublicKey.end());
    Bytes data{0};
    const Bytes groups = convertBits(payload, 8, 5, true);
    data.insert(data.end(), groups.begin(), groups.end());
    return bech32Encode(hrp, data, Bech32Variant::bech32m, kMaxAddressLength);
}

Address decodeAddress(std::string_view text) {
    const Bech32Decoded decoded = bech32Decode(text, kMaxAddressLength);
    if (decoded.variant != Bech32Variant::bech32m)
        throw CryptoError("BIP-352: an address is bech32m");
    if (decoded.data.empty())
        throw CryptoError("BIP-352: address has no version");
    const int version = decoded.data[0];
    if (version >= 31)
        throw CryptoError("BIP-352: unsupported address version");
    const Bytes payload = convertBits(ByteView(decoded.data).subspan(1), 5, 8, false);
    if (payload.size() < 66 || (version == 0 && payload.size() != 66))
        throw CryptoError("BIP-352: wrong payload length");
    Address address;
    address.hrp = decoded.hrp;
    address.version = version;
    address.scanPublicKey.assign(payload.begin(), payload.begin() + 33);
    address.spendPublicKey.assign(payload.begin() + 33, payload.begin() + 66);
    if (!secp256k1::isValidPublicKey(address.scanPublicKey) ||
        !secp256k1::isValidPublicKey(address.spendPublicKey))
        throw CryptoError("BIP-352: address keys are not on the curve");
    return address;
}

} // namespace qvcommon::bip352
