#pragma once
// A stand-in session for the client's tests: the node's JSON-RPC straight over HTTP, with scripted answers
// for chosen methods, a pending record in memory and a switch for the visit's check; no wallet, no page.

#include "corvane/corvane_exception.h"
#include "corvane/corvane_session.h"

#include "core_services/http_request_client.h"
#include "wallets/evm/clients/json_rpc_client.h"

#include <QNetworkAccessManager>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace qv::test {

class NodeSession : public CorvaneSession {
public:
    NodeSession(const QString& hostPort, QString maker)
        : m_maker(std::move(maker)),
          m_rpc(std::make_shared<HttpRequestClient>(std::make_unique<QNetworkAccessManager>()),
                QUrl(QStringLiteral("http://") + hostPort)) {}

    QString maker() const override { return m_maker; }
    QCoro::Task<QJsonValue> rpc(QString method, QJsonArray params) override {
        calls.push_back(method);
        if (onCall)
            onCall(method);
        const auto scripted = answers.find(method);
        if (scripted != answers.end()) {
            QJsonValue answer = scripted->second;
            co_return answer;
        }
        QCoro::Task<QJsonValue> call = m_rpc.call(method, params);
        QJsonValue result = co_await std::move(call);
        co_return result;
    }
    void assertCurrent() override {
        ++checks;
        if (!current)
            throw CorvaneException(QStringLiteral("Wallet or network changed. Reopen Corvane."));
    }
    QCoro::Task<std::optional<QString>> pendingHash() override {
        std::optional<QString> hash = pending;
        co_return hash;
    }
    QCoro::Task<void> clearPending() override {
        pending.reset();
        co_return;
    }
    QCoro::Task<QString> send(CorvaneCall) override { throw std::logic_error("the client never sends"); }
    QCoro::Task<QJsonObject> dexRequest(QString, QString, std::optional<QMap<QString, QString>>,
                                        std::optional<QJsonObject>) override {
        throw std::logic_error("the client never asks the backend");
    }

    std::map<QString, QJsonValue> answers; // method -> result given instead of the node's
    std::function<void(const QString&)> onCall;
    QStringList calls;
    std::optional<QString> pending;
    bool current = true;
    int checks = 0;

private:
    QString m_maker;
    evmchain::JsonRpcClient m_rpc;
};

} // namespace qv::test
