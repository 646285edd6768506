#pragma once
// Oblivious HTTP (RFC 9458): key configurations (also in the "application/ohttp-keys" list form that
// a gateway serves at /.well-known/ohttp-gateway), and the encapsulation of a request and its response
// on both the client's and the gateway's side. Generic over the HPKE suite; malformed input and
// failed decryption are CryptoErrors.

#include "qvcommon/hpke.h"

#include <optional>
#include <vector>

namespace qvcommon::ohttp {

struct SymmetricAlgorithm {
    hpke::Kdf kdf = hpke::Kdf::HkdfSha256;
    hpke::Aead aead = hpke::Aead::ChaCha20Poly1305;
    bool operator==(const SymmetricAlgorithm&) const = default;
};

struct KeyConfig {
    std::uint8_t keyId = 0;
    hpke::Kem kem = hpke::Kem::Secp256k1Sha256;
    Bytes publicKey; // the KEM's serialised form
    std::vector<SymmetricAlgorithm> algorithms;
    bool operator==(const KeyConfig&) const = default;
};

Bytes encodeKeyConfig(const KeyConfig& config);
KeyConfig decodeKeyConfig(ByteView encoded);
// The list form: each configuration behind a two-byte length. One bad entry discards the whole list.
Bytes encodeKeyConfigs(const std::vector<KeyConfig>& configs);
std::vector<KeyConfig> decodeKeyConfigs(ByteView encoded);

inline constexpr const char* kKeysContentType = "application/ohttp-keys";
inline constexpr const char* kRequestContentType = "message/ohttp-req";
inline constexpr const char* kResponseContentType = "message/ohttp-res";

// The client's side of one exchange. Keeps what it needs to open the gateway's answer.
class ClientExchange {
public:
    // Encapsulates a binary HTTP request to the configuration with the given algorithm (which the
    // configuration must list); the ephemeral key is fresh unless given.
    ClientExchange(const KeyConfig& config, const SymmetricAlgorithm& algorithm, ByteView request,
                   const hpke::KeyPair* ephemeral = nullptr);

    const Bytes& encapsulatedRequest() const { return m_encapsulated; }
    SecureBytes openResponse(ByteView encapsulatedResponse) const;

private:
    hpke::Suite m_suite;
    Bytes m_enc;
    SecureBytes m_responseSecret;
    Bytes m_encapsulated;
};

// The gateway's side: decapsulates with its private key and encapsulates the answer.
class GatewayExchange {
public:
    GatewayExchange(const KeyConfig& config, ByteView privateKey, ByteView encapsulatedRequest);

    const SecureBytes& request() const { return m_request; }
    // The response nonce is fresh unless given (for reproducible tests).
    Bytes sealResponse(ByteView response, std::optional<Bytes> nonce = std::nullopt) const;

private:
    hpke::Suite m_suite;
    Bytes m_enc;
    SecureBytes m_responseSecret;
    SecureBytes m_request;
};

} // namespace qvcommon::ohttp
