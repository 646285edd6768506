#include "ramps/fake_moonpay.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace qv::test {

namespace {

double valueOf(const QJsonValue& value) {
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}

FakeRampService::Answer error(int status, const QString& message) {
    return FakeRampService::answer(status, QJsonObject{{QStringLiteral("message"), message}});
}

} // namespace

FakeRampService::Answer FakeMoonPay::answer(const FakeHttpRequest& request) {
    if (forced)
        return *forced;
    static const QRegularExpression route(QStringLiteral("^/v3/currencies/([^/]+)/(buy|sell)_quote$"));
    const QRegularExpressionMatch match = route.match(QString::fromUtf8(pathOf(request)));
    if (request.method != "GET" || !match.hasMatch())
        return error(404, QStringLiteral("Not found"));
    const QUrlQuery query = queryOf(request);
    if (query.queryItemValue(QStringLiteral("apiKey")) != apiKey)
        return error(401, QStringLiteral("Invalid API key"));
    const QString code = match.captured(1);
    const auto price = prices.find(code);
    if (price == prices.end())
        return error(404, QStringLiteral("Currency not found"));
    bool isNumber = false;
    const double amount = query.queryItemValue(QStringLiteral("baseCurrencyAmount")).toDouble(&isNumber);
    if (!isNumber || amount <= 0)
        return error(400, QStringLiteral("Invalid amount"));

    const bool buy = match.captured(2) == QLatin1String("buy");
    const double fees = valueOf(feeAmount) + valueOf(networkFeeAmount) + valueOf(extraFeeAmount);
    const QString base = query.queryItemValue(QStringLiteral("baseCurrencyCode"));
    const QString method = query.hasQueryItem(QStringLiteral("paymentMethod"))
                               ? query.queryItemValue(QStringLiteral("paymentMethod"))
                               : QStringLiteral("credit_debit_card");
    QJsonObject body{
        {QStringLiteral("baseCurrencyCode"), buy ? answeredBuyFiat.value_or(base) : base},
        {QStringLiteral("baseCurrencyAmount"), amount},
        {QStringLiteral("quoteCurrencyAmount"),
         buy ? (amount - fees) / price->second : amount * price->second - fees},
        {QStringLiteral("feeAmount"), feeAmount},
        {QStringLiteral("networkFeeAmount"), networkFeeAmount},
        {QStringLiteral("extraFeeAmount"), extraFeeAmount},
        {QStringLiteral("signature"), QStringLiteral("mp-quote-%1").arg(++m_quotes)},
        {QStringLiteral("baseCurrency"), QJsonObject{{QStringLiteral("code"), buy ? base : code},
                                                     {QStringLiteral("minAmount"), buy ? buyMin : sellMin},
                                                     {QStringLiteral("maxAmount"), buy ? buyMax : sellMax}}},
        {QStringLiteral("quoteCurrency"), QJsonObject{{QStringLiteral("code"), buy ? code : sellFiat}}},
    };
    body.insert(buy ? QStringLiteral("quoteCurrencyPrice") : QStringLiteral("baseCurrencyPrice"),
                price->second);
    const QString answeredMethod = answeredPaymentMethod.value_or(method);
    if (!answeredMethod.isEmpty())
        body.insert(QStringLiteral("paymentMethod"), answeredMethod);
    for (const QString& member : leaveOut)
        body.remove(member);
    return FakeRampService::answer(200, body);
}

} // namespace qv::test
