#include "hardware/trezor_host/messages/common_messages.h"

#include "hardware/trezor_host/messages/message_codec.h"

#include <trezor_messages/messages_common.pb.h>

namespace qvtrezor {

namespace pb = hw::trezor::messages::common;

std::string toString(FailureType type) {
    switch (type) {
    case FailureType::Failure_UnexpectedMessage:
        return "FailureType.Failure_UnexpectedMessage";
    case FailureType::Failure_ButtonExpected:
        return "FailureType.Failure_ButtonExpected";
    case FailureType::Failure_DataError:
        return "FailureType.Failure_DataError";
    case FailureType::Failure_ActionCancelled:
        return "FailureType.Failure_ActionCancelled";
    case FailureType::Failure_PinExpected:
        return "FailureType.Failure_PinExpected";
    case FailureType::Failure_PinCancelled:
        return "FailureType.Failure_PinCancelled";
    case FailureType::Failure_PinInvalid:
        return "FailureType.Failure_PinInvalid";
    case FailureType::Failure_InvalidSignature:
        return "FailureType.Failure_InvalidSignature";
    case FailureType::Failure_ProcessError:
        return "FailureType.Failure_ProcessError";
    case FailureType::Failure_NotEnoughFunds:
        return "FailureType.Failure_NotEnoughFunds";
    case FailureType::Failure_NotInitialized:
        return "FailureType.Failure_NotInitialized";
    case FailureType::Failure_PinMismatch:
        return "FailureType.Failure_PinMismatch";
    case FailureType::Failure_WipeCodeMismatch:
        return "FailureType.Failure_WipeCodeMismatch";
    case FailureType::Failure_InvalidSession:
        return "FailureType.Failure_InvalidSession";
    case FailureType::Failure_Busy:
        return "FailureType.Failure_Busy";
    case FailureType::Failure_ThpUnallocatedSession:
        return "FailureType.Failure_ThpUnallocatedSession";
    case FailureType::Failure_InvalidProtocol:
        return "FailureType.Failure_InvalidProtocol";
    case FailureType::Failure_InProgress:
        return "FailureType.Failure_InProgress";
    case FailureType::Failure_FirmwareError:
        return "FailureType.Failure_FirmwareError";
    }
    return "FailureType.unknown";
}

Failure Failure::fromBuffer(qvcommon::ByteView bytes) {
    pb::Failure message;
    decodeMessage(bytes, message, "Failure");
    // proto2 keeps a code outside the enumeration as an unknown field, so `has_code` covers known members
    // only.
    return Failure(message.has_code() ? std::optional(static_cast<FailureType>(message.code()))
                                      : std::nullopt,
                   message.has_message() ? std::optional(message.message()) : std::nullopt);
}

qvcommon::Bytes Failure::toBuffer() const {
    pb::Failure message;
    if (m_code)
        message.set_code(static_cast<pb::FailureType>(*m_code));
    if (m_message)
        message.set_message(*m_message);
    return encodeMessage(message);
}

qvcommon::Bytes ButtonAck::toBuffer() const {
    return encodeMessage(pb::ButtonAck());
}

qvcommon::Bytes PassphraseAck::toBuffer() const {
    pb::PassphraseAck message;
    if (m_passphrase)
        message.set_passphrase(*m_passphrase);
    if (m_onDevice)
        message.set_on_device(*m_onDevice);
    return encodeMessage(message);
}

} // namespace qvtrezor
