#include "qvcommon/bip352.h"

#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"
#include "secp256k1_context.h"

#include <secp256k1_extrakeys.h>

#include <algorithm>
#include <cstring>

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

namespace qvcommon::bip352 {

namespace {

using secp256k1::detail::context;

std::array<std::uint8_t, 33> serialize(const secp256k1_pubkey& point) {
    std::array<std::uint8_t, 33> out{};
    std::size_t length = out.size();
    secp256k1_ec_pubkey_serialize(context(), out.data(), &length, &point, SECP256K1_EC_COMPRESSED);
    return out;
}

secp256k1_pubkey parseCompressed(ByteView key, const char* what) {
    secp256k1_pubkey point;
    if (key.size() != secp256k1::kCompressedPublicKeySize ||
        secp256k1_ec_pubkey_parse(context(), &point, key.data(), key.size()) != 1)
        throw CryptoError(std::string("BIP-352: ") + what + " is not a compressed point");
    return point;
}

void requireScanKey(ByteView scanPrivateKey) {
    if (scanPrivateKey.size() != secp256k1::kPrivateKeySize ||
        secp256k1_ec_seckey_verify(context(), scanPrivateKey.data()) != 1)
        throw CryptoError("BIP-352: the scan key is not a valid secret key");
}

std::string keyOf(const std::array<std::uint8_t, 33>& point) {
    return std::string(reinterpret_cast<const char*>(point.data()), point.size());
}

// One candidate output, with both points that share its x coordinate once a label check needs them.
struct Candidate {
    ByteView key;
    bool lifted = false;
    secp256k1_pubkey even{};
    secp256k1_pubkey odd{};
};

// False only for a key that was not checked first; such a candidate never matches.
bool lift(Candidate& c) {
    if (c.lifted)
        return true;
    std::array<std::uint8_t, 33> compressed{};
    compressed[0] = 0x02;
    std::copy(c.key.begin(), c.key.end(), compressed.begin() + 1);
    if (secp256k1_ec_pubkey_parse(context(), &c.even, compressed.data(), compressed.size()) != 1)
        return false;
    c.odd = c.even;
    c.lifted = secp256k1_ec_pubkey_negate(context(), &c.odd) == 1;
    return c.lifted;
}

} // namespace

Bytes sharedSecret(ByteView scanPrivateKey, ByteView tweak33) {
    requireScanKey(scanPrivateKey);
    secp256k1_pubkey point = parseCompressed(tweak33, "the transaction's tweak");
    if (secp256k1_ec_pubkey_tweak_mul(context(), &point, scanPrivateKey.data()) != 1)
        throw CryptoError("BIP-352: the shared secret is at infinity");
    const auto out = serialize(point);
    return Bytes(out.begin(), out.end());
}

Scanner::Scanner(ByteView scanPrivateKey, ByteView spendPublicKey, std::span<const std::uint32_t> labels)
    : m_scanPrivateKey(toSecure(scanPrivateKey)) {
    requireScanKey(scanPrivateKey);
    const secp256k1_pubkey spend = parseCompressed(spendPublicKey, "the spend key");
    static_assert(sizeof spend == sizeof m_spendPoint);
    std::memcpy(m_spendPoint.data(), &spend, sizeof spend);
    auto addLabel = [&](std::uint32_t m) {
        const Hash256 tweak = labelTweak(scanPrivateKey, m);
        secp256k1_pubkey point;
        if (secp256k1_ec_pubkey_create(context(), &point, tweak.data()) != 1)
            throw CryptoError("BIP-352: a label tweak is not a valid scalar");
        m_labels.emplace(keyOf(serialize(point)), tweak);
    };
    addLabel(0);
    for (const std::uint32_t m : labels)
        addLabel(m);
}

Scanner::~Scanner() {
    for (auto& [point, tweak] : m_labels)
        secureWipe(tweak.data(), tweak.size());
}

Bytes Scanner::sharedSecret(ByteView tweak33) const {
    return bip352::sharedSecret(m_scanPrivateKey, tweak33);
}

std::vector<FoundOutput> Scanner::scan(ByteView sharedSecret33, std::span<const ByteView> outputKeys) const {
    std::vector<Candidate> candidates;
    candidates.reserve(outputKeys.size());
    for (const ByteView key : outputKeys) {
        secp256k1_xonly_pubkey xonly;
        if (key.size() == secp256k1::kXOnlyPublicKeySize &&
            secp256k1_xonly_pubkey_parse(context(), &xonly, key.data()) == 1)
            candidates.push_back(Candidate{key});
    }
    secp256k1_pubkey spend;
    std::memcpy(&spend, m_spendPoint.data(), sizeof spend);

    std::vector<FoundOutput> found;
    for (std::uint32_t k = 0; k < kMaxOutputsPerScanKey && !candidates.empty(); ++k) {
        const Hash256 tk = sharedSecretTweak(sharedSecret33, k);
        if (secp256k1_ec_seckey_verify(context(), tk.data()) != 1)
            throw CryptoError("BIP-352: t_k is not a valid scalar");
        secp256k1_pubkey pk = spend;
        if (secp256k1_ec_pubkey_tweak_add(context(), &pk, tk.data()) != 1)
            break;
        const auto pkBytes = serialize(pk);
        const ByteView pkX(pkBytes.data() + 1, 32);

        // A plain match first: it needs no point arithmetic, and P_k cannot also equal an output
        // minus a label.
        auto hit = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) {
            return std::equal(c.key.begin(), c.key.end(), pkX.begin());
        });
        if (hit != candidates.end()) {
            found.push_back(FoundOutput{Bytes(hit->key.begin(), hit->key.end()), toSecure(tk), std::nullopt});
            candidates.erase(hit);
            continue;
        }
        secp256k1_pubkey negPk = pk;
        if (secp256k1_ec_pubkey_negate(context(), &negPk) != 1)
            break;
        // Otherwise output − P_k must be a label's point, for one of the output's two y coordinates.
        const Hash256* label = nullptr;
        for (hit = candidates.begin(); hit != candidates.end(); ++hit) {
            if (!lift(*hit))
                continue;
            for (const secp256k1_pubkey* output : {&hit->even, &hit->odd}) {
                const secp256k1_pubkey* terms[2] = {output, &negPk};
                secp256k1_pubkey difference;
                if (secp256k1_ec_pubkey_combine(context(), &difference, terms, 2) != 1)
                    continue;
                const auto it = m_labels.find(keyOf(serialize(difference)));
                if (it != m_labels.end()) {
                    label = &it->second;
                    break;
                }
            }
            if (label != nullptr)
                break;
        }
        if (label == nullptr)
            break;
        SecureBytes tweak = toSecure(tk);
        if (secp256k1_ec_seckey_tweak_add(context(), tweak.data(), label->data()) != 1)
            throw CryptoError("BIP-352: a labelled output's tweak is zero");
        found.push_back(FoundOutput{Bytes(hit->key.begin(), hit->key.end()), std::move(tweak), *label});
        candidates.erase(hit);
    }
    return found;
}

} // namespace qvcommon::bip352
