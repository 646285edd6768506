#pragma once
// Hybrid Public Key Encryption (RFC 9180): base and auth modes with secret export, over the DHKEMs
// X25519 (libsodium) and secp256k1 (libsecp256k1, x-coordinate Diffie-Hellman), HKDF-SHA256 and
// ChaCha20-Poly1305, AES-128-GCM or export-only. Public keys are in each KEM's serialised form (32 raw bytes
// for X25519, 65 uncompressed bytes for secp256k1). Bad keys and failed decryptions are CryptoErrors.

#include "qvcommon/bytes.h"

#include <cstdint>

namespace qvcommon::hpke {

enum class Kem : std::uint16_t { Secp256k1Sha256 = 0x0016, X25519Sha256 = 0x0020 };
enum class Kdf : std::uint16_t { HkdfSha256 = 0x0001 };
enum class Aead : std::uint16_t { Aes128Gcm = 0x0001, ChaCha20Poly1305 = 0x0003, ExportOnly = 0xFFFF };

struct Suite {
    Kem kem = Kem::Secp256k1Sha256;
    Kdf kdf = Kdf::HkdfSha256;
    Aead aead = Aead::ChaCha20Poly1305;
};

struct KeyPair {
    SecureBytes privateKey;
    Bytes publicKey;
};

// Size of a serialised public key (also the size of enc).
std::size_t publicKeySize(Kem kem);
// Key and nonce sizes of an AEAD (both zero for export-only).
std::size_t aeadKeySize(Aead aead);
std::size_t aeadNonceSize(Aead aead);
// The AEAD on its own, with an explicit key and nonce.
Bytes aeadSeal(Aead aead, ByteView key, ByteView nonce, ByteView plaintext, ByteView aad = {});
SecureBytes aeadOpen(Aead aead, ByteView key, ByteView nonce, ByteView ciphertext, ByteView aad = {});
KeyPair generateKeyPair(Kem kem);
KeyPair deriveKeyPair(Kem kem, ByteView ikm);
Bytes publicKeyOf(Kem kem, ByteView privateKey);

// The KEM on its own; ephemeral is drawn fresh unless given.
struct Encapsulation {
    SecureBytes sharedSecret;
    Bytes enc;
};
Encapsulation encap(Kem kem, ByteView recipientPublicKey, const KeyPair* ephemeral = nullptr);
SecureBytes decap(Kem kem, ByteView enc, ByteView recipientPrivateKey);
Encapsulation authEncap(Kem kem, ByteView recipientPublicKey, ByteView senderPrivateKey,
                        const KeyPair* ephemeral = nullptr);
SecureBytes authDecap(Kem kem, ByteView enc, ByteView recipientPrivateKey, ByteView senderPublicKey);

// An encryption context: seal on the sender's side, open on the recipient's, export on both.
// Each seal or open uses the next nonce; a context is for one direction of one message stream.
class Context {
public:
    // From the outputs of the key schedule; the setup functions below are the way to get one.
    Context(const Suite& suite, SecureBytes key, SecureBytes baseNonce, SecureBytes exporterSecret);

    Bytes seal(ByteView plaintext, ByteView aad = {});
    SecureBytes open(ByteView ciphertext, ByteView aad = {});
    SecureBytes exportSecret(ByteView exporterContext, std::size_t length) const;

    const SecureBytes& key() const { return m_key; }
    const SecureBytes& baseNonce() const { return m_baseNonce; }
    const SecureBytes& exporterSecret() const { return m_exporterSecret; }

private:
    Bytes nextNonce();
    Suite m_suite;
    SecureBytes m_key;
    SecureBytes m_baseNonce;
    SecureBytes m_exporterSecret;
    std::uint64_t m_sequence = 0;
};

struct SenderContext {
    Bytes enc;
    Context context;
};

SenderContext setupBaseSender(const Suite& suite, ByteView recipientPublicKey, ByteView info,
                              const KeyPair* ephemeral = nullptr);
Context setupBaseRecipient(const Suite& suite, ByteView enc, ByteView recipientPrivateKey, ByteView info);
SenderContext setupAuthSender(const Suite& suite, ByteView recipientPublicKey, ByteView info,
                              ByteView senderPrivateKey, const KeyPair* ephemeral = nullptr);
Context setupAuthRecipient(const Suite& suite, ByteView enc, ByteView recipientPrivateKey, ByteView info,
                           ByteView senderPublicKey);

} // namespace qvcommon::hpke
