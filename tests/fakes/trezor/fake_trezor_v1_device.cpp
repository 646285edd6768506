#include "fake_trezor_v1_device.h"

#include "fake_trezor_crypto.h"

#include <trezor_messages/messages_management.pb.h>

namespace qvfaketrezor {

FakeTrezorV1Device::FakeTrezorV1Device(std::string internalModel, bool passphraseAlwaysOnDevice)
    : m_internalModel(std::move(internalModel)), m_passphraseAlwaysOnDevice(passphraseAlwaysOnDevice)
{
}

std::vector<Bytes> FakeTrezorV1Device::feed(ByteView packet)
{
    if (m_linkDropped) {
        m_notes.push_back("packet while the link is down dropped");
        return {};
    }
    const auto message = m_assembler.take(packet, m_notes);
    if (!message)
        return {};
    if (!message->v1) {
        m_notes.push_back("THP frame ignored by a version-1 device");
        return {};
    }
    m_messageTypes.push_back(message->v1->type);
    Script script;
    if (!m_scripts.empty()) {
        script = std::move(m_scripts.front());
        m_scripts.pop_front();
    }
    if (script.silence) {
        m_notes.push_back("request silenced");
        return {};
    }
    Reply reply;
    if (script.failure)
        reply = {type::failure, encodeFailure(*script.failure)};
    else if (m_prompts.active() &&
             (message->v1->type == type::buttonAck || message->v1->type == type::passphraseAck))
        reply = m_prompts.acknowledge(message->v1->type, message->v1->payload, m_passphraseAcks);
    else {
        m_prompts.cancel();
        reply = answer(*message->v1);
    }
    if (!script.prompts.empty() && !script.failure)
        reply = m_prompts.start(script.prompts, std::move(reply));
    return packetsOf({v1Frame(reply.first, reply.second)}, kUsbPacketSize, v1Packets, script, m_linkDropped);
}

Reply FakeTrezorV1Device::answer(const V1Message& message)
{
    switch (message.type) {
    case type::initialize: {
        hw::trezor::messages::management::Initialize request;
        if (!request.ParsePartialFromArray(message.payload.data(), static_cast<int>(message.payload.size())))
            return failureReply(3, "Malformed message");
        const Bytes asked(request.session_id().begin(), request.session_id().end());
        // A known session id resumes that session; anything else opens a new one.
        if (!request.has_session_id() || asked != m_sessionId)
            m_sessionId = randomBytes(32);
        return {type::features, encodeFeatures(m_internalModel, m_passphraseAlwaysOnDevice, m_sessionId)};
    }
    case type::getFeatures:
        return {type::features, encodeFeatures(m_internalModel, m_passphraseAlwaysOnDevice, m_sessionId)};
    default:
        if (m_app && !m_sessionId.empty())
            if (auto reply = m_app->answer(message.type, message.payload))
                return *reply;
        return failureReply(1, "Unexpected message");
    }
}

} // namespace qvfaketrezor
