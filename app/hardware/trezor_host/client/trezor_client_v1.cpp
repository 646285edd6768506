#include "hardware/trezor_host/client/trezor_client_v1.h"

#include "hardware/trezor_host/messages/common_messages.h"
#include "hardware/trezor_host/operations/trezor_v1_operation.h"

namespace qvtrezor {

namespace {

std::shared_ptr<const TrezorTransformer> v1Transformer() {
    static const auto transformer = std::make_shared<const V1Transformer>();
    return transformer;
}

} // namespace

QCoro::Task<TrezorResponse> TrezorClientV1::call(qvcommon::Bytes message, TrezorMessageType type) {
    auto request = m_connection->sendOperation(TrezorV1Operation(rawValue(type), std::move(message)), v1Transformer());
    TrezorResponse answer = co_await std::move(request);
    const TrezorMessageType answerType = messageTypeFromRaw(answer.messageType);
    if (answerType == TrezorMessageType::buttonRequest) {
        auto next = call(ButtonAck().toBuffer(), TrezorMessageType::buttonAck);
        TrezorResponse confirmed = co_await std::move(next);
        co_return confirmed;
    }
    if (answerType == TrezorMessageType::passphraseRequest) {
        auto next = call(m_slot.ackMessage().toBuffer(), TrezorMessageType::passphraseAck);
        TrezorResponse accepted = co_await std::move(next);
        m_slot.markUsed();
        co_return accepted;
    }
    co_return answer;
}

QCoro::Task<void> TrezorClientV1::initialize() {
    auto request = m_connection->sendOperation(
        TrezorV1Operation(rawValue(TrezorMessageType::initialize), Initialize().toBuffer()), v1Transformer());
    TrezorResponse answer = co_await std::move(request);
    Features features = Features::fromBuffer(answer.payload);
    m_sessionId = features.sessionId;
    m_features = std::move(features);
}

QCoro::Task<void> TrezorClientV1::createChannel() {
    m_slot.set(TrezorPassphraseEmpty{});
    if (m_sessionId)
        co_return;
    auto task = initialize();
    co_await std::move(task);
}

QCoro::Task<TrezorSessionInfo> TrezorClientV1::createSession(TrezorPassphrase passphrase) {
    m_slot.set(std::move(passphrase));
    auto task = initialize();
    co_await std::move(task);
    co_return TrezorSessionInfo{};
}

} // namespace qvtrezor
