#pragma once
// The client of a device that speaks THP: encrypted calls on the device's channel, sessions that carry
// the passphrase choice.

#include "hardware/trezor_host/client/trezor_client.h"
#include "hardware/trezor_host/messages/thp_messages.h"
#include "hardware/trezor_host/operations/thp_state.h"
#include "hardware/trezor_host/thp/thp_pairing.h"

#include <functional>
#include <string>

namespace qvtrezor {

// Asks the user for the pairing code the device shows; no time limit on the host side.
using TrezorCodeEntryCallback = ThpCodeEntryCallback;

// A consumed passphrase is never passed here.
ThpCreateNewSession buildThpCreateNewSession(const TrezorPassphrase& passphrase);

class TrezorClientV2 : public TrezorClient {
public:
    static constexpr const char* kAppName = kThpAppName;

    // The handshake's pause runs on `scheduler`, the thread's default one when null.
    TrezorClientV2(std::shared_ptr<TrezorConnection> connection, std::shared_ptr<ThpState> state,
                   std::string hostName, TrezorCodeEntryCallback codeEntry,
                   qv::reactive::Scheduler* scheduler = nullptr);

    // `thpCall` on the client's connection and state.
    QCoro::Task<TrezorResponse> call(qvcommon::Bytes message, TrezorMessageType type) override;
    // Gets the channel (allocation, handshake and, for a host the device does not trust, pairing with
    // the code callback; nothing on a state already in use), then reads the features and opens a
    // session with the empty passphrase. A failure on the way leaves the client unusable.
    QCoro::Task<void> createChannel() override;
    // Under a new session id, which every later call carries; entry on the device when the features
    // say the passphrase is always entered there.
    QCoro::Task<TrezorSessionInfo> createSession(TrezorPassphrase passphrase) override;

    // New pairing credentials with autoconnect set, for later connections to skip the code.
    QCoro::Task<ThpCredentials> getAutoPairingCredentials();

    const std::shared_ptr<ThpState>& state() const { return m_state; }
    const std::string& appName() const { return m_appName; }
    const std::string& hostName() const { return m_hostName; }
    const TrezorCodeEntryCallback& codeEntry() const { return m_codeEntry; }

private:
    std::shared_ptr<ThpState> m_state;
    std::string m_appName = kAppName;
    std::string m_hostName;
    TrezorCodeEntryCallback m_codeEntry;
    qv::reactive::Scheduler* m_scheduler;
};

} // namespace qvtrezor
