#include "wallets/solana/chain/solana_keys.h"

#include "qvcommon/bip39.h"
#include "qvcommon/ed25519.h"
#include "qvcommon/encoding.h"
#include "qvcommon/slip10.h"

#include <algorithm>
#include <array>

namespace qv::solanachain {

using qvcommon::CryptoError;

namespace {

constexpr std::uint32_t kHardened = 0x80000000u;
constexpr std::array<std::uint32_t, 4> kAccountPath{44 | kHardened, 501 | kHardened, 0 | kHardened,
                                                    0 | kHardened};

// Decoded key text lands in a plain buffer first; this moves it into a wiping one. Nothing on text
// the decoder refuses.
template <class Decode> std::optional<SecureBytes> decodeKeyText(std::string_view text, Decode decode) {
    Bytes plain;
    try {
        plain = decode(text);
    } catch (const CryptoError&) {
        return std::nullopt;
    }
    SecureBytes out(plain.begin(), plain.end());
    qvcommon::secureWipe(plain.data(), plain.size());
    return out;
}

std::optional<SecureBytes> fromKeypairText(std::string_view text) {
    const auto keypair = decodeKeyText(text, qvcommon::base58Decode);
    if (!keypair || keypair->size() != kKeypairSize)
        return std::nullopt;
    SecureBytes secret(keypair->begin(), keypair->begin() + kSecretSeedSize);
    const Bytes expected = qvcommon::ed25519::publicKeyFromSeed(secret);
    if (!std::equal(expected.begin(), expected.end(), keypair->begin() + kSecretSeedSize))
        return std::nullopt;
    return secret;
}

std::optional<SecureBytes> fromHexText(std::string_view text) {
    auto secret = decodeKeyText(text, qvcommon::fromHex);
    if (!secret || secret->size() != kSecretSeedSize)
        return std::nullopt;
    return secret;
}

void requireSecret(ByteView secret) {
    if (secret.size() != kSecretSeedSize)
        throw CryptoError("a Solana secret key has 32 bytes");
}

} // namespace

std::string encodeAddress(ByteView publicKey32) {
    if (publicKey32.size() != kPublicKeySize)
        throw CryptoError("a Solana address has 32 bytes");
    return qvcommon::base58Encode(publicKey32);
}

std::optional<Bytes> parseAddress(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    try {
        Bytes decoded = qvcommon::base58Decode(text);
        if (decoded.size() != kPublicKeySize)
            return std::nullopt;
        return decoded;
    } catch (const CryptoError&) {
        return std::nullopt;
    }
}

SecureBytes secretFromMnemonic(std::string_view mnemonic, std::string_view passphrase) {
    const SecureBytes seed = qvcommon::bip39::toSeed(mnemonic, passphrase);
    const auto node = qvcommon::slip10::Ed25519Key::fromSeed(seed).derivePath(kAccountPath);
    return node.privateKey();
}

SecureBytes secretFromPrivateKeyText(std::string_view text) {
    if (auto secret = fromKeypairText(text))
        return std::move(*secret);
    if (auto secret = fromHexText(text))
        return std::move(*secret);
    throw CryptoError("the private key is neither a base58 keypair of 64 bytes nor the hex of a 32-byte key");
}

Bytes publicKeyOf(ByteView secret32) {
    requireSecret(secret32);
    return qvcommon::ed25519::publicKeyFromSeed(secret32);
}

std::string privateKeyHex(ByteView secret32) {
    requireSecret(secret32);
    return qvcommon::toHex(secret32);
}

std::string keypairText(ByteView secret32) {
    const Bytes publicKey = publicKeyOf(secret32);
    SecureBytes keypair(secret32.begin(), secret32.end());
    keypair.insert(keypair.end(), publicKey.begin(), publicKey.end());
    return qvcommon::base58Encode(keypair);
}

std::string signMessage(ByteView secret32, std::string_view message) {
    requireSecret(secret32);
    return qvcommon::base58Encode(qvcommon::ed25519::sign(secret32, qvcommon::view(message)));
}

bool verifyMessage(std::string_view message, std::string_view signatureText, std::string_view address) {
    if (address.empty())
        return false;
    const auto publicKey = parseAddress(address);
    if (!publicKey)
        throw CryptoError("the address is not a Solana address");
    const Bytes signature = qvcommon::base58Decode(signatureText);
    if (signature.size() != kSignatureSize)
        throw CryptoError("a Solana signature has 64 bytes");
    return qvcommon::ed25519::verify(*publicKey, qvcommon::view(message), signature);
}

} // namespace qv::solanachain
