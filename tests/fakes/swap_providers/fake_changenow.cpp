#include "swap_providers/fake_changenow.h"

#include <QJsonDocument>

namespace qv::test {

namespace {

QJsonObject error(const QString& error, const QString& message) {
    return {{QStringLiteral("error"), error}, {QStringLiteral("message"), message}};
}

} // namespace

QString FakeChangeNow::latestRateId() const {
    return m_quoted == 0 ? QString() : QStringLiteral("rate-%1").arg(m_quoted);
}

FakeSwapService::Answer FakeChangeNow::answer(const FakeHttpRequest& request) {
    if (request.headers.value("x-changenow-api-key") != apiKey.toUtf8())
        return FakeSwapService::answer(401, error(QStringLiteral("unauthorized"), QStringLiteral("Bad key")));
    if (forcedStatus)
        return {*forcedStatus, "forced failure"};
    const QByteArray path = pathOf(request);
    const QUrlQuery query = queryOf(request);
    if (request.method == "GET" && path == "/v2/exchange/range")
        return FakeSwapService::answer(200, range);
    if (request.method == "GET" && path == "/v2/exchange/estimated-amount") {
        ++m_quoted;
        if (estimate)
            return {200, *estimate};
        const bool reverse = query.hasQueryItem(QStringLiteral("toAmount"));
        const double given =
            query.queryItemValue(reverse ? QStringLiteral("toAmount") : QStringLiteral("fromAmount"))
                .toDouble();
        return FakeSwapService::answer(200, {{QStringLiteral("fromAmount"), reverse ? given / rate : given},
                                             {QStringLiteral("toAmount"), reverse ? given : given * rate},
                                             {QStringLiteral("rateId"), latestRateId()}});
    }
    if (request.method == "POST" && path == "/v2/exchange") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        if (body.value(QStringLiteral("address")).toString().isEmpty())
            return FakeSwapService::answer(
                400, error(QStringLiteral("not_valid_address"), QStringLiteral("Address is required")));
        const bool fixed = body.value(QStringLiteral("flow")).toString() == QLatin1String("fixed-rate");
        if (fixed && (latestRateId().isEmpty() || body.value(QStringLiteral("rateId")) != latestRateId()))
            return FakeSwapService::answer(400, error(QStringLiteral("rate_id_not_found_or_expired"),
                                                      QStringLiteral("Rate id expired")));
        if (depositAddress.isEmpty())
            return FakeSwapService::answer(
                503, error(QStringLiteral("no_deposit_address"), QStringLiteral("No deposit address set")));
        QJsonObject created{{QStringLiteral("id"), QStringLiteral("cn-%1").arg(++m_created)},
                            {QStringLiteral("payinAddress"), depositAddress},
                            {QStringLiteral("payoutAddress"), body.value(QStringLiteral("address"))},
                            {QStringLiteral("refundAddress"), body.value(QStringLiteral("refundAddress"))},
                            {QStringLiteral("payinExtraId"), QJsonValue()}};
        // A fixed-rate answer names only the amount to receive.
        if (fixed) {
            created.insert(QStringLiteral("toAmount"),
                           body.value(QStringLiteral("toAmount")).toString().toDouble());
        } else {
            const double from = body.value(QStringLiteral("fromAmount")).toString().toDouble();
            created.insert(QStringLiteral("fromAmount"), from);
            created.insert(QStringLiteral("toAmount"), from * rate);
        }
        return FakeSwapService::answer(200, created);
    }
    if (request.method == "GET" && path == "/v2/exchange/by-id") {
        const QString id = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
        if (id.isEmpty())
            return FakeSwapService::answer(
                400, error(QStringLiteral("bad_request"), QStringLiteral("Invalid id")));
        const auto found = exchanges.find(id);
        if (found == exchanges.end())
            return FakeSwapService::answer(404,
                                           error(QStringLiteral("not_found"), QStringLiteral("Not found")));
        QJsonObject o = found->second;
        o.insert(QStringLiteral("status"), nextState(id));
        return FakeSwapService::answer(200, o);
    }
    return FakeSwapService::answer(404, error(QStringLiteral("not_found"), QStringLiteral("No such route")));
}

} // namespace qv::test
