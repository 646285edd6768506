#pragma once
// A scripted stand-in for a Trezor that speaks THP (a Safe 7): channel allocation with its device
// properties, the Noise XX responder with a masked static key, code-entry pairing (commitment, CPace,
// reveal) with the code it shows readable by the test, credentials issued and recognised later, sessions
// and `GetFeatures`. Synchronous: feed it a packet the host wrote, it returns the packets it answers.
// Over USB it answers a version-1 message with `Failure` code 17.
// Like a device it refuses: a frame with a bad CRC (dropped), a frame on an unknown channel (error
// frame), a tag that does not verify (error frame); a method selection before a pairing request; a
// credential request or an end of pairing before the code was proven or a credential recognised; a
// credential another device issued or for another host key; sessions and `GetFeatures` before the
// pairing ended (Failure 1); `GetFeatures` on an unknown session (Failure 16). Departures a device
// would let pass (sequence or acknowledgement bits, stray packets) are answered as usual and listed
// in `notes()`.

#include "fake_trezor_script.h"

#include <deque>
#include <map>
#include <memory>

namespace qvfaketrezor {

struct ThpDeviceOptions {
    std::size_t packetSize = kBlePacketSize;
    std::string internalModel = "T3W1";
    std::uint32_t modelVariant = 0;
    std::uint32_t protocolVersionMajor = 2;
    std::uint32_t protocolVersionMinor = 0;
    std::vector<int> pairingMethods = {2}; // CodeEntry
    bool passphraseAlwaysOnDevice = false;
    // The secrets a device keeps across its restarts, its static private key then its credential key
    // (32 bytes each), so that a device made again in another process knows the hosts it paired with.
    // Unset: drawn at random.
    std::optional<Bytes> identity;
};

struct SessionRecord {
    std::uint8_t sessionId = 0;
    std::optional<std::string> passphrase;
    std::optional<bool> onDevice;
    std::optional<bool> deriveCardano;
};

struct CredentialRequestRecord {
    Bytes hostStaticPublicKey;
    std::optional<bool> autoconnect;
    std::optional<Bytes> credential;
    bool issued = false;
};

// One whole frame or message the host wrote, as the device read it.
struct ReceivedRecord {
    std::uint8_t control = 0; // 0x3F for a version-1 message
    std::uint16_t channel = 0;
    std::optional<std::uint16_t> messageType; // encrypted and version-1 messages
    std::uint8_t sessionId = 0;
};

class FakeTrezorThpDevice : public FakeTrezor {
public:
    explicit FakeTrezorThpDevice(ThpDeviceOptions options = {});
    ~FakeTrezorThpDevice() override;
    FakeTrezorThpDevice(const FakeTrezorThpDevice&) = delete;
    FakeTrezorThpDevice& operator=(const FakeTrezorThpDevice&) = delete;

    std::vector<Bytes> feed(ByteView packet) override;

    // Faults for the next requests, one script per request, in order.
    void scriptNext(Script script) { m_scripts.push_back(std::move(script)); }
    // Messages the device does not know go to the application (on a paired channel's open session).
    void setApp(std::shared_ptr<FakeTrezorApp> app) { m_app = std::move(app); }
    // While locked, handshake and encrypted requests are answered with the device-locked error.
    void setLocked(bool locked) { m_locked = locked; }
    // The commitment sent does not hash the secret revealed.
    void setForgedCommitment(bool forged) { m_forgedCommitment = forged; }
    // The secret revealed is another one whose commitment was sent: the code shown does not match it.
    void setRevealOtherSecret(bool other) { m_revealOtherSecret = other; }
    // Method selection is answered with `ThpEndResponse` (no code entry needed).
    void setSkipCodeEntry(bool skip) { m_skipCodeEntry = skip; }
    // Forgets every channel, as after a restart; credentials stay.
    void forgetChannels();
    bool linkDropped() const override { return m_linkDropped; }
    void restoreLink() override { m_linkDropped = false; }

    const Bytes& staticPublicKey() const { return m_staticPublic; }
    const Bytes& devicePropertiesBytes() const { return m_propertiesBytes; }
    // The six digits the device shows once the host's challenge has arrived.
    std::optional<std::string> shownCode() const { return m_shownCode; }
    std::optional<std::uint16_t> lastChannel() const { return m_lastChannel; }
    // The pairing-state byte of the last handshake completion (0 unknown host, 1 known, 2 autoconnect).
    std::optional<std::uint8_t> lastPairingState() const { return m_lastPairingState; }
    std::optional<std::pair<std::string, std::string>> pairingRequest() const { return m_pairingRequest; }
    const std::vector<SessionRecord>& sessions() const { return m_sessions; }
    const std::vector<CredentialRequestRecord>& credentialRequests() const { return m_credentialRequests; }
    const std::vector<PassphraseAckRecord>& passphraseAcks() const { return m_passphraseAcks; }
    const std::vector<ReceivedRecord>& received() const { return m_received; }
    // Every departure from the protocol the device saw (bad CRC, wrong bits, stray packets, …).
    const std::vector<std::string>& notes() const { return m_notes; }
    // The message types of the encrypted messages received, in order.
    std::vector<std::uint16_t> messageTypes() const;

private:
    struct Channel;

    std::vector<Bytes> handleThp(const ThpFrame& frame);
    std::vector<Bytes> handleV1(const V1Message& message);
    Bytes allocate(const ThpFrame& frame, const Script& script);
    Bytes handshakeInit(Channel& channel, const ThpFrame& frame);
    Bytes handshakeCompletion(Channel& channel, const ThpFrame& frame);
    Bytes encrypted(Channel& channel, const ThpFrame& frame, const Script& script);
    std::pair<std::uint16_t, Bytes> dispatch(Channel& channel, std::uint8_t sessionId, std::uint16_t type,
                                             const Bytes& body);
    Bytes sealMessage(Channel& channel, std::uint16_t type, const Bytes& body);
    Bytes errorFrame(std::uint16_t channel, TransportError error) const;
    Bytes issueCredential(const Bytes& hostStaticPublicKey, bool autoconnect) const;
    std::optional<bool> checkCredential(const Bytes& credential, const Bytes& hostStaticPublicKey) const;
    std::vector<Bytes> deliver(std::vector<Bytes> frames, const Script& script);

    ThpDeviceOptions m_options;
    std::shared_ptr<FakeTrezorApp> m_app;
    Bytes m_staticPrivate, m_staticPublic, m_credentialKey, m_propertiesBytes;
    PacketAssembler m_assembler;
    std::map<std::uint16_t, std::unique_ptr<Channel>> m_channels;
    std::uint16_t m_nextChannel = 0x1201;
    std::deque<Script> m_scripts;
    bool m_locked = false, m_forgedCommitment = false, m_revealOtherSecret = false, m_skipCodeEntry = false;
    bool m_linkDropped = false;
    std::optional<std::string> m_shownCode;
    std::optional<std::uint16_t> m_lastChannel;
    std::optional<std::uint8_t> m_lastPairingState;
    std::optional<std::pair<std::string, std::string>> m_pairingRequest;
    std::vector<SessionRecord> m_sessions;
    std::vector<CredentialRequestRecord> m_credentialRequests;
    std::vector<PassphraseAckRecord> m_passphraseAcks;
    std::vector<ReceivedRecord> m_received;
    std::vector<std::string> m_notes;
};

} // namespace qvfaketrezor
