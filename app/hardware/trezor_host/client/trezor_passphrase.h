#pragma once
// How a session gets its passphrase, and the passphrase helpers both clients share.

#include "hardware/trezor_host/messages/common_messages.h"

#include <optional>
#include <string>
#include <variant>

namespace qvtrezor {

// Typed on the host, already normalised.
struct TrezorPassphraseValue {
    std::string text;
    bool operator==(const TrezorPassphraseValue&) const = default;
};
// Typed on the device.
struct TrezorPassphraseOnDevice {
    bool operator==(const TrezorPassphraseOnDevice&) const = default;
};
// The standard wallet.
struct TrezorPassphraseEmpty {
    bool operator==(const TrezorPassphraseEmpty&) const = default;
};
// A typed passphrase already sent once.
struct TrezorPassphraseConsumed {
    bool operator==(const TrezorPassphraseConsumed&) const = default;
};

using TrezorPassphrase =
    std::variant<TrezorPassphraseValue, TrezorPassphraseOnDevice, TrezorPassphraseEmpty, TrezorPassphraseConsumed>;

// The (empty) result of opening a session.
struct TrezorSessionInfo {};

// NFKD of UTF-8 `text`; a result longer than 50 UTF-8 bytes fails with `std::invalid_argument`
// "Passphrase exceeds 50 bytes after NFKD normalization (N bytes)".
std::string normalizePassphrase(const std::string& text);

// A consumed passphrase fails with `TrezorSessionExpiredException`.
PassphraseAck buildPassphraseAck(const TrezorPassphrase& passphrase);

// The current intent of a version-1 client.
class PassphraseIntentSlot {
public:
    const std::optional<TrezorPassphrase>& intent() const { return m_intent; }
    void set(TrezorPassphrase intent) { m_intent = std::move(intent); }
    // The answer to a passphrase request: that of the held intent, of the empty one when none is held.
    PassphraseAck ackMessage() const;
    // A held typed passphrase becomes consumed; any other intent stays.
    void markUsed();

private:
    std::optional<TrezorPassphrase> m_intent;
};

} // namespace qvtrezor
