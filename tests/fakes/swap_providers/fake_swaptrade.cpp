#include "swap_providers/fake_swaptrade.h"

#include <QJsonDocument>

namespace qv::test {

namespace {

FakeSwapService::Answer refused(int status, const QString& message, const QString& param = {}) {
    if (param.isEmpty())
        return FakeSwapService::answer(
            status, {{QStringLiteral("success"), false}, {QStringLiteral("message"), message}});
    return FakeSwapService::answer(
        status, {{QStringLiteral("success"), false},
                 {QStringLiteral("errors"), QJsonArray{QJsonObject{{QStringLiteral("msg"), message},
                                                                   {QStringLiteral("param"), param}}}}});
}

FakeSwapService::Answer data(const QJsonValue& value) {
    return FakeSwapService::answer(200, {{QStringLiteral("success"), true}, {QStringLiteral("data"), value}});
}

} // namespace

bool FakeSwapTrade::isListed(const QString& coin) const {
    for (const QJsonValue& c : coins)
        if (c.toObject().value(QStringLiteral("id")).toString().toUpper() == coin)
            return true;
    return false;
}

FakeSwapService::Answer FakeSwapTrade::answer(const FakeHttpRequest& request) {
    if (forcedStatus)
        return {*forcedStatus, "forced failure"};
    const QByteArray path = pathOf(request);
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (request.method == "GET" && path == "/api/swap/get-coins") {
        if (coinsRefusal)
            return refused(503, *coinsRefusal);
        return data(coins);
    }
    if (request.method != "POST" || request.headers.value("content-type") != "application/json")
        return refused(404, QStringLiteral("Not found"));
    if (path == "/api/swap/get-rate") {
        const QString send = body.value(QStringLiteral("coin_send")).toString();
        const QString receive = body.value(QStringLiteral("coin_receive")).toString();
        if (!isListed(send) || !isListed(receive))
            return refused(400, QStringLiteral("Pair not available"), QStringLiteral("coin_send"));
        const double amount = body.value(QStringLiteral("amount")).toString().toDouble();
        return data(QJsonObject{{QStringLiteral("price"), price ? *price : QJsonValue(amount * rate)}});
    }
    if (path == "/api/swap/create-order") {
        if (body.value(QStringLiteral("recipient")).toString().isEmpty())
            return refused(422, QStringLiteral("recipient is required"), QStringLiteral("recipient"));
        if (depositAddress.isEmpty())
            return refused(503, QStringLiteral("No deposit address set"));
        const double amount = body.value(QStringLiteral("amount_send")).toString().toDouble();
        return data(QJsonObject{{QStringLiteral("order_id"), QStringLiteral("st-%1").arg(++m_created)},
                                {QStringLiteral("server_address"), depositAddress},
                                {QStringLiteral("amount_receive"), QString::number(amount * rate)}});
    }
    if (path == "/api/swap/order") {
        const QString id = body.value(QStringLiteral("order_id")).toString();
        const auto found = orders.find(id);
        if (found == orders.end())
            return refused(404, QStringLiteral("Order not found"));
        QJsonObject o = found->second;
        o.insert(QStringLiteral("order_id"), id);
        o.insert(QStringLiteral("status"), nextState(id));
        return data(o);
    }
    return refused(404, QStringLiteral("Not found"));
}

} // namespace qv::test
