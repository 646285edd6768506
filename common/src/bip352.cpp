#include "qvcommon/bip352.h"

#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <algorithm>
#include <optional>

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

namespace {

Bytes serializeOutpoint(const Outpoint& outpoint) {
    if (outpoint.txid.size() != 32)
        throw CryptoError("BIP-352: a transaction id has 32 bytes");
    Bytes out(outpoint.txid.rbegin(), outpoint.txid.rend());
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(outpoint.vout >> shift));
    return out;
}

// The sum of the keys mod n, or nothing when it is zero; a zero part-way is allowed.
std::optional<SecureBytes> sumOfKeys(const std::vector<SenderKey>& keys) {
    static const Bytes kZeroTweak(32, 0);
    std::optional<SecureBytes> sum;
    for (const auto& key : keys) {
        if (!secp256k1::isValidPrivateKey(key.privateKey))
            throw CryptoError("BIP-352: an input key is out of range");
        // The x-only tweak by zero negates a key whose point has an odd y and changes nothing else.
        SecureBytes k = key.taproot ? secp256k1::privateKeyXOnlyTweakAdd(key.privateKey, kZeroTweak)
                                    : toSecure(key.privateKey);
        if (!sum) {
            sum = std::move(k);
            continue;
        }
        try {
            sum = secp256k1::privateKeyTweakAdd(*sum, k);
        } catch (const CryptoError&) {
            // Both are valid scalars, so the only failure left is a sum of zero.
            sum.reset();
        }
    }
    return sum;
}

} // namespace

Hash256 inputHash(const std::vector<Outpoint>& outpoints, ByteView sumPublicKey) {
    if (outpoints.empty())
        throw CryptoError("BIP-352: a transaction has inputs");
    Bytes smallest;
    for (const auto& outpoint : outpoints) {
        Bytes serialized = serializeOutpoint(outpoint);
        if (smallest.empty() || serialized < smallest)
            smallest = std::move(serialized);
    }
    smallest.insert(smallest.end(), sumPublicKey.begin(), sumPublicKey.end());
    return taggedHash("BIP0352/Inputs", smallest);
}

Hash256 sharedSecretTweak(ByteView sharedSecret, std::uint32_t k) {
    Bytes data(sharedSecret.begin(), sharedSecret.end());
    for (int shift = 24; shift >= 0; shift -= 8)
        data.push_back(static_cast<std::uint8_t>(k >> shift));
    return taggedHash("BIP0352/SharedSecret", data);
}

std::vector<Bytes> senderOutputKeys(const std::vector<Outpoint>& outpoints,
                                    const std::vector<SenderKey>& keys,
                                    const std::vector<Address>& recipients) {
    if (keys.empty())
        throw CryptoError("BIP-352: no input can pay a silent payment");
    const auto sum = sumOfKeys(keys);
    if (!sum)
        throw CryptoError("BIP-352: the input keys sum to zero");
    const Hash256 hash = inputHash(outpoints, secp256k1::publicKeyFromPrivate(*sum));
    const SecureBytes tweakedSum = secp256k1::privateKeyTweakMul(*sum, hash);

    std::vector<Bytes> out(recipients.size());
    std::vector<bool> done(recipients.size(), false);
    for (std::size_t first = 0; first < recipients.size(); ++first) {
        if (done[first])
            continue;
        const Bytes& scanKey = recipients[first].scanPublicKey;
        const Bytes sharedSecret = secp256k1::publicKeyTweakMul(scanKey, tweakedSum);
        std::uint32_t k = 0;
        for (std::size_t i = first; i < recipients.size(); ++i) {
            if (done[i] || recipients[i].scanPublicKey != scanKey)
                continue;
            if (k == kMaxOutputsPerScanKey)
                throw CryptoError("BIP-352: too many outputs for one recipient");
            const Hash256 tweak = sharedSecretTweak(sharedSecret, k++);
            const Bytes point = secp256k1::publicKeyTweakAdd(recipients[i].spendPublicKey, tweak);
            out[i].assign(point.begin() + 1, point.end());
            done[i] = true;
        }
    }
    return out;
}

} // namespace qvcommon::bip352
