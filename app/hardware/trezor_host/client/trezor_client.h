#pragma once
// What the rest of the application talks to a Trezor through: `call` sends one request and returns the
// device's final answer, answering the prompts it raises on the way.

#include "hardware/trezor_host/client/trezor_passphrase.h"
#include "hardware/trezor_host/connection/trezor_connection.h"
#include "hardware/trezor_host/messages/management_messages.h"
#include "hardware/trezor_host/wire/trezor_message_type.h"
#include "hardware/trezor_host/wire/trezor_response.h"
#include "qvcommon/bytes.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace qvtrezor {

class TrezorClient {
public:
    explicit TrezorClient(std::shared_ptr<TrezorConnection> connection) : m_connection(std::move(connection)) {}
    virtual ~TrezorClient() = default;
    TrezorClient(const TrezorClient&) = delete;
    TrezorClient& operator=(const TrezorClient&) = delete;

    // The final answer's message type number and payload. A device `Failure` fails as
    // `TrezorFailureException`; transport, CRC, channel and decryption errors pass unchanged.
    virtual QCoro::Task<TrezorResponse> call(qvcommon::Bytes message, TrezorMessageType type) = 0;
    // Makes the device ready for calls.
    virtual QCoro::Task<void> createChannel() = 0;
    virtual QCoro::Task<TrezorSessionInfo> createSession(TrezorPassphrase passphrase) = 0;

    const std::shared_ptr<TrezorConnection>& connection() const { return m_connection; }
    // The last features read from the device.
    const std::optional<Features>& features() const { return m_features; }
    // False without features or when they leave the field unset.
    bool passphraseAlwaysOnDevice() const {
        return m_features && m_features->passphraseAlwaysOnDevice.value_or(false);
    }

protected:
    std::shared_ptr<TrezorConnection> m_connection;
    std::optional<Features> m_features;
};

} // namespace qvtrezor
