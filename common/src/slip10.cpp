#include "qvcommon/slip10.h"

#include "qvcommon/bip32.h"
#include "qvcommon/ed25519.h"
#include "qvcommon/hash.h"

#include <string>

namespace qvcommon::slip10 {

namespace {

// HMAC-SHA512 into wiped memory: the left half is the key, the right half the chain code.
SecureBytes hmac(ByteView key, ByteView data) {
    Hash512 out = hmacSha512(key, data);
    SecureBytes result(out.begin(), out.end());
    secureWipe(out.data(), out.size());
    return result;
}

} // namespace

Ed25519Key Ed25519Key::fromSeed(ByteView seed) {
    if (seed.size() < 16 || seed.size() > 64)
        throw CryptoError("SLIP-10 seed must be 16 to 64 bytes, not " + std::to_string(seed.size()));
    const SecureBytes i = hmac(view("ed25519 seed"), seed);
    Ed25519Key key;
    // Every 32-byte string is a valid Ed25519 key, so unlike secp256k1 there is no retry case.
    key.m_privateKey.assign(i.begin(), i.begin() + 32);
    key.m_chainCode.assign(i.begin() + 32, i.end());
    key.m_publicKey = ed25519::publicKeyFromSeed(key.m_privateKey);
    return key;
}

Ed25519Key Ed25519Key::derive(std::uint32_t index) const {
    if (index < bip32::kHardened)
        throw CryptoError("Ed25519 keys derive only hardened children; index " + std::to_string(index) +
                          " is not hardened");
    if (m_depth == 255)
        throw CryptoError("Ed25519 key is at the greatest depth, 255, and has no children");
    SecureBytes data;
    data.reserve(37);
    data.push_back(0x00);
    data.insert(data.end(), m_privateKey.begin(), m_privateKey.end());
    for (int shift = 24; shift >= 0; shift -= 8)
        data.push_back(static_cast<std::uint8_t>(index >> shift));
    const SecureBytes i = hmac(m_chainCode, data);

    Ed25519Key child;
    child.m_depth = static_cast<std::uint8_t>(m_depth + 1);
    child.m_parentFingerprint = fingerprint();
    child.m_childNumber = index;
    child.m_privateKey.assign(i.begin(), i.begin() + 32);
    child.m_chainCode.assign(i.begin() + 32, i.end());
    child.m_publicKey = ed25519::publicKeyFromSeed(child.m_privateKey);
    return child;
}

Ed25519Key Ed25519Key::derivePath(std::span<const std::uint32_t> path) const {
    for (std::uint32_t index : path)
        if (index < bip32::kHardened)
            throw CryptoError("Ed25519 keys derive only hardened children; index " + std::to_string(index) +
                              " is not hardened");
    Ed25519Key key = *this;
    for (std::uint32_t index : path)
        key = key.derive(index);
    return key;
}

Ed25519Key Ed25519Key::derivePath(std::string_view path) const {
    const bip32::Path indexes = bip32::parsePath(path);
    return derivePath(indexes);
}

std::uint32_t Ed25519Key::fingerprint() const {
    Bytes prefixed;
    prefixed.reserve(1 + m_publicKey.size());
    prefixed.push_back(0x00);
    prefixed.insert(prefixed.end(), m_publicKey.begin(), m_publicKey.end());
    const Hash160 h = hash160(prefixed);
    return (std::uint32_t{h[0]} << 24) | (std::uint32_t{h[1]} << 16) | (std::uint32_t{h[2]} << 8) | h[3];
}

} // namespace qvcommon::slip10
