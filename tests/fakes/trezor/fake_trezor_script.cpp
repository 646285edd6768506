#include "fake_trezor_script.h"

#include <trezor_messages/messages_common.pb.h>
#include <trezor_messages/messages_management.pb.h>

#include <stdexcept>

namespace qvfaketrezor {

namespace common = hw::trezor::messages::common;
namespace management = hw::trezor::messages::management;

namespace {

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

Reply promptReply(Prompt prompt)
{
    return {prompt == Prompt::button ? type::buttonRequest : type::passphraseRequest, {}};
}

} // namespace

Bytes encodeFailure(const FailureAnswer& failure)
{
    if (!common::FailureType_IsValid(failure.code))
        throw std::invalid_argument("no such FailureType: " + std::to_string(failure.code));
    common::Failure message;
    message.set_code(static_cast<common::FailureType>(failure.code));
    message.set_message(failure.message);
    return bytesOf(message.SerializePartialAsString());
}

Reply failureReply(int code, const std::string& message) { return {type::failure, encodeFailure({code, message})}; }

Bytes encodeFeatures(const std::string& internalModel, bool passphraseAlwaysOnDevice,
                     const std::optional<Bytes>& sessionId)
{
    management::Features features;
    features.set_internal_model(internalModel);
    if (passphraseAlwaysOnDevice)
        features.set_passphrase_always_on_device(true);
    if (sessionId)
        features.set_session_id(std::string(sessionId->begin(), sessionId->end()));
    return bytesOf(features.SerializePartialAsString());
}

std::vector<Bytes> packetsOf(std::vector<Bytes> frames, std::size_t packetSize, Packetizer packetizer,
                             const Script& script, bool& linkDropped)
{
    std::vector<Bytes> packets;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const bool cut = script.dropMidAnswer && i + 1 == frames.size();
        if (cut)
            frames[i].resize(frames[i].size() / 2);
        for (auto& packet : packetizer(frames[i], packetSize, !cut)) {
            if (script.duplicatePackets)
                packets.push_back(packet);
            packets.push_back(std::move(packet));
        }
    }
    if (script.dropMidAnswer)
        linkDropped = true;
    return packets;
}

Reply PendingPrompts::start(std::vector<Prompt> prompts, Reply answer)
{
    m_prompts = std::move(prompts);
    m_answer = std::move(answer);
    return promptReply(m_prompts.front());
}

Reply PendingPrompts::acknowledge(std::uint16_t type, const Bytes& body,
                                  std::vector<PassphraseAckRecord>& passphraseAcks)
{
    const Prompt current = m_prompts.front();
    const std::uint16_t expected = current == Prompt::button ? type::buttonAck : type::passphraseAck;
    if (type != expected) {
        m_prompts.clear();
        return failureReply(1, "Unexpected message");
    }
    if (current == Prompt::passphrase) {
        common::PassphraseAck ack;
        ack.ParsePartialFromArray(body.data(), static_cast<int>(body.size()));
        PassphraseAckRecord record;
        if (ack.has_passphrase())
            record.passphrase = ack.passphrase();
        if (ack.has_on_device())
            record.onDevice = ack.on_device();
        passphraseAcks.push_back(record);
    }
    m_prompts.erase(m_prompts.begin());
    return m_prompts.empty() ? m_answer : promptReply(m_prompts.front());
}

} // namespace qvfaketrezor
