#pragma once
// A scripted stand-in for a Trezor that speaks protocol version 1 over USB (features internal model
// "T2T1" unless told otherwise): `Initialize` opens a session and answers `Features`, `GetFeatures`
// answers `Features`, with scripted prompts, failures, silence and drops. Synchronous: feed it what the
// host wrote, it returns its 64-byte answer packets.

#include "fake_trezor_script.h"

#include <deque>
#include <memory>

namespace qvfaketrezor {

class FakeTrezorV1Device : public FakeTrezor {
public:
    explicit FakeTrezorV1Device(std::string internalModel = "T2T1", bool passphraseAlwaysOnDevice = false);

    std::vector<Bytes> feed(ByteView packet) override;
    void scriptNext(Script script) { m_scripts.push_back(std::move(script)); }
    // Messages the device does not know go to the application (on an open session).
    void setApp(std::shared_ptr<FakeTrezorApp> app) { m_app = std::move(app); }
    bool linkDropped() const override { return m_linkDropped; }
    void restoreLink() override { m_linkDropped = false; }

    // The session id of the last `Initialize` answer.
    const Bytes& sessionId() const { return m_sessionId; }
    const std::vector<std::uint16_t>& messageTypes() const { return m_messageTypes; }
    const std::vector<PassphraseAckRecord>& passphraseAcks() const { return m_passphraseAcks; }
    const std::vector<std::string>& notes() const { return m_notes; }

private:
    Reply answer(const V1Message& message);

    std::shared_ptr<FakeTrezorApp> m_app;
    std::string m_internalModel;
    bool m_passphraseAlwaysOnDevice;
    PacketAssembler m_assembler;
    std::deque<Script> m_scripts;
    PendingPrompts m_prompts;
    Bytes m_sessionId;
    bool m_linkDropped = false;
    std::vector<std::uint16_t> m_messageTypes;
    std::vector<PassphraseAckRecord> m_passphraseAcks;
    std::vector<std::string> m_notes;
};

} // namespace qvfaketrezor
