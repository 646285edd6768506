#pragma once
// The messages of the Trezor Host Protocol's channel, handshake, pairing and sessions. Every field is
// optional here, required ones included: presence is the flows' check, never the codec's.

#include "qvcommon/bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvtrezor {

enum class ThpPairingMethod { SkipPairing = 1, CodeEntry = 2, QrCode = 3, NFC = 4 };

// "ThpPairingMethod.CodeEntry"
std::string toString(ThpPairingMethod method);
// The member with that number, or nothing.
std::optional<ThpPairingMethod> thpPairingMethodValueOf(std::int64_t value);

// Every `fromBuffer` below fails with `TrezorProtocolException` on malformed bytes.

// Carried in the channel-allocation answer.
struct ThpDeviceProperties {
    std::optional<std::string> internalModel;
    std::optional<std::uint32_t> modelVariant;
    std::optional<std::uint32_t> protocolVersionMajor;
    std::optional<std::uint32_t> protocolVersionMinor;
    // Numbers outside the enumeration are dropped while parsing.
    std::vector<ThpPairingMethod> pairingMethods;

    static ThpDeviceProperties fromBuffer(qvcommon::ByteView bytes);
    qvcommon::Bytes toBuffer() const;
    bool operator==(const ThpDeviceProperties&) const = default;
};

// Encrypted inside the handshake completion.
struct ThpHandshakeCompletionReqNoisePayload {
    std::optional<qvcommon::Bytes> hostPairingCredential;

    static ThpHandshakeCompletionReqNoisePayload fromBuffer(qvcommon::ByteView bytes);
    qvcommon::Bytes toBuffer() const;
    bool operator==(const ThpHandshakeCompletionReqNoisePayload&) const = default;
};

// An empty passphrase is a present field 1, unlike an absent one.
struct ThpCreateNewSession {
    std::optional<std::string> passphrase;
    std::optional<bool> onDevice;
    std::optional<bool> deriveCardano;

    static ThpCreateNewSession fromBuffer(qvcommon::ByteView bytes);
    qvcommon::Bytes toBuffer() const;
    bool operator==(const ThpCreateNewSession&) const = default;
};

struct ThpPairingRequest {
    std::optional<std::string> hostName;
    std::optional<std::string> appName;

    static ThpPairingRequest fromBuffer(qvcommon::ByteView bytes);
    qvcommon::Bytes toBuffer() const;
    bool operator==(const ThpPairingRequest&) const = default;
};

struct ThpSelectMethod {
    std::optional<ThpPairingMethod> selectedPairingMethod;

    static ThpSelectMethod fromBuffer(qvcommon::ByteView bytes);
    qvcommon::Bytes toBuffer() const;
    bool operator==(const ThpSelectMethod&) const = default;
};

struct ThpCredentialRequest {
    std::optional<qvcommon::Bytes> hostStaticPublicKey;
    std::optional<bool> autoconnect;
    std::optional<qvcommon::Bytes> credential;

    static ThpCredentialRequest fromBuffer(qvcommon::ByteView bytes);
    qvcommon::Bytes toBuffer() const;
    bool operator==(const ThpCredentialRequest&) const = default;
};

struct ThpCredentialResponse {
    std::optional<qvcommon::Bytes> trezorStaticPublicKey;
    std::optional<qvcommon::Bytes> credential;

    static ThpCredentialResponse fromBuffer(qvcommon::ByteView bytes);
    qvcommon::Bytes toBuffer() const;
    bool operator==(const ThpCredentialResponse&) const = default;
};

struct ThpEndRequest {
    static ThpEndRequest fromBuffer(qvcommon::ByteView bytes);
    qvcommon::Bytes toBuffer() const;
    bool operator==(const ThpEndRequest&) const = default;
};

struct ThpCodeEntryCommitment {
    std::optional<qvcommon::Bytes> commitment;

    static ThpCodeEntryCommitment fromBuffer(qvcommon::ByteView bytes);
    qvcommon::Bytes toBuffer() const;
    bool operator==(const ThpCodeEntryCommitment&) const = default;
};

struct ThpCodeEntryChallenge {
    std::optional<qvcommon::Bytes> challenge;

    static ThpCodeEntryChallenge fromBuffer(qvcommon::ByteView bytes);
    qvcommon::Bytes toBuffer() const;
    bool operator==(const ThpCodeEntryChallenge&) const = default;
};

struct ThpCodeEntryCpaceTrezor {
    std::optional<qvcommon::Bytes> cpaceTrezorPublicKey;

    static ThpCodeEntryCpaceTrezor fromBuffer(qvcommon::ByteView bytes);
    qvcommon::Bytes toBuffer() const;
    bool operator==(const ThpCodeEntryCpaceTrezor&) const = default;
};

struct ThpCodeEntryCpaceHostTag {
    std::optional<qvcommon::Bytes> cpaceHostPublicKey;
    std::optional<qvcommon::Bytes> tag;

    static ThpCodeEntryCpaceHostTag fromBuffer(qvcommon::ByteView bytes);
    qvcommon::Bytes toBuffer() const;
    bool operator==(const ThpCodeEntryCpaceHostTag&) const = default;
};

struct ThpCodeEntrySecret {
    std::optional<qvcommon::Bytes> secret;

    static ThpCodeEntrySecret fromBuffer(qvcommon::ByteView bytes);
    qvcommon::Bytes toBuffer() const;
    bool operator==(const ThpCodeEntrySecret&) const = default;
};

} // namespace qvtrezor
