#pragma once
// Makes an open connection to a THP device a usable, paired channel: allocation, handshake and, for a
// host the device does not trust yet, code-entry pairing (commitment, CPace, reveal); then the
// credentials that let later connections skip the code, and sessions. A THP client calls
// `getThpChannel` first in its `createChannel`, opens its sessions with `thpCreateSession` and asks for an
// autoconnect credential with `getThpCredentials(…, true)`.

#include "hardware/trezor_host/client/trezor_passphrase.h"
#include "hardware/trezor_host/connection/trezor_connection.h"
#include "hardware/trezor_host/crypto/curve25519.h"
#include "hardware/trezor_host/operations/thp_state.h"
#include "qvcommon/bytes.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace qv::reactive {
class Scheduler;
}

namespace qvtrezor {

inline constexpr const char* kThpAppName = "Corvane Wallet";

// Yields the code the user typed; the host sets no time limit on it.
using ThpCodeEntryCallback = std::function<QCoro::Task<std::string>()>;

// Code entry or a credential request on a state without handshake credentials.
class ThpDeviceStateMissingError : public std::logic_error {
public:
    ThpDeviceStateMissingError() : std::logic_error("Device_ThpStateMissing") {}
};

// The revealed secret does not match the commitment, or the code does not match the secret.
class ThpCodeEntryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// On a state in the phase `handshake`: allocation, handshake and, when the phase is then `pairing`, the
// pairing; in any other phase nothing is sent. True when the phase ends as `paired`. The handshake's
// pause runs on `scheduler` (the thread's default one when null).
QCoro::Task<bool> getThpChannel(TrezorConnection& connection, std::shared_ptr<ThpState> state,
                                std::string hostName, ThpCodeEntryCallback codeEntry,
                                qv::reactive::Scheduler* scheduler = nullptr);

// Allocates a channel on the broadcast channel; the state takes the channel, the device properties,
// the pairing methods and the first handshake hash.
QCoro::Task<void> createThpChannel(TrezorConnection& connection, std::shared_ptr<ThpState> state);

// Pairing request, code entry as the method, and either the device's verdict that no code is needed or
// the code exchange, a credential (appended to the state) and the end of pairing.
QCoro::Task<void> thpPairing(TrezorConnection& connection, std::shared_ptr<ThpState> state, std::string hostName,
                             ThpCodeEntryCallback codeEntry);

// The CPace exchange for `code` and the final checks.
QCoro::Task<void> processCodeEntry(TrezorConnection& connection, std::shared_ptr<ThpState> state,
                                   std::string code);

// What SHA-512 hashes for the CPace generator: the domain, the code, the padding, the handshake hash.
qvcommon::Bytes cpaceGeneratorInput(const std::string& code, qvcommon::ByteView handshakeHash);
// The host's CPace key pair: a random private key (kept unclamped) on the generator of the code.
KeyPair getCpaceHostKeys(const std::string& code, qvcommon::ByteView handshakeHash);
// SHA-256 of X25519(host private key, device public key): the tag the host sends.
qvcommon::Bytes getSharedSecret(qvcommon::ByteView trezorCpacePublicKey, qvcommon::ByteView hostPrivateKey);

// The commitment is checked first ("HP5: commitment mismatch …"), then the code as a number against the
// one the secret gives ("HP5: code mismatch " and the typed code, never the right one); both fail with
// `ThpCodeEntryError`.
void validateCodeEntryTag(const ThpHandshakeCredentials& credentials, const std::string& code,
                          qvcommon::ByteView secret);
// The bytes as a non-negative integer, the first byte most significant.
BigInt bigEndianBytesToBigInt(qvcommon::ByteView bytes);

// Asks the device for a credential for the channel's host static key. The credential presented is this
// device's own: the one the handshake found, else the one this pairing obtained; with none the field is
// absent. The stored list may hold other devices' pairings, which this device would refuse.
QCoro::Task<ThpCredentials> getThpCredentials(TrezorConnection& connection, std::shared_ptr<ThpState> state,
                                              bool autoconnect = false);

// Opens a session under a new session id with the passphrase choice (a consumed one is refused);
// `deriveCardano` is always sent as false. The answer is not examined.
QCoro::Task<TrezorSessionInfo> thpCreateSession(TrezorConnection& connection, std::shared_ptr<ThpState> state,
                                                TrezorPassphrase passphrase);

} // namespace qvtrezor
