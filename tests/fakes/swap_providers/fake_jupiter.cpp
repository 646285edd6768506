#include "swap_providers/fake_jupiter.h"

#include <qvcommon/encoding.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace qv::test {

namespace {

const QString kPath = QStringLiteral("/ultra/v1");

QJsonObject error(const QString& message) {
    return {{QStringLiteral("error"), message}};
}

// The fee payer's signature of a transaction (Base64) as base58; empty when it reads not.
QString firstSignature(const QString& base64Transaction) {
    const QByteArray wire = QByteArray::fromBase64(base64Transaction.toLatin1());
    if (wire.size() < 65 || wire[0] == 0)
        return QString();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(wire.constData()) + 1;
    return QString::fromStdString(qvcommon::base58Encode(qvcommon::ByteView(bytes, 64)));
}

} // namespace

FakeJupiter::FakeJupiter(QUrl node) : m_node(std::move(node)) {
    m_network.setProxy(QNetworkProxy::NoProxy);
}

FakeSwapService::Answer FakeJupiter::answer(const FakeHttpRequest&) {
    return FakeSwapService::answer(404, error(QStringLiteral("No such route")));
}

void FakeJupiter::answerLater(const FakeHttpRequest& request, std::function<void(Answer)> done) {
    const QByteArray path = pathOf(request);
    if (request.method == "GET" && path == (kPath + QStringLiteral("/order")).toUtf8())
        return order(request, std::move(done));
    if (request.method == "POST" && path == (kPath + QStringLiteral("/execute")).toUtf8())
        return execute(request, std::move(done));
    done(answer(request));
}

void FakeJupiter::rpc(const QString& method, const QJsonArray& params,
                      std::function<void(QJsonObject)> done) {
    QNetworkRequest request(m_node);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                           {QStringLiteral("id"), ++m_id},
                           {QStringLiteral("method"), method},
                           {QStringLiteral("params"), params}};
    QNetworkReply* reply = m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QObject::connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        if (answer.contains(QStringLiteral("error")))
            return done({{QStringLiteral("error"), answer.value(QStringLiteral("error"))}});
        done({{QStringLiteral("result"), answer.value(QStringLiteral("result"))}});
    });
}

void FakeJupiter::order(const FakeHttpRequest& request, std::function<void(Answer)> done) {
    if (orderStatus)
        return done(FakeSwapService::answer(*orderStatus, error(QStringLiteral("forced failure"))));
    if (orderAnswer)
        return done(FakeSwapService::answer(200, *orderAnswer));
    const QUrlQuery query = queryOf(request);
    const QString inputMint = query.queryItemValue(QStringLiteral("inputMint"));
    const QString outputMint = query.queryItemValue(QStringLiteral("outputMint"));
    bool whole = false;
    const qint64 inAmount = query.queryItemValue(QStringLiteral("amount")).toLongLong(&whole);
    if (!whole || inAmount <= 0 || inputMint.isEmpty() || outputMint.isEmpty())
        return done(FakeSwapService::answer(400, error(QStringLiteral("Invalid order"))));
    const qint64 outAmount = qint64(__int128(inAmount) * outNumerator / outDenominator);
    QJsonObject answer{{QStringLiteral("inputMint"), inputMint},
                       {QStringLiteral("outputMint"), outputMint},
                       {QStringLiteral("inAmount"), QString::number(inAmount)},
                       {QStringLiteral("outAmount"), QString::number(outAmount)},
                       {QStringLiteral("swapMode"), QStringLiteral("ExactIn")}};
    const QString taker = query.queryItemValue(QStringLiteral("taker"));
    if (taker.isEmpty()) {
        // A quote: no transaction without a taker.
        answer.insert(QStringLiteral("requestId"), QStringLiteral("quote-%1").arg(++m_orders));
        return done(FakeSwapService::answer(200, answer));
    }
    const QJsonObject swap{{QStringLiteral("taker"), taker},
                           {QStringLiteral("receiver"), query.hasQueryItem(QStringLiteral("receiver"))
                                                            ? query.queryItemValue(QStringLiteral("receiver"))
                                                            : taker},
                           {QStringLiteral("inputMint"), inputMint},
                           {QStringLiteral("outputMint"), outputMint},
                           {QStringLiteral("inAmount"), QString::number(inAmount)},
                           {QStringLiteral("outAmount"), QString::number(outAmount)},
                           {QStringLiteral("hostile"), hostileTransaction}};
    rpc(QStringLiteral("svm_swapOrder"), {swap}, [this, answer, done](QJsonObject reply) mutable {
        if (reply.contains(QStringLiteral("error"))) {
            answer.insert(QStringLiteral("errorCode"), 1);
            answer.insert(QStringLiteral("errorMessage"),
                          reply.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")));
            return done(FakeSwapService::answer(200, answer));
        }
        lastOrder = reply.value(QStringLiteral("result")).toObject();
        const QString id = QStringLiteral("order-%1").arg(++m_orders);
        const QString transaction = lastOrder.value(QStringLiteral("transaction")).toString();
        m_transactions[id] = transaction;
        answer.insert(QStringLiteral("requestId"), id);
        answer.insert(QStringLiteral("transaction"), transaction);
        for (const char* fee : {"signatureFeeLamports", "prioritizationFeeLamports", "rentFeeLamports"})
            answer.insert(QLatin1String(fee), lastOrder.value(QLatin1String(fee)));
        done(FakeSwapService::answer(200, answer));
    });
}

void FakeJupiter::execute(const FakeHttpRequest& request, std::function<void(Answer)> done) {
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString id = body.value(QStringLiteral("requestId")).toString();
    const QString signedTransaction = body.value(QStringLiteral("signedTransaction")).toString();
    if (!m_transactions.count(id) || signedTransaction.isEmpty())
        return done(FakeSwapService::answer(400, error(QStringLiteral("Unknown request"))));
    if (executeStatus)
        return done(FakeSwapService::answer(200, {{QStringLiteral("status"), *executeStatus},
                                                  {QStringLiteral("error"), QStringLiteral("odd")},
                                                  {QStringLiteral("code"), 7}}));
    if (failure) {
        QJsonObject o{{QStringLiteral("status"), QStringLiteral("Failed")},
                      {QStringLiteral("error"), failure->error}};
        if (failure->code)
            o.insert(QStringLiteral("code"), *failure->code);
        if (failure->withSignature)
            o.insert(QStringLiteral("signature"), firstSignature(signedTransaction));
        return done(FakeSwapService::answer(200, o));
    }
    const QJsonObject config{{QStringLiteral("encoding"), QStringLiteral("base64")}};
    rpc(QStringLiteral("sendTransaction"), {signedTransaction, config}, [this, done](QJsonObject reply) {
        if (reply.contains(QStringLiteral("error")))
            return done(FakeSwapService::answer(
                200, {{QStringLiteral("status"), QStringLiteral("Failed")},
                      {QStringLiteral("code"), -2000},
                      {QStringLiteral("error"),
                       reply.value(QStringLiteral("error")).toObject().value(QStringLiteral("message"))}}));
        const QString signature = reply.value(QStringLiteral("result")).toString();
        done(FakeSwapService::answer(200,
                                     {{QStringLiteral("status"), QStringLiteral("Success")},
                                      {QStringLiteral("code"), 0},
                                      {QStringLiteral("signature"), successSignature.value_or(signature)}}));
    });
}

} // namespace qv::test
