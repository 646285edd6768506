#pragma once
// SLIP-10 key derivation for Ed25519: master key from a seed and hardened-only child keys.

#include "qvcommon/bytes.h"

#include <span>
#include <string_view>

namespace qvcommon::slip10 {

class Ed25519Key {
public:
    // HMAC-SHA512 keyed "ed25519 seed" over a 16..64-byte seed.
    static Ed25519Key fromSeed(ByteView seed);

    // Ed25519 has no public derivation: an index below 2^31 is a CryptoError.
    Ed25519Key derive(std::uint32_t index) const;
    Ed25519Key derivePath(std::span<const std::uint32_t> path) const;
    // BIP-32 path text (see bip32::parsePath) whose every step is hardened; "m" is this key.
    Ed25519Key derivePath(std::string_view path) const;

    std::uint8_t depth() const { return m_depth; }
    std::uint32_t parentFingerprint() const { return m_parentFingerprint; }
    std::uint32_t childNumber() const { return m_childNumber; }
    const SecureBytes& chainCode() const { return m_chainCode; }
    // The 32-byte Ed25519 private key (the RFC 8032 seed), usable with ed25519::sign.
    const SecureBytes& privateKey() const { return m_privateKey; }
    // The 32-byte Ed25519 public key.
    const Bytes& publicKey() const { return m_publicKey; }
    // First four bytes of HASH160(0x00 || public key), read big-endian.
    std::uint32_t fingerprint() const;

private:
    Ed25519Key() = default;
    std::uint8_t m_depth = 0;
    std::uint32_t m_parentFingerprint = 0;
    std::uint32_t m_childNumber = 0;
    SecureBytes m_chainCode;
    SecureBytes m_privateKey;
    Bytes m_publicKey;
};

} // namespace qvcommon::slip10
