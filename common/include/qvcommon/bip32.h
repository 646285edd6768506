#pragma once
// BIP-32 hierarchical deterministic keys on secp256k1: master key from a seed, private and public
// child derivation, derivation paths, and the Base58Check xprv/xpub form with any version bytes.

#include "qvcommon/bytes.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvcommon::bip32 {

inline constexpr std::uint32_t kHardened = 0x80000000u;
// Bitcoin main network; other networks and script types pass their own version bytes.
inline constexpr std::uint32_t kXprvVersion = 0x0488ADE4u;
inline constexpr std::uint32_t kXpubVersion = 0x0488B21Eu;

using Path = std::vector<std::uint32_t>;

// "m", "m/84'/0'/0'", "m/0h/1/2H": indexes below 2^31, hardened by ', h or H. Anything else (no
// leading "m", an empty or non-numeric component, an index out of range) is a CryptoError.
Path parsePath(std::string_view path);

class ExtendedKey {
public:
    // HMAC-SHA512 keyed "Bitcoin seed" over a 16..64-byte seed.
    static ExtendedKey fromSeed(ByteView seed);
    // Decodes a 78-byte Base58Check key whose version is one of the two given; a bad checksum,
    // length, version, key or depth-zero field is a CryptoError.
    static ExtendedKey parse(std::string_view text, std::uint32_t privateVersion = kXprvVersion,
                             std::uint32_t publicVersion = kXpubVersion);

    bool isPrivate() const { return !m_privateKey.empty(); }
    std::uint8_t depth() const { return m_depth; }
    std::uint32_t parentFingerprint() const { return m_parentFingerprint; }
    std::uint32_t childNumber() const { return m_childNumber; }
    const SecureBytes& chainCode() const { return m_chainCode; }
    // 32 bytes; a CryptoError for a public key.
    const SecureBytes& privateKey() const;
    // 33-byte compressed point.
    const Bytes& publicKey() const { return m_publicKey; }
    // First four bytes of HASH160(public key), read big-endian.
    std::uint32_t fingerprint() const;

    // The same key without its private half.
    ExtendedKey neutered() const;
    // CKDpriv for a private key, CKDpub for a public one (which cannot derive hardened children).
    // The rare index whose child is invalid is a CryptoError; BIP-32 says to move on to the next.
    ExtendedKey derive(std::uint32_t index) const;
    ExtendedKey derivePath(std::span<const std::uint32_t> path) const;
    // The path's "m" stands for this key.
    ExtendedKey derivePath(std::string_view path) const;

    std::string toXpub(std::uint32_t version = kXpubVersion) const;
    SecureString toXprv(std::uint32_t version = kXprvVersion) const;

private:
    ExtendedKey() = default;
    SecureBytes serialize(std::uint32_t version, bool asPrivate) const;

    std::uint8_t m_depth = 0;
    std::uint32_t m_parentFingerprint = 0;
    std::uint32_t m_childNumber = 0;
    SecureBytes m_chainCode;
    SecureBytes m_privateKey; // empty for a public key
    Bytes m_publicKey;
};

} // namespace qvcommon::bip32
