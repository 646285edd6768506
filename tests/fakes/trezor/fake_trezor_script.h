#pragma once
// What a test scripts into a fake Trezor for its next answer, and the records the fakes keep of what a
// host sent them.

#include "fake_trezor_wire.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvfaketrezor {

// The transport-error codes of the published THP definition, as the first payload byte of an error frame.
enum class TransportError : std::uint8_t { busy = 1, unallocatedChannel = 2, decryptionFailed = 3, deviceLocked = 5 };

// Numbers of the Trezor message types the fakes speak.
namespace type {
inline constexpr std::uint16_t initialize = 0, success = 2, failure = 3, features = 17, buttonRequest = 26,
                               buttonAck = 27, passphraseRequest = 41, passphraseAck = 42, getFeatures = 55,
                               thpCreateNewSession = 1000, thpPairingRequest = 1008,
                               thpPairingRequestApproved = 1009, thpSelectMethod = 1010,
                               thpCredentialRequest = 1016, thpCredentialResponse = 1017, thpEndRequest = 1018,
                               thpEndResponse = 1019, thpCodeEntryCommitment = 1024, thpCodeEntryChallenge = 1025,
                               thpCodeEntryCpaceTrezor = 1026, thpCodeEntryCpaceHostTag = 1027,
                               thpCodeEntrySecret = 1028;
}

// A `Failure` message: its `FailureType` number and text.
struct FailureAnswer {
    int code = 1;
    std::string message;
};

// A device prompt raised before the answer: `ButtonRequest` (answered by `ButtonAck`) or
// `PassphraseRequest` (answered by `PassphraseAck`).
enum class Prompt { button, passphrase };

// One-shot faults for the next host request that expects an answer (acknowledgements do not count).
struct Script {
    bool silence = false;             // the request is swallowed: nothing changes, nothing is answered
    int acksBefore = 0;               // acknowledgement frames sent ahead of the answer (THP)
    bool badCrc = false;              // the answer's CRC is wrong
    bool duplicatePackets = false;    // every packet of the answer is sent twice in a row
    bool wrongAllocationNonce = false;// the channel-allocation answer echoes another nonce
    bool dropMidAnswer = false;       // half of the answer's bytes go out, then the link drops
    std::optional<TransportError> transportError{}; // an error frame instead of the answer (THP)
    std::optional<FailureAnswer> failure{};       // a `Failure` instead of the answer
    std::vector<Prompt> prompts{};                // raised, in order, before the answer
};

struct PassphraseAckRecord {
    std::optional<std::string> passphrase;
    std::optional<bool> onDevice;
};

using Reply = std::pair<std::uint16_t, Bytes>; // message type and protobuf bytes

// Protobuf bytes of a `Failure` (a code outside `FailureType` fails) and of `Features`.
Bytes encodeFailure(const FailureAnswer& failure);
Reply failureReply(int code, const std::string& message);
Bytes encodeFeatures(const std::string& internalModel, bool passphraseAlwaysOnDevice,
                     const std::optional<Bytes>& sessionId);

using Packetizer = std::vector<Bytes> (*)(const Bytes& frame, std::size_t packetSize, bool pad);
// The frames' packets under the script's packet faults: every packet twice, or the last frame cut after
// half of its bytes (unpadded) and then `linkDropped`.
std::vector<Bytes> packetsOf(std::vector<Bytes> frames, std::size_t packetSize, Packetizer packetizer,
                             const Script& script, bool& linkDropped);

// The prompts raised ahead of a held answer, answered one by one.
class PendingPrompts {
public:
    bool active() const { return !m_prompts.empty(); }
    // Another request replaces the one the prompts were raised for.
    void cancel() { m_prompts.clear(); }
    // Holds `answer` and returns the first prompt.
    Reply start(std::vector<Prompt> prompts, Reply answer);
    // The host's acknowledgement of the current prompt: the next prompt or the held answer; a wrong
    // acknowledgement gives `Failure` code 1 and ends the prompts.
    Reply acknowledge(std::uint16_t type, const Bytes& body, std::vector<PassphraseAckRecord>& passphraseAcks);

private:
    std::vector<Prompt> m_prompts;
    Reply m_answer;
};

// A coin application inside a fake device: answers the messages the device itself does not know.
class FakeTrezorApp {
public:
    virtual ~FakeTrezorApp() = default;
    // The answer to a message of that type, or nothing when the application does not know it.
    virtual std::optional<Reply> answer(std::uint16_t type, const Bytes& body) = 0;
};

// What the scripted transports hold: a device fed the packets a host writes.
class FakeTrezor {
public:
    virtual ~FakeTrezor() = default;
    // One packet (or a whole frame) the host wrote; the packets the device sends back, in order.
    virtual std::vector<Bytes> feed(ByteView packet) = 0;
    // After a scripted drop the device ignores input until the link is back.
    virtual bool linkDropped() const = 0;
    virtual void restoreLink() = 0;
};

} // namespace qvfaketrezor
