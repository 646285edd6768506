#include "swap_providers/fake_letsexchange.h"

#include <QJsonDocument>

namespace qv::test {

FakeSwapService::Answer FakeLetsExchange::answer(const FakeHttpRequest& request) {
    if (request.headers.value("authorization") != apiKey.toUtf8())
        return {401, "Unauthorized"};
    if (forcedStatus)
        return {*forcedStatus, "forced failure"};
    const QString path = QString::fromUtf8(pathOf(request));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (request.method == "POST" &&
        (path == QLatin1String("/api/v1/info") || path == QLatin1String("/api/v1/info-revert")))
        return FakeSwapService::answer(200, info);
    if (request.method == "POST" && (path == QLatin1String("/api/v1/transaction") ||
                                     path == QLatin1String("/api/v1/transaction-revert"))) {
        if (body.value(QStringLiteral("withdrawal")).toString().isEmpty())
            return {422, "{\"error\":\"withdrawal is required\"}"};
        const bool reverted = path.endsWith(QLatin1String("revert"));
        return FakeSwapService::answer(
            200, {{QStringLiteral("transaction_id"), QStringLiteral("le-%1").arg(++m_created)},
                  {QStringLiteral("coin_from"), body.value(QStringLiteral("coin_from"))},
                  {QStringLiteral("coin_to"), body.value(QStringLiteral("coin_to"))},
                  {QStringLiteral("deposit"), QStringLiteral("deposit-letsexchange")},
                  {QStringLiteral("deposit_amount"),
                   reverted ? QStringLiteral("0.02") : body.value(QStringLiteral("deposit_amount"))},
                  {QStringLiteral("deposit_extra_id"), QJsonValue()},
                  {QStringLiteral("withdrawal"), body.value(QStringLiteral("withdrawal"))},
                  {QStringLiteral("withdrawal_amount"),
                   reverted ? body.value(QStringLiteral("withdrawal_amount")) : QStringLiteral("3")},
                  {QStringLiteral("return"), body.value(QStringLiteral("return"))},
                  {QStringLiteral("status"), QStringLiteral("wait")},
                  {QStringLiteral("created_at"), QStringLiteral("2026-03-01 12:00:00")},
                  {QStringLiteral("expired_at"), 1772370000}});
    }
    const QString prefix = QStringLiteral("/api/v1/transaction/");
    if (request.method == "GET" && path.startsWith(prefix)) {
        const QString id = QUrl::fromPercentEncoding(path.mid(prefix.size()).toUtf8());
        const auto found = transactions.find(id);
        if (found == transactions.end())
            return {404, "{\"error\":\"Transaction not found\"}"};
        QJsonObject o = found->second;
        o.insert(QStringLiteral("status"), nextState(id));
        return FakeSwapService::answer(200, o);
    }
    return {404, "{\"error\":\"No such route\"}"};
}

} // namespace qv::test
