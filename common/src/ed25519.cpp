#include "qvcommon/ed25519.h"

#include "sodium_ready.h"

#include <sodium.h>

#include <array>
#include <string>

namespace qvcommon::ed25519 {

namespace {

// Never hands libsodium a null pointer, even for an empty message.
const unsigned char* dataOf(ByteView data) {
    static const unsigned char none = 0;
    return data.empty() ? &none : data.data();
}

// libsodium's expanded secret key (seed || public key), wiped when it leaves scope.
struct ExpandedKey {
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pub{};

    explicit ExpandedKey(ByteView seed32) {
        detail::ensureSodium();
        if (seed32.size() != kSeedSize)
            throw CryptoError("Ed25519 seed must be 32 bytes, not " + std::to_string(seed32.size()));
        if (crypto_sign_seed_keypair(pub.data(), secret.data(), seed32.data()) != 0)
            throw CryptoError("Ed25519 key pair could not be derived");
    }
    ~ExpandedKey() { secureWipe(secret.data(), secret.size()); }
    ExpandedKey(const ExpandedKey&) = delete;
    ExpandedKey& operator=(const ExpandedKey&) = delete;
};

} // namespace

KeyPair keyPairFromSeed(ByteView seed32) {
    const ExpandedKey key(seed32);
    return KeyPair{SecureBytes(seed32.begin(), seed32.end()), Bytes(key.pub.begin(), key.pub.end())};
}

Bytes publicKeyFromSeed(ByteView seed32) {
    const ExpandedKey key(seed32);
    return Bytes(key.pub.begin(), key.pub.end());
}

Bytes sign(ByteView seed32, ByteView message) {
    const ExpandedKey key(seed32);
    Bytes sig(kSignatureSize);
    if (crypto_sign_detached(sig.data(), nullptr, dataOf(message), message.size(), key.secret.data()) != 0)
        throw CryptoError("Ed25519 signing failed");
    return sig;
}

bool verify(ByteView publicKey, ByteView message, ByteView signature64) {
    detail::ensureSodium();
    if (publicKey.size() != kPublicKeySize || signature64.size() != kSignatureSize)
        return false;
    return crypto_sign_verify_detached(signature64.data(), dataOf(message), message.size(),
                                       publicKey.data()) == 0;
}

} // namespace qvcommon::ed25519
