#include "ramps/fake_ramp_signing.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QUrl>

namespace qv::test {

namespace {

FakeRampService::Answer error(int status, const QString& message) {
    return FakeRampService::answer(status, QJsonObject{{QStringLiteral("message"), message}});
}

QJsonObject method(const QString& type, const QString& name, const QString& icon, bool active, double limit) {
    return QJsonObject{
        {QStringLiteral("type"), type},
        {QStringLiteral("displayName"), name},
        {QStringLiteral("iconUrl"), icon},
        {QStringLiteral("availability"), QJsonObject{{QStringLiteral("active"), active}}},
        {QStringLiteral("limits"), QJsonObject{{QStringLiteral("perTransaction"),
                                                QJsonObject{{QStringLiteral("limit"), limit},
                                                            {QStringLiteral("currencyCode"), "usd"}}}}},
    };
}

} // namespace

FakeRampService::Answer FakeRampSigning::answer(const FakeHttpRequest& request) {
    if (request.headers.value("x-api-key") != apiKey.toUtf8())
        return error(401, QStringLiteral("Unauthorized"));
    if (std::optional<Answer> moonPay = answerMoonPay(request))
        return *moonPay;
    return error(404, QStringLiteral("Not found"));
}

// ---- MoonPay ----

QString FakeRampSigning::moonPaySignature(const QString& query) {
    const QByteArray mac = QMessageAuthenticationCode::hash(
        query.toUtf8(), QByteArrayLiteral("fake-moonpay-secret"), QCryptographicHash::Sha256);
    return QString::fromUtf8(QUrl::toPercentEncoding(QString::fromLatin1(mac.toBase64())));
}

QJsonArray FakeRampSigning::sampleMoonPayPaymentMethods() {
    QJsonObject noIcon = method(QStringLiteral("venmo"), QStringLiteral("Venmo"), QString(), true, 2000);
    noIcon.remove(QStringLiteral("iconUrl"));
    return QJsonArray{
        method(QStringLiteral("credit_debit_card"), QStringLiteral("Card"),
               QStringLiteral("https://static.moonpay.test/card.svg"), true, 10000),
        method(QStringLiteral("apple_pay"), QStringLiteral("Apple Pay"),
               QStringLiteral("https://static.moonpay.test/apple.svg"), true, 5000),
        method(QStringLiteral("paypal"), QStringLiteral("PayPal"),
               QStringLiteral("https://static.moonpay.test/pp.svg"), false, 3000),
        noIcon,
    };
}

std::optional<FakeRampService::Answer> FakeRampSigning::answerMoonPay(const FakeHttpRequest& request) {
    const QByteArray path = pathOf(request);
    if (path == "/api/moonpay/payment-methods" && request.method == "GET") {
        if (moonPayForced)
            return moonPayForced;
        const QUrlQuery query = queryOf(request);
        for (const char* needed : {"currencyCode", "countryCode", "transactionType"})
            if (query.queryItemValue(QString::fromLatin1(needed)).isEmpty())
                return error(400, QStringLiteral("missing ") + QString::fromLatin1(needed));
        return FakeRampService::answer(
            200, QJsonObject{{QStringLiteral("payment-methods"), moonPayPaymentMethods}});
    }
    if (path == "/api/moonpay" && request.method == "POST") {
        if (moonPayForced)
            return moonPayForced;
        const QJsonValue query =
            QJsonDocument::fromJson(request.body).object().value(QStringLiteral("query"));
        if (!query.isString() || !query.toString().startsWith(QLatin1Char('?')))
            return error(400, QStringLiteral("query missing"));
        const QString text = query.toString();
        const QString page =
            text.contains(QStringLiteral("&refundWalletAddress=")) ? moonPaySellPage : moonPayBuyPage;
        const QString signedPage = moonPaySignedAnswer.value_or(
            page + QLatin1Char('/') + text + QStringLiteral("&signature=") + moonPaySignature(text));
        return FakeRampService::answer(200, QJsonObject{{QStringLiteral("query"), signedPage}});
    }
    return std::nullopt;
}

} // namespace qv::test
