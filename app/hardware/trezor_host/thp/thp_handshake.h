#pragma once
// The Noise XX handshake on a freshly allocated THP channel: the key schedule, the search for a pairing
// the device issued earlier, and the end of pairing.

#include "hardware/trezor_host/connection/trezor_connection.h"
#include "hardware/trezor_host/crypto/curve25519.h"
#include "hardware/trezor_host/operations/thp_state.h"
#include "hardware/trezor_host/operations/trezor_thp_handshake_init_operation.h"
#include "qvcommon/bytes.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <vector>

namespace qv::reactive {
class Scheduler;
}

namespace qvtrezor {

// The device needs a moment between the initiation's acknowledgement and the completion request.
inline constexpr std::chrono::milliseconds kHandshakeCompletionPause{100};

// What the key schedule yields.
struct HandshakeCredentials {
    qvcommon::Bytes trezorEncryptedStaticKey; // 48 bytes, as received
    qvcommon::Bytes hostEncryptedStaticKey;   // 32 sealed bytes and their tag
    qvcommon::SecureBytes hostToDeviceKey;
    qvcommon::SecureBytes deviceToHostKey;
    qvcommon::Bytes handshakeHash;
    std::vector<ThpCredentials> knownCredentials; // the saved ones of this device, in list order
    qvcommon::Bytes encryptedPayload;             // the completion payload sealed, then its tag
    qvcommon::SecureBytes hostStaticPrivateKey;   // as drawn or as stored, not clamped
    KeyPair hostStaticKeyPair;
};

// Runs the whole handshake on a channel just allocated on `state`, pausing 100 ms on `scheduler` (the
// thread's default one when null; none at all fails) before the completion. Ends with the phase
// `pairing`, or `paired` once the device trusts the host. A tag that fails leaves the phase `handshake`.
QCoro::Task<void> thpHandshake(TrezorConnection& connection, std::shared_ptr<ThpState> state,
                               qv::reactive::Scheduler* scheduler = nullptr);

// The key schedule. Without handshake credentials in `state` it fails with `ThpStateMissingError`
// ("ThpStateMissing"); a tag that does not verify with `AesGcmDecryptionError`. The first known
// credential gives the host static key and the credential presented, else a fresh key is drawn.
HandshakeCredentials handleHandshakeInit(const ThpHandshakeInitResponse& response, const KeyPair& hostEphemeralKeyPair,
                                         const std::vector<ThpCredentials>& candidates, const ThpState& state);

// The credentials whose stored device key, masked with this handshake's ephemeral key, is the one the
// device sent; in the order given. An entry whose key is not valid hexadecimal is not the device's.
std::vector<ThpCredentials> findKnownPairingCredentials(const std::vector<ThpCredentials>& credentials,
                                                        qvcommon::ByteView trezorMaskedStaticKey,
                                                        qvcommon::ByteView trezorEphemeralPublicKey);

// Sends `ThpEndRequest` and, the answer unread, makes the phase `paired`.
QCoro::Task<void> thpPairingEnd(TrezorConnection& connection, std::shared_ptr<ThpState> state);

} // namespace qvtrezor
