#include "swap_providers/fake_trocador.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qv::test {

namespace {

FakeSwapService::Answer refusal(int status, const QString& error, const QString& message) {
    return FakeSwapService::answer(status,
                                   {{QStringLiteral("error"), error}, {QStringLiteral("message"), message}});
}

} // namespace

FakeSwapService::Answer FakeTrocador::answer(const FakeHttpRequest& request) {
    QString path = QString::fromUtf8(pathOf(request));
    if (!base.isEmpty() && path.startsWith(base + QLatin1Char('/')))
        path = path.mid(base.size());
    const QUrlQuery query = queryOf(request);
    const auto param = [&](const char* key) {
        return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    const bool keyed = path == QLatin1String("/exchanges")
                           ? param("api_key") == apiKey
                           : request.headers.value("api-key") == apiKey.toUtf8();
    if (request.method != "GET")
        return refusal(405, QStringLiteral("Method not allowed"), QString());
    if (!keyed)
        return refusal(401, QStringLiteral("Unauthorized"), QStringLiteral("Invalid API key"));
    if (forcedStatus)
        return refusal(*forcedStatus, QStringLiteral("Forced"), QStringLiteral("forced failure"));

    if (path == QLatin1String("/exchanges"))
        return {200, exchanges};
    if (path == QLatin1String("/coin"))
        return {200, coin};
    if (path == QLatin1String("/new_rate")) {
        const bool fixed = param("payment") == QLatin1String("True");
        const double asked = param(fixed ? "amount_to" : "amount_from").toDouble();
        QJsonArray quotes;
        for (const QString& provider : quoteProviders)
            quotes.append(QJsonObject{{QStringLiteral("provider"), provider},
                                      {QStringLiteral("kycrating"), QStringLiteral("A")}});
        return FakeSwapService::answer(
            200, {{QStringLiteral("trade_id"), rateTradeId},
                  {QStringLiteral("amount_from"), fixed ? asked / rate : asked},
                  {QStringLiteral("amount_to"), fixed ? asked : asked * rate},
                  {QStringLiteral("quotes"), QJsonObject{{QStringLiteral("quotes"), quotes}}}});
    }
    if (path == QLatin1String("/new_trade")) {
        if (param("address").isEmpty())
            return refusal(400, QStringLiteral("Missing address"), QStringLiteral("address is required"));
        if (!quoteProviders.contains(param("provider")))
            return refusal(400, QStringLiteral("Invalid provider"),
                           param("provider") + QStringLiteral(" gave no quote"));
        const bool fixed = param("payment") == QLatin1String("True");
        const QString id = QStringLiteral("tr-%1").arg(++m_created);
        const QString amountFrom =
            fixed ? QString::number(param("amount_to").toDouble() / rate) : param("amount_from");
        const QString amountTo =
            fixed ? param("amount_to") : QString::number(param("amount_from").toDouble() * rate);
        QJsonObject trade{{QStringLiteral("trade_id"), id},
                          {QStringLiteral("date"), QStringLiteral("2026-03-01T12:00:00Z")},
                          {QStringLiteral("ticker_from"), param("ticker_from")},
                          {QStringLiteral("ticker_to"), param("ticker_to")},
                          {QStringLiteral("network_from"), param("network_from")},
                          {QStringLiteral("network_to"), param("network_to")},
                          {QStringLiteral("amount_from"), amountFrom.toDouble()},
                          {QStringLiteral("amount_to"), amountTo.toDouble()},
                          {QStringLiteral("provider"), param("provider")},
                          {QStringLiteral("id_provider"), QStringLiteral("p-") + id},
                          {QStringLiteral("address_provider"), depositAddress},
                          {QStringLiteral("address_provider_memo"), QString()},
                          {QStringLiteral("address_user"), param("address")},
                          {QStringLiteral("refund_address"), param("refund")},
                          {QStringLiteral("password"), QStringLiteral("pw-") + id},
                          {QStringLiteral("status"), QStringLiteral("new")}};
        trades[id] = trade;
        return FakeSwapService::answer(200, trade);
    }
    if (path == QLatin1String("/trade")) {
        const QString id = param("id");
        const auto found = trades.find(id);
        if (found == trades.end())
            return refusal(404, QStringLiteral("Not found"), QStringLiteral("No such trade"));
        QJsonObject trade = found->second;
        trade.insert(QStringLiteral("trade_id"), id);
        const QString state = nextState(id);
        if (!state.isEmpty())
            trade.insert(QStringLiteral("status"), state);
        return {200, QJsonDocument(QJsonArray{trade}).toJson(QJsonDocument::Compact)};
    }
    return refusal(404, QStringLiteral("Not found"), QStringLiteral("No such route"));
}

} // namespace qv::test
