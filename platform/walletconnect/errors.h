#pragma once
// The one error type of the WalletConnect layer. Its kind tells apart what a caller treats differently:
// a pairing URI to show back to the user, a key or envelope from a peer to drop, a relay token to refuse,
// a relay that said no or could not be reached.

#include <QString>

#include <stdexcept>

namespace qvwc {

enum class ErrorKind {
    InvalidUri,        // a pairing URI that is not one this client can pair with
    InvalidKey,        // a key of the wrong length or encoding, or one no agreement can use
    InvalidEnvelope,   // an envelope of an unknown type, too short, too long or not base64
    DecryptionFailed,  // the envelope did not open with the key: tampered, wrong key or wrong tag
    InvalidJwt,        // a relay token that is malformed, badly signed or out of its time
    RelayRefused,      // the relay answered a request with an error; asking again would not help
    RelayUnavailable,  // no answer from the relay after every attempt: offline, cut or silent
    UnknownTopic,      // a pairing, session or pending request this client does not hold
    InvalidNamespaces, // namespaces that do not cover what the proposal requires
    RequestExpired,    // a dapp's request answered after its expiry: the dapp was told 8000 instead
    NoRedirect,        // the dapp cannot be opened from here: no usable link, or no opener for it
};

class WalletConnectError : public std::runtime_error {
public:
    WalletConnectError(ErrorKind kind, const QString& message)
        : std::runtime_error(message.toStdString()), m_kind(kind) {}
    ErrorKind kind() const noexcept { return m_kind; }

private:
    ErrorKind m_kind;
};

[[noreturn]] inline void fail(ErrorKind kind, const QString& message) {
    throw WalletConnectError(kind, message);
}

} // namespace qvwc
