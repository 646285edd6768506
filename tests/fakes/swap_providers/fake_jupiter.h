#pragma once
// The Jupiter service's order and execute under "/ultra/v1" over the local Solana node
// (tests/fakes/solana_svm/server.js): an order for a taker is a real version-0 swap with the node's pool,
// signed by the pool, and execute submits the signed transaction to the node. Switches: a scripted order
// answer or status, an execute answer with a failure code or another status, a success signature that is
// not the transaction's, and orders whose transaction turns against the taker.

#include "swap_providers/fake_swap_service.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include <optional>

namespace qv::test {

class FakeJupiter : public FakeSwapService {
public:
    // `node`: the local Solana node's RPC address.
    explicit FakeJupiter(QUrl node);

    // Output base units per input base unit, as a fraction.
    qint64 outNumerator = 3;
    qint64 outDenominator = 20;
    // Every order answers this status and error object, or this object with status 200.
    std::optional<int> orderStatus;
    std::optional<QJsonObject> orderAnswer;
    // The transaction of an order: "" the swap as ordered; "feePayer", "moreInput", "stranger",
    // "setAuthority", "approve" or "unsigned" (the pool's signature left out) against the taker.
    QString hostileTransaction;
    // Execute answers "Failed" with this code (none: no code member) and error without submitting; with the
    // signed transaction's signature when `withSignature`.
    struct Failure {
        std::optional<int> code;
        QString error;
        bool withSignature = false;
    };
    std::optional<Failure> failure;
    // Execute answers this status without submitting.
    std::optional<QString> executeStatus;
    // A submitted swap is answered "Success" with this signature instead of its own.
    std::optional<QString> successSignature;
    // What the node built for the last order: its fee members and the stranger of hostile transactions.
    QJsonObject lastOrder;

protected:
    Answer answer(const FakeHttpRequest& request) override;
    void answerLater(const FakeHttpRequest& request, std::function<void(Answer)> done) override;

private:
    // One call to the node; `done` gets its "result", or its "error" object as {"error": ...}.
    void rpc(const QString& method, const QJsonArray& params, std::function<void(QJsonObject)> done);
    void order(const FakeHttpRequest& request, std::function<void(Answer)> done);
    void execute(const FakeHttpRequest& request, std::function<void(Answer)> done);

    QUrl m_node;
    QNetworkAccessManager m_network;
    int m_id = 0;
    int m_orders = 0;
    std::map<QString, QString> m_transactions; // by request id
};

} // namespace qv::test
