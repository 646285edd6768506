#include "hardware/trezor_host/messages/management_messages.h"

#include "hardware/trezor_host/messages/message_codec.h"

#include <trezor_messages/messages_management.pb.h>

namespace qvtrezor {

namespace pb = hw::trezor::messages::management;

qvcommon::Bytes Initialize::toBuffer() const {
    return encodeMessage(pb::Initialize());
}

qvcommon::Bytes GetFeatures::toBuffer() const {
    return encodeMessage(pb::GetFeatures());
}

Features Features::fromBuffer(qvcommon::ByteView bytes) {
    pb::Features message;
    decodeMessage(bytes, message, "Features");
    Features features;
    if (message.has_session_id())
        features.sessionId = qvcommon::Bytes(message.session_id().begin(), message.session_id().end());
    if (message.has_passphrase_always_on_device())
        features.passphraseAlwaysOnDevice = message.passphrase_always_on_device();
    if (message.has_internal_model())
        features.internalModel = message.internal_model();
    return features;
}

} // namespace qvtrezor
