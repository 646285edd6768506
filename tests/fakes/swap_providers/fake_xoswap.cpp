#include "swap_providers/fake_xoswap.h"

#include <QJsonDocument>

namespace qv::test {

namespace {

QJsonObject error(const QString& code, const QString& message) {
    return {{QStringLiteral("error"), code}, {QStringLiteral("message"), message}};
}

QJsonObject amount(const QJsonValue& value) {
    return {{QStringLiteral("value"), value}};
}

} // namespace

FakeSwapService::Answer FakeXOSwap::answer(const FakeHttpRequest& request) {
    if (request.headers.value("app-name") != "qova-labs")
        return FakeSwapService::answer(403,
                                       error(QStringLiteral("Forbidden"), QStringLiteral("Unknown app")));
    if (forcedStatus)
        return FakeSwapService::answer(*forcedStatus,
                                       error(QStringLiteral("Forced"), QStringLiteral("failure")));
    const QString path = QUrl::fromPercentEncoding(pathOf(request));
    if (request.method == "GET" && path == QLatin1String("/v3/assets")) {
        const auto found = assets.find(queryOf(request).queryItemValue(QStringLiteral("networks")));
        return {200, QJsonDocument(found == assets.end() ? QJsonArray() : found->second).toJson()};
    }
    const QString pairs = QStringLiteral("/v3/pairs/");
    if (request.method == "GET" && path.startsWith(pairs) && path.endsWith(QLatin1String("/rates"))) {
        const QString pair = path.mid(pairs.size(), path.size() - pairs.size() - 6);
        const auto found = rates.find(pair);
        if (found == rates.end())
            return FakeSwapService::answer(404,
                                           error(QStringLiteral("NotFound"), QStringLiteral("No such pair")));
        return {200, QJsonDocument(found->second).toJson()};
    }
    if (request.method == "POST" && path == QLatin1String("/v3/orders")) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        if (body.value(QStringLiteral("toAddress")).toString().isEmpty())
            return FakeSwapService::answer(
                400, error(QStringLiteral("InvalidAddress"), QStringLiteral("toAddress is required")));
        const QString id = QStringLiteral("xo-%1").arg(++m_created);
        QJsonObject order{
            {QStringLiteral("pairId"), body.value(QStringLiteral("pairId"))},
            {QStringLiteral("amount"),
             amount(depositAmount ? QJsonValue(*depositAmount) : body.value(QStringLiteral("fromAmount")))},
            {QStringLiteral("toAmount"), amount(body.value(QStringLiteral("toAmount")))},
            {QStringLiteral("payInAddress"), depositAddress},
            {QStringLiteral("payInAddressTag"), depositTag ? QJsonValue(*depositTag) : QJsonValue()},
            {QStringLiteral("toAddress"), body.value(QStringLiteral("toAddress"))},
            {QStringLiteral("fromAddress"), body.value(QStringLiteral("fromAddress"))},
            {QStringLiteral("createdAt"), QStringLiteral("2026-03-01T12:00:00.000Z")}};
        orders[id] = order;
        order.insert(QStringLiteral("id"), id);
        order.insert(QStringLiteral("status"), QStringLiteral("pending"));
        return FakeSwapService::answer(201, order);
    }
    const QString prefix = QStringLiteral("/v3/orders/");
    if (request.method == "GET" && path.startsWith(prefix)) {
        const QString id = path.mid(prefix.size());
        const auto found = orders.find(id);
        if (found == orders.end())
            return FakeSwapService::answer(
                404, error(QStringLiteral("NotFound"), QStringLiteral("No such order")));
        QJsonObject o = found->second;
        o.insert(QStringLiteral("id"), id);
        const QString state = nextState(id);
        o.insert(QStringLiteral("status"), state.isEmpty() ? QStringLiteral("pending") : state);
        return FakeSwapService::answer(200, o);
    }
    return FakeSwapService::answer(404, error(QStringLiteral("NotFound"), QStringLiteral("No such route")));
}

} // namespace qv::test
