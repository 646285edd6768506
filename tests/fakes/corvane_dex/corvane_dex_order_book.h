#pragma once
// A stand-in for the DEX backend's limit-order side that answers from its own state: an order is kept
// only once the market's order contract recovers its signature to the maker, a cancel only once its
// signature recovers to the order's maker; the order book, ticker, gas balance, gas ledger and gas credit
// routes answer what the book holds, and a keeper fills open orders through the order contract on the
// node. Other routes fall back to the scripted answers.

#include "corvane_dex/corvane_dex_backend.h"

#include "corvane/dex_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <deque>
#include <functional>
#include <map>
#include <set>

namespace qv::test {

class CorvaneDexOrderBook : public CorvaneDexBackend {
public:
    // The node's JSON-RPC, answered at once.
    using Rpc = std::function<QJsonValue(const QString& method, const QJsonArray& params)>;
    struct Reply {
        int status = 200;
        QJsonValue body;
    };

    // `contracts`: the order contract of each market code; `keeper` is an unlocked node account that
    // fills orders and receives gas top-ups.
    CorvaneDexOrderBook(Rpc rpc, QString keeper, std::map<QString, QString> contracts);

    // The answer of one request, as the HTTP side gives it.
    Reply answer(const QString& method, const QString& path, const QMap<QString, QString>& query,
                 const QJsonObject& body);
    // The same answers as the session's backend request: a status other than 2xx fails as the
    // session's DexApiException with the answer's "reason".
    DexRequest request();

    // The ticker of each market code.
    std::map<QString, QJsonObject> tickers;
    bool gasPrepay = true;
    QString freeWei = QStringLiteral("0");
    QString reservedWei = QStringLiteral("0");
    QJsonArray ledger;
    // The next order submissions answer these (status, reason) instead; with `keepFailed` the order is
    // stored all the same (the answer was lost on the way back).
    std::deque<std::pair<int, QString>> postFailures;
    bool keepFailed = false;
    // Every order stored, by market code, in submission order, with its "status".
    std::map<QString, QList<QJsonObject>> orders;
    // The bodies of every order submission.
    QList<QJsonObject> posted;

    // Fills every open order through its contract from the keeper; answers how many were filled.
    int fillOpen();

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    Reply book(const QMap<QString, QString>& query) const;
    Reply place(const QString& market, const QJsonObject& body);
    Reply cancel(const QString& hash, const QJsonObject& body);
    Reply credit(const QJsonObject& body);
    QJsonValue call(const QString& to, const QString& data) const;

    Rpc m_rpc;
    QString m_keeper;
    std::map<QString, QString> m_contracts;
    std::set<QString> m_credited;
};

} // namespace qv::test
