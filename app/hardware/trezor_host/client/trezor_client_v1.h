#pragma once
// The client of a device that speaks protocol version 1 (USB framing, no encryption).

#include "hardware/trezor_host/client/trezor_client.h"

namespace qvtrezor {

class TrezorClientV1 : public TrezorClient {
public:
    using TrezorClient::TrezorClient;

    // Button requests are confirmed and passphrase requests answered from the slot within the call; a
    // typed passphrase asked for a second time fails with `TrezorSessionExpiredException`.
    QCoro::Task<TrezorResponse> call(qvcommon::Bytes message, TrezorMessageType type) override;
    // The empty intent; reads the features once, unless a session id is known.
    QCoro::Task<void> createChannel() override;
    // Opens a new session; the passphrase reaches the device only when a later call is asked for it.
    QCoro::Task<TrezorSessionInfo> createSession(TrezorPassphrase passphrase) override;

    const std::optional<qvcommon::Bytes>& sessionId() const { return m_sessionId; }
    const PassphraseIntentSlot& passphraseSlot() const { return m_slot; }

private:
    QCoro::Task<void> initialize();

    std::optional<qvcommon::Bytes> m_sessionId;
    PassphraseIntentSlot m_slot;
};

} // namespace qvtrezor
