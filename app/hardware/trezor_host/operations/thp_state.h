#pragma once
// The per-device state of a THP channel: the allocated channel, sequence and acknowledgement bits, the
// two AES-GCM nonces, the session ids, the pairing phase, the handshake material and the stored
// pairings, with the JSON form in which a pairing is kept between runs.

#include "hardware/trezor_host/messages/thp_messages.h"
#include "qvcommon/bytes.h"

#include <QJsonObject>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qvtrezor {

// The handshake and pairing material of the current channel; every field is optional, and an absent
// one means "not given" to `copyWith`.
struct ThpHandshakeCredentials {
    std::optional<std::vector<ThpPairingMethod>> pairingMethods;
    std::optional<qvcommon::Bytes> handshakeHash;
    std::optional<qvcommon::Bytes> codeCommitment;
    std::optional<qvcommon::Bytes> codeChallenge;
    std::optional<qvcommon::Bytes> trezorEncryptedStaticKey;
    std::optional<qvcommon::Bytes> hostEncryptedStaticKey;
    std::optional<qvcommon::SecureBytes> hostStaticPrivateKey;
    std::optional<qvcommon::Bytes> hostStaticPublicKey;
    std::optional<qvcommon::SecureBytes> hostToDeviceKey;
    std::optional<qvcommon::SecureBytes> deviceToHostKey;
    std::optional<qvcommon::Bytes> cpaceTrezorPublicKey;

    // This record with every field that `given` holds replacing the one here.
    ThpHandshakeCredentials copyWith(const ThpHandshakeCredentials& given) const;
    bool operator==(const ThpHandshakeCredentials&) const = default;
};

// One pairing a device issued; the byte strings are lower-case hexadecimal text.
struct ThpCredentials {
    std::string trezorStaticPublicKey;
    std::string credential;
    std::string hostStaticKey;
    std::optional<bool> autoconnect;

    bool operator==(const ThpCredentials&) const = default;
};

enum class ThpPhase { handshake, pairing, paired };
enum class ThpDirection { send, receive };

// A stored state that is not a JSON object, or a credential of the wrong types; nothing is restored.
class ThpStateTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ThpState {
public:
    static constexpr std::uint16_t kBroadcastChannel = 0xFFFF;

    std::optional<ThpDeviceProperties> properties;
    std::vector<ThpCredentials> credentials;
    ThpPhase phase = ThpPhase::handshake;
    bool paired = false;
    std::optional<ThpHandshakeCredentials> handshakeCredentials;
    std::uint16_t channel = kBroadcastChannel;
    std::uint8_t sendBit = 0;
    std::uint8_t recvBit = 0;
    std::uint8_t sendAckBit = 0;
    std::uint8_t recvAckBit = 0;
    std::uint64_t sendNonce = 0;
    std::uint64_t recvNonce = 1;
    std::uint8_t sessionId = 0;
    int sessionCounter = 0;
    bool piggybackAckEnabled = false;

    void updateSyncBit(ThpDirection direction);
    void updateAckBit(ThpDirection direction);
    void updateNonce(ThpDirection direction);
    // Once per encrypted frame written or read: both bits of that direction flip and its nonce advances.
    void sync(ThpDirection direction);
    // 1, 2, …, 255, then 1 again; 0 is never handed out. The session id becomes the returned one.
    std::uint8_t createNewSessionId();
    void setPairingCredentials(const std::vector<ThpCredentials>& list);
    // Merges only the fields `given` holds; a state without handshake credentials first gets a record
    // with an empty method list and empty byte strings.
    void updateHandshakeCredentials(const ThpHandshakeCredentials& given);

    // What a pairing keeps: the device properties, the autoconnect credentials, channel, bits and nonces.
    QJsonObject toMap() const;
    // A new state holding the properties and credentials of `text`; channel, bits and nonces start
    // afresh. Fails with `ThpStateTypeError` without any partial result.
    static ThpState fromJson(std::string_view text);
};

} // namespace qvtrezor
