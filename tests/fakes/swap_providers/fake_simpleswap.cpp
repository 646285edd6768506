#include "swap_providers/fake_simpleswap.h"

#include <QJsonDocument>

namespace qv::test {

FakeSwapService::Answer FakeSimpleSwap::answer(const FakeHttpRequest& request) {
    const auto message = [](const QString& text) { return QJsonObject{{QStringLiteral("message"), text}}; };
    const QUrlQuery query = queryOf(request);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    if (items.isEmpty() || items.first().first != QLatin1String("api_key") || items.first().second != apiKey)
        return FakeSwapService::answer(401, message(QStringLiteral("Invalid api key")));
    if (forcedStatus)
        return FakeSwapService::answer(*forcedStatus, message(QStringLiteral("forced failure")));
    const QString path = QString::fromUtf8(pathOf(request));
    const QString from = query.queryItemValue(QStringLiteral("currency_from"));
    const QString to = query.queryItemValue(QStringLiteral("currency_to"));
    if (request.method == "GET" && path == QLatin1String("/v1/get_estimated")) {
        if (items.size() == 1)
            return {200, "\"0\""};
        const auto found = estimates.find(from + QLatin1Char('/') + to);
        if (found == estimates.end())
            return FakeSwapService::answer(422, message(QStringLiteral("Pair is not available")));
        return {200, found->second ? "\"" + found->second->toUtf8() + "\"" : QByteArray("null")};
    }
    if (request.method == "GET" && path == QLatin1String("/v1/get_ranges"))
        return FakeSwapService::answer(200, ranges);
    if (request.method == "POST" && path == QLatin1String("/v1/create_exchange")) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        if (body.value(QStringLiteral("address_to")).toString().isEmpty())
            return FakeSwapService::answer(400, message(QStringLiteral("Invalid address")));
        return FakeSwapService::answer(
            200, {{QStringLiteral("id"), QStringLiteral("sw-%1").arg(++m_created)},
                  {QStringLiteral("address_from"), QStringLiteral("deposit-simpleswap")},
                  {QStringLiteral("address_to"), body.value(QStringLiteral("address_to"))},
                  {QStringLiteral("user_refund_address"), body.value(QStringLiteral("user_refund_address"))},
                  {QStringLiteral("extra_id_from"), QJsonValue()},
                  {QStringLiteral("amount_to"), QStringLiteral("0.95")}});
    }
    if (request.method == "GET" && path == QLatin1String("/v1/get_exchange")) {
        const QString id = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
        const auto found = exchanges.find(id);
        if (found == exchanges.end())
            return FakeSwapService::answer(404, message(QStringLiteral("Exchange not found")));
        QJsonObject o = found->second;
        o.insert(QStringLiteral("status"), nextState(id));
        return FakeSwapService::answer(200, o);
    }
    return FakeSwapService::answer(404, message(QStringLiteral("No such route")));
}

} // namespace qv::test
