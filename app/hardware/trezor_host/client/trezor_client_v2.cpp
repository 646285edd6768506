#include "hardware/trezor_host/client/trezor_client_v2.h"

#include "hardware/trezor_host/client/thp_call.h"

#include <stdexcept>

namespace qvtrezor {

namespace {

struct SessionRequestBuilder {
    ThpCreateNewSession operator()(const TrezorPassphraseValue& value) const { return {value.text, {}, {}}; }
    ThpCreateNewSession operator()(const TrezorPassphraseOnDevice&) const { return {{}, true, {}}; }
    ThpCreateNewSession operator()(const TrezorPassphraseEmpty&) const { return {std::string(), {}, {}}; }
    ThpCreateNewSession operator()(const TrezorPassphraseConsumed&) const {
        throw std::invalid_argument("a consumed passphrase opens no session");
    }
};

} // namespace

ThpCreateNewSession buildThpCreateNewSession(const TrezorPassphrase& passphrase) {
    return std::visit(SessionRequestBuilder{}, passphrase);
}

TrezorClientV2::TrezorClientV2(std::shared_ptr<TrezorConnection> connection, std::shared_ptr<ThpState> state,
                               std::string hostName, TrezorCodeEntryCallback codeEntry,
                               qv::reactive::Scheduler* scheduler)
    : TrezorClient(std::move(connection)), m_state(std::move(state)), m_hostName(std::move(hostName)),
      m_codeEntry(std::move(codeEntry)), m_scheduler(scheduler) {}

QCoro::Task<TrezorResponse> TrezorClientV2::call(qvcommon::Bytes message, TrezorMessageType type) {
    auto exchange = thpCall(*m_connection, m_state, std::move(message), type);
    ThpCallResponse answer = co_await std::move(exchange);
    co_return TrezorResponse{rawValue(answer.messageType), std::move(answer.payload)};
}

QCoro::Task<void> TrezorClientV2::createChannel() {
    // Whether the pairing ended does not matter here: the features request shows what the device allows.
    auto channel = getThpChannel(*m_connection, m_state, m_hostName, m_codeEntry, m_scheduler);
    co_await std::move(channel);
    auto features = call(GetFeatures().toBuffer(), TrezorMessageType::getFeatures);
    TrezorResponse answer = co_await std::move(features);
    m_features = Features::fromBuffer(answer.payload);
    auto session = createSession(TrezorPassphraseEmpty{});
    co_await std::move(session);
}

QCoro::Task<ThpCredentials> TrezorClientV2::getAutoPairingCredentials() {
    auto request = getThpCredentials(*m_connection, m_state, true);
    ThpCredentials credentials = co_await std::move(request);
    co_return credentials;
}

QCoro::Task<TrezorSessionInfo> TrezorClientV2::createSession(TrezorPassphrase passphrase) {
    if (passphraseAlwaysOnDevice())
        passphrase = TrezorPassphraseOnDevice{};
    const ThpCreateNewSession request = buildThpCreateNewSession(passphrase);
    m_state->createNewSessionId();
    auto exchange = thpCall(*m_connection, m_state, request.toBuffer(), TrezorMessageType::thpCreateNewSession);
    co_await std::move(exchange);
    co_return TrezorSessionInfo{};
}

} // namespace qvtrezor
