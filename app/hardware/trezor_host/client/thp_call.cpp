#include "hardware/trezor_host/client/thp_call.h"

#include "hardware/trezor_host/messages/common_messages.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/operations/trezor_thp_ack_operation.h"
#include "hardware/trezor_host/operations/trezor_thp_encrypted_operation.h"

namespace qvtrezor {

QCoro::Task<ThpCallResponse> thpCall(TrezorConnection& connection, std::shared_ptr<ThpState> state,
                                     qvcommon::Bytes message, TrezorMessageType type) {
    auto request = connection.sendOperation(TrezorThpEncryptedOperation(state, type, std::move(message)));
    TrezorThpEncryptedResponse answer = co_await std::move(request);
    // The device repeats an answer it sees unacknowledged, whatever the answer is.
    auto ack = connection.sendOperation(TrezorThpAckOperation(state));
    co_await std::move(ack);
    const TrezorMessageType answerType = answer.messageType();
    if (answerType == TrezorMessageType::failure)
        throw TrezorFailureException(Failure::fromBuffer(answer.message));
    if (answerType == TrezorMessageType::buttonRequest) {
        auto next = thpCall(connection, state, ButtonAck().toBuffer(), TrezorMessageType::buttonAck);
        ThpCallResponse confirmed = co_await std::move(next);
        co_return confirmed;
    }
    co_return ThpCallResponse{answerType, std::move(answer.message)};
}

} // namespace qvtrezor
