#pragma once
// A scripted Trezor for the Monero tests: it answers the watch credentials it was given (a wallet's own
// view key and address) and counts the requests; key images and signing are not scripted and fail.

#include "core_services/hardware/trezor_monero.h"

#include <stdexcept>
#include <utility>

namespace qv::test {

class ScriptedTrezorMonero : public TrezorMonero {
public:
    explicit ScriptedTrezorMonero(MoneroWatchCredentials watch) : m_watch(std::move(watch)) {}

    QCoro::Task<MoneroWatchCredentials> getWatchCredentials() override {
        ++watchRequests;
        co_return m_watch;
    }
    QCoro::Task<MoneroKeyImageResponse> syncKeyImages(std::vector<MoneroKeyImageTxData>) override {
        throw std::runtime_error("the scripted Trezor holds no key images");
        co_return MoneroKeyImageResponse{};
    }
    QCoro::Task<QString> signTransaction(QJsonObject) override {
        throw std::runtime_error("the scripted Trezor signs nothing");
        co_return QString();
    }

    int watchRequests = 0;

private:
    MoneroWatchCredentials m_watch;
};

} // namespace qv::test
