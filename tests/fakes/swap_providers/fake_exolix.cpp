#include "swap_providers/fake_exolix.h"

#include <QJsonDocument>

namespace qv::test {

FakeSwapService::Answer FakeExolix::answer(const FakeHttpRequest& request) {
    const QUrlQuery query = queryOf(request);
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString token = request.method == "POST"
                              ? body.value(QStringLiteral("apiToken")).toString()
                              : query.queryItemValue(QStringLiteral("apiToken"), QUrl::FullyDecoded);
    // The status of a transaction is asked without the token.
    const bool statusRequest = request.method == "GET" && pathOf(request).startsWith("/api/v2/transactions/");
    if (!statusRequest && token != apiKey)
        return {401, "{\"message\":\"Unauthorized\"}"};
    if (forcedStatus)
        return FakeSwapService::answer(
            *forcedStatus, {{QStringLiteral("message"), QStringLiteral("forced failure")},
                            {QStringLiteral("error"), QJsonObject{{"a", "bad one"}, {"b", "bad two"}}},
                            {QStringLiteral("errors"), QJsonObject{{"id", "unknown id"}}}});
    const QString path = QString::fromUtf8(pathOf(request));
    if (request.method == "GET" && path == QLatin1String("/api/v2/rate")) {
        const double amount = query.queryItemValue(QStringLiteral("amount")).toDouble();
        if (minimum && (alwaysBelowMinimum || amount < minimum->toDouble()))
            return FakeSwapService::answer(422,
                                           {{QStringLiteral("message"), QStringLiteral("Amount too low")},
                                            {QStringLiteral("minAmount"), minimum->toDouble()}});
        return FakeSwapService::answer(200, rate);
    }
    if (request.method == "POST" && path == QLatin1String("/api/v2/transactions")) {
        if (body.value(QStringLiteral("withdrawalAddress")).toString().isEmpty())
            return FakeSwapService::answer(
                400, {{QStringLiteral("error"), QJsonObject{{"withdrawalAddress", "is required"}}}});
        return FakeSwapService::answer(
            201, {{QStringLiteral("id"), QStringLiteral("ex-%1").arg(++m_created)},
                  {QStringLiteral("depositAddress"), QStringLiteral("deposit-exolix")},
                  {QStringLiteral("withdrawalAddress"), body.value(QStringLiteral("withdrawalAddress"))},
                  {QStringLiteral("refundAddress"), body.value(QStringLiteral("refundAddress"))},
                  {QStringLiteral("depositExtraId"), QJsonValue()},
                  {QStringLiteral("amount"), 2}});
    }
    const QString prefix = QStringLiteral("/api/v2/transactions/");
    if (request.method == "GET" && path.startsWith(prefix)) {
        const QString id = QUrl::fromPercentEncoding(path.mid(prefix.size()).toUtf8());
        const auto found = transactions.find(id);
        if (found == transactions.end())
            return FakeSwapService::answer(404, {{QStringLiteral("message"), QStringLiteral("Not found")}});
        QJsonObject o = found->second;
        o.insert(QStringLiteral("status"), nextState(id));
        return FakeSwapService::answer(200, o);
    }
    return FakeSwapService::answer(404, {{QStringLiteral("message"), QStringLiteral("No such route")}});
}

} // namespace qv::test
