#include "qvcommon/hpke.h"

#include "qvcommon/cipher.h"
#include "qvcommon/hash.h"
#include "qvcommon/random.h"
#include "qvcommon/secp256k1.h"

#include "sodium_ready.h"

#include <limits>
#include <string>

namespace qvcommon::hpke {
namespace {

constexpr std::string_view kVersionLabel = "HPKE-v1";
constexpr std::uint8_t kModeBase = 0x00;
constexpr std::uint8_t kModeAuth = 0x02;
constexpr std::size_t kHashSize = 32;

void appendU16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void append(Bytes& out, ByteView b) {
    out.insert(out.end(), b.begin(), b.end());
}

Bytes kemSuiteId(Kem kem) {
    Bytes id = toBytes("KEM");
    appendU16(id, static_cast<std::uint16_t>(kem));
    return id;
}

Bytes hpkeSuiteId(const Suite& suite) {
    Bytes id = toBytes("HPKE");
    appendU16(id, static_cast<std::uint16_t>(suite.kem));
    appendU16(id, static_cast<std::uint16_t>(suite.kdf));
    appendU16(id, static_cast<std::uint16_t>(suite.aead));
    return id;
}

SecureBytes labeledExtract(ByteView suiteId, ByteView salt, std::string_view label, ByteView ikm) {
    SecureBytes labeled;
    labeled.insert(labeled.end(), kVersionLabel.begin(), kVersionLabel.end());
    labeled.insert(labeled.end(), suiteId.begin(), suiteId.end());
    labeled.insert(labeled.end(), label.begin(), label.end());
    labeled.insert(labeled.end(), ikm.begin(), ikm.end());
    return hkdfSha256Extract(salt, labeled);
}

SecureBytes labeledExpand(ByteView suiteId, ByteView prk, std::string_view label, ByteView info,
                          std::size_t length) {
    SecureBytes labeled;
    labeled.push_back(static_cast<std::uint8_t>(length >> 8));
    labeled.push_back(static_cast<std::uint8_t>(length));
    labeled.insert(labeled.end(), kVersionLabel.begin(), kVersionLabel.end());
    labeled.insert(labeled.end(), suiteId.begin(), suiteId.end());
    labeled.insert(labeled.end(), label.begin(), label.end());
    labeled.insert(labeled.end(), info.begin(), info.end());
    return hkdfSha256Expand(prk, labeled, length);
}

void requireKdf(const Suite& suite) {
    if (suite.kdf != Kdf::HkdfSha256)
        throw CryptoError("HPKE: unsupported KDF");
}

void checkKem(Kem kem) {
    if (kem != Kem::Secp256k1Sha256 && kem != Kem::X25519Sha256)
        throw CryptoError("HPKE: unsupported KEM");
}

// --- the two Diffie-Hellman groups ----------------------------------------------------------------

SecureBytes x25519(ByteView privateKey, ByteView publicKey) {
    if (privateKey.size() != crypto_scalarmult_curve25519_SCALARBYTES)
        throw CryptoError("HPKE: X25519 private key must be 32 bytes");
    if (publicKey.size() != crypto_scalarmult_curve25519_BYTES)
        throw CryptoError("HPKE: X25519 public key must be 32 bytes");
    detail::ensureSodium();
    SecureBytes out(crypto_scalarmult_curve25519_BYTES);
    // libsodium refuses a result of all zeros (a low-order peer key), as the KEM requires.
    if (crypto_scalarmult_curve25519(out.data(), privateKey.data(), publicKey.data()) != 0)
        throw CryptoError("HPKE: X25519 key agreement gives the zero point");
    return out;
}

void requireUncompressedSecp(ByteView publicKey) {
    if (publicKey.size() != secp256k1::kUncompressedPublicKeySize || publicKey[0] != 0x04 ||
        !secp256k1::isValidPublicKey(publicKey))
        throw CryptoError("HPKE: secp256k1 public key must be a 65-byte uncompressed point on the curve");
}

SecureBytes dh(Kem kem, ByteView privateKey, ByteView publicKey) {
    if (kem == Kem::X25519Sha256)
        return x25519(privateKey, publicKey);
    requireUncompressedSecp(publicKey);
    return secp256k1::ecdhSharedX(publicKey, privateKey);
}

SecureBytes extractAndExpand(Kem kem, ByteView dhValue, ByteView kemContext) {
    const Bytes suiteId = kemSuiteId(kem);
    const SecureBytes prk = labeledExtract(suiteId, {}, "eae_prk", dhValue);
    return labeledExpand(suiteId, prk, "shared_secret", kemContext, kHashSize);
}

Context keySchedule(const Suite& suite, std::uint8_t mode, ByteView sharedSecret, ByteView info) {
    requireKdf(suite);
    const Bytes suiteId = hpkeSuiteId(suite);
    const SecureBytes pskIdHash = labeledExtract(suiteId, {}, "psk_id_hash", {});
    const SecureBytes infoHash = labeledExtract(suiteId, {}, "info_hash", info);
    SecureBytes context;
    context.push_back(mode);
    context.insert(context.end(), pskIdHash.begin(), pskIdHash.end());
    context.insert(context.end(), infoHash.begin(), infoHash.end());
    const SecureBytes secret = labeledExtract(suiteId, sharedSecret, "secret", {});
    SecureBytes key;
    SecureBytes nonce;
    if (suite.aead != Aead::ExportOnly) {
        key = labeledExpand(suiteId, secret, "key", context, aeadKeySize(suite.aead));
        nonce = labeledExpand(suiteId, secret, "base_nonce", context, aeadNonceSize(suite.aead));
    }
    return Context(suite, std::move(key), std::move(nonce),
                   labeledExpand(suiteId, secret, "exp", context, kHashSize));
}

KeyPair ephemeralOr(Kem kem, const KeyPair* given) {
    if (given != nullptr)
        return {given->privateKey, given->publicKey};
    return generateKeyPair(kem);
}

} // namespace

// --- AEAD -----------------------------------------------------------------------------------------

std::size_t aeadKeySize(Aead aead) {
    switch (aead) {
    case Aead::Aes128Gcm:
        return 16;
    case Aead::ChaCha20Poly1305:
        return 32;
    case Aead::ExportOnly:
        return 0;
    }
    throw CryptoError("HPKE: unsupported AEAD");
}

std::size_t aeadNonceSize(Aead aead) {
    return aeadKeySize(aead) == 0 ? 0 : 12;
}

Bytes aeadSeal(Aead aead, ByteView key, ByteView nonce, ByteView plaintext, ByteView aad) {
    switch (aead) {
    case Aead::Aes128Gcm:
        if (key.size() != 16)
            throw CryptoError("HPKE: AES-128-GCM key must be 16 bytes");
        return aesGcmEncrypt(key, nonce, plaintext, aad);
    case Aead::ChaCha20Poly1305:
        return chacha20Poly1305Encrypt(key, nonce, plaintext, aad);
    case Aead::ExportOnly:
        break;
    }
    throw CryptoError("HPKE: an export-only context cannot encrypt");
}

SecureBytes aeadOpen(Aead aead, ByteView key, ByteView nonce, ByteView ciphertext, ByteView aad) {
    switch (aead) {
    case Aead::Aes128Gcm:
        if (key.size() != 16)
            throw CryptoError("HPKE: AES-128-GCM key must be 16 bytes");
        return aesGcmDecrypt(key, nonce, ciphertext, aad);
    case Aead::ChaCha20Poly1305:
        return chacha20Poly1305Decrypt(key, nonce, ciphertext, aad);
    case Aead::ExportOnly:
        break;
    }
    throw CryptoError("HPKE: an export-only context cannot decrypt");
}

// --- keys -------------------------------------------------------------------------------------------

std::size_t publicKeySize(Kem kem) {
    checkKem(kem);
    return kem == Kem::X25519Sha256 ? 32 : secp256k1::kUncompressedPublicKeySize;
}

Bytes publicKeyOf(Kem kem, ByteView privateKey) {
    checkKem(kem);
    if (kem == Kem::Secp256k1Sha256)
        return secp256k1::publicKeyFromPrivate(privateKey, false);
    if (privateKey.size() != crypto_scalarmult_curve25519_SCALARBYTES)
        throw CryptoError("HPKE: X25519 private key must be 32 bytes");
    detail::ensureSodium();
    Bytes out(crypto_scalarmult_curve25519_BYTES);
    if (crypto_scalarmult_curve25519_base(out.data(), privateKey.data()) != 0)
        throw CryptoError("HPKE: X25519 private key gives the zero point");
    return out;
}

KeyPair generateKeyPair(Kem kem) {
    return deriveKeyPair(kem, secureRandom(kHashSize));
}

KeyPair deriveKeyPair(Kem kem, ByteView ikm) {
    checkKem(kem);
    if (ikm.size() < kHashSize)
        throw CryptoError("HPKE: key derivation needs at least 32 bytes of input");
    const Bytes suiteId = kemSuiteId(kem);
    const SecureBytes prk = labeledExtract(suiteId, {}, "dkp_prk", ikm);
    if (kem == Kem::X25519Sha256) {
        SecureBytes sk = labeledExpand(suiteId, prk, "sk", {}, 32);
        Bytes pk = publicKeyOf(kem, sk);
        return {std::move(sk), std::move(pk)};
    }
    // Rejection sampling with the full-byte mask: a candidate outside 1..n-1 draws the next one.
    for (unsigned counter = 0; counter < 256; ++counter) {
        const std::uint8_t c = static_cast<std::uint8_t>(counter);
        SecureBytes sk = labeledExpand(suiteId, prk, "candidate", ByteView(&c, 1), 32);
        if (secp256k1::isValidPrivateKey(sk)) {
            Bytes pk = publicKeyOf(kem, sk);
            return {std::move(sk), std::move(pk)};
        }
    }
    throw CryptoError("HPKE: no valid key pair could be derived");
}

// --- KEM --------------------------------------------------------------------------------------------

Encapsulation encap(Kem kem, ByteView recipientPublicKey, const KeyPair* ephemeral) {
    checkKem(kem);
    const KeyPair e = ephemeralOr(kem, ephemeral);
    const SecureBytes dhValue = dh(kem, e.privateKey, recipientPublicKey);
    Bytes kemContext = e.publicKey;
    append(kemContext, recipientPublicKey);
    return {extractAndExpand(kem, dhValue, kemContext), e.publicKey};
}

SecureBytes decap(Kem kem, ByteView enc, ByteView recipientPrivateKey) {
    checkKem(kem);
    const SecureBytes dhValue = dh(kem, recipientPrivateKey, enc);
    Bytes kemContext(enc.begin(), enc.end());
    append(kemContext, publicKeyOf(kem, recipientPrivateKey));
    return extractAndExpand(kem, dhValue, kemContext);
}

Encapsulation authEncap(Kem kem, ByteView recipientPublicKey, ByteView senderPrivateKey,
                        const KeyPair* ephemeral) {
    checkKem(kem);
    const KeyPair e = ephemeralOr(kem, ephemeral);
    SecureBytes dhValue = dh(kem, e.privateKey, recipientPublicKey);
    const SecureBytes dhStatic = dh(kem, senderPrivateKey, recipientPublicKey);
    dhValue.insert(dhValue.end(), dhStatic.begin(), dhStatic.end());
    Bytes kemContext = e.publicKey;
    append(kemContext, recipientPublicKey);
    append(kemContext, publicKeyOf(kem, senderPrivateKey));
    return {extractAndExpand(kem, dhValue, kemContext), e.publicKey};
}

SecureBytes authDecap(Kem kem, ByteView enc, ByteView recipientPrivateKey, ByteView senderPublicKey) {
    checkKem(kem);
    SecureBytes dhValue = dh(kem, recipientPrivateKey, enc);
    const SecureBytes dhStatic = dh(kem, recipientPrivateKey, senderPublicKey);
    dhValue.insert(dhValue.end(), dhStatic.begin(), dhStatic.end());
    Bytes kemContext(enc.begin(), enc.end());
    append(kemContext, publicKeyOf(kem, recipientPrivateKey));
    append(kemContext, senderPublicKey);
    return extractAndExpand(kem, dhValue, kemContext);
}

// --- context ----------------------------------------------------------------------------------------

Context::Context(const Suite& suite, SecureBytes key, SecureBytes baseNonce, SecureBytes exporterSecret)
    : m_suite(suite), m_key(std::move(key)), m_baseNonce(std::move(baseNonce)),
      m_exporterSecret(std::move(exporterSecret)) {}

Bytes Context::nextNonce() {
    if (m_suite.aead == Aead::ExportOnly)
        throw CryptoError("HPKE: an export-only context cannot encrypt");
    if (m_sequence == std::numeric_limits<std::uint64_t>::max())
        throw CryptoError("HPKE: message limit reached");
    Bytes nonce(m_baseNonce.begin(), m_baseNonce.end());
    for (std::size_t i = 0; i < 8; ++i)
        nonce[nonce.size() - 1 - i] ^= static_cast<std::uint8_t>(m_sequence >> (8 * i));
    return nonce;
}

Bytes Context::seal(ByteView plaintext, ByteView aad) {
    Bytes out = aeadSeal(m_suite.aead, m_key, nextNonce(), plaintext, aad);
    ++m_sequence;
    return out;
}

SecureBytes Context::open(ByteView ciphertext, ByteView aad) {
    // A failed open leaves the sequence where it was, as the standard asks.
    SecureBytes out = aeadOpen(m_suite.aead, m_key, nextNonce(), ciphertext, aad);
    ++m_sequence;
    return out;
}

SecureBytes Context::exportSecret(ByteView exporterContext, std::size_t length) const {
    return labeledExpand(hpkeSuiteId(m_suite), m_exporterSecret, "sec", exporterContext, length);
}

SenderContext setupBaseSender(const Suite& suite, ByteView recipientPublicKey, ByteView info,
                              const KeyPair* ephemeral) {
    Encapsulation e = encap(suite.kem, recipientPublicKey, ephemeral);
    return {std::move(e.enc), keySchedule(suite, kModeBase, e.sharedSecret, info)};
}

Context setupBaseRecipient(const Suite& suite, ByteView enc, ByteView recipientPrivateKey, ByteView info) {
    return keySchedule(suite, kModeBase, decap(suite.kem, enc, recipientPrivateKey), info);
}

SenderContext setupAuthSender(const Suite& suite, ByteView recipientPublicKey, ByteView info,
                              ByteView senderPrivateKey, const KeyPair* ephemeral) {
    Encapsulation e = authEncap(suite.kem, recipientPublicKey, senderPrivateKey, ephemeral);
    return {std::move(e.enc), keySchedule(suite, kModeAuth, e.sharedSecret, info)};
}

Context setupAuthRecipient(const Suite& suite, ByteView enc, ByteView recipientPrivateKey, ByteView info,
                           ByteView senderPublicKey) {
    return keySchedule(suite, kModeAuth, authDecap(suite.kem, enc, recipientPrivateKey, senderPublicKey),
                       info);
}

} // namespace qvcommon::hpke
