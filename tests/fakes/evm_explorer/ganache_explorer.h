#pragma once
// The block explorer's API ("/v2/api") over TLS, answered from a local EVM node's own chain as the
// explorer would index it: "txlist" from the node's blocks and receipts, "tokentx" from its Transfer logs
// (eth_getLogs) with the token's name, symbol and decimals read from the contract. The node does not
// trace internal transfers, so "txlistinternal" is scripted; nor does it hold source code, so the
// contract module's "getsourcecode" knows the contracts the test lists as verified, and scripts stand in
// per address. A failure can stand in for every answer, and answers can be held back until the test lets
// them go.

#include "http/fake_http_server.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QString>

#include <functional>
#include <map>
#include <set>
#include <optional>
#include <vector>

namespace qv::test {

class GanacheExplorer : public FakeHttpServer {
public:
    // `nodePort`: the node's JSON-RPC port on 127.0.0.1; `key`: the only account key the API takes.
    GanacheExplorer(int nodePort, QString key);

    // "127.0.0.1:port", as the explorer host setting holds it.
    QString host() const;
    const QString& key() const { return m_key; }

    // The records "txlistinternal" gives for any address, as the explorer writes them.
    QJsonArray internalTransfers;

    // Contracts (lower-case addresses) whose source "getsourcecode" gives; any other is "not verified".
    std::set<QString> verifiedContracts;
    // Scripted "getsourcecode" answers by lower-case address, sent as they are.
    struct Answer {
        int status = 200;
        QByteArray body;
    };
    std::map<QString, Answer> sourceCodeAnswers;

    // While set, every request is answered with this status and body instead of the chain's records.
    struct Failure {
        int status = 200;
        QByteArray body;
    };
    std::optional<Failure> failure;

    // While set, answers wait until `release`.
    bool hold = false;
    int heldCount() const { return static_cast<int>(m_held.size()); }
    void release();

    // The requests' targets, in the order they came.
    std::vector<QByteArray> targets;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    QCoro::Task<void> answer(FakeHttpRequest request, Respond respond);
    QCoro::Task<QJsonObject> body(QString action, QString address, QString contract);
    QCoro::Task<QJsonArray> normalTransactions(QString address);
    QCoro::Task<QJsonArray> tokenTransfers(QString address, QString contract);
    QCoro::Task<QJsonValue> rpc(QString method, QJsonArray params);
    QCoro::Task<QJsonValue> call(QString contract, QString selector);

    QNetworkAccessManager m_network;
    QString m_nodeUrl;
    QString m_key;
    int m_rpcId = 0;
    std::vector<std::function<void()>> m_held;
};

} // namespace qv::test
