#include "swap_providers/fake_stealthex.h"

#include <QJsonDocument>

namespace qv::test {

FakeSwapService::Answer FakeStealthEx::answer(const FakeHttpRequest& request) {
    if (request.headers.value("authorization") != apiKey.toUtf8())
        return {401, "Unauthorized"};
    if (forcedStatus)
        return {*forcedStatus, "forced failure"};
    const QString path = QString::fromUtf8(pathOf(request));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (request.method == "POST" && path == QLatin1String("/v4/rates/estimated-amount"))
        return {200, estimate};
    if (request.method == "POST" && path == QLatin1String("/v4/rates/range"))
        return FakeSwapService::answer(200, range);
    if (request.method == "POST" && path == QLatin1String("/v4/exchanges")) {
        if (body.value(QStringLiteral("address")).toString().isEmpty())
            return {400, "{\"err\":{\"details\":\"address is required\"}}"};
        const QJsonObject route = body.value(QStringLiteral("route")).toObject();
        const QJsonObject from = route.value(QStringLiteral("from")).toObject();
        const QJsonObject to = route.value(QStringLiteral("to")).toObject();
        return FakeSwapService::answer(
            201, {{QStringLiteral("id"), QStringLiteral("sx-%1").arg(++m_created)},
                  {QStringLiteral("status"), QStringLiteral("waiting")},
                  {QStringLiteral("created_at"), QStringLiteral("2026-03-01T12:00:00.000Z")},
                  {QStringLiteral("refund_address"), body.value(QStringLiteral("refund_address"))},
                  {QStringLiteral("deposit"),
                   QJsonObject{{QStringLiteral("symbol"), from.value(QStringLiteral("symbol"))},
                               {QStringLiteral("network"), from.value(QStringLiteral("network"))},
                               {QStringLiteral("address"), QStringLiteral("deposit-stealthex")},
                               {QStringLiteral("amount"), 2},
                               {QStringLiteral("extra_id"), QJsonValue()}}},
                  {QStringLiteral("withdrawal"),
                   QJsonObject{{QStringLiteral("symbol"), to.value(QStringLiteral("symbol"))},
                               {QStringLiteral("network"), to.value(QStringLiteral("network"))},
                               {QStringLiteral("address"), body.value(QStringLiteral("address"))},
                               {QStringLiteral("amount"), QStringLiteral("0.75")}}}});
    }
    const QString prefix = QStringLiteral("/v4/exchanges/");
    if (request.method == "GET" && path.startsWith(prefix)) {
        const QString id = QUrl::fromPercentEncoding(path.mid(prefix.size()).toUtf8());
        const auto found = exchanges.find(id);
        if (found == exchanges.end())
            return {404, "{\"err\":{\"details\":\"Exchange not found\"}}"};
        QJsonObject o = found->second;
        o.insert(QStringLiteral("id"), id);
        o.insert(QStringLiteral("status"), nextState(id));
        return FakeSwapService::answer(200, o);
    }
    return {404, "{\"err\":{\"details\":\"No such route\"}}"};
}

} // namespace qv::test
