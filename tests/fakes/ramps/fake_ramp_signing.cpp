#include "ramps/fake_ramp_signing.h"

#include "ramps/signature_oracle.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace qv::test {

namespace {

FakeRampService::Answer objectAnswer(int status, const QJsonObject& object) {
    return FakeRampService::answer(status, object);
}

FakeRampService::Answer error(int status, const QString& message) {
    return objectAnswer(status, QJsonObject{{QStringLiteral("message"), message}});
}

} // namespace

FakeRampService::Answer FakeRampSigning::answer(const FakeHttpRequest& request) {
    if (request.headers.value("x-api-key") != apiKey.toUtf8())
        return error(401, QStringLiteral("Unauthorized"));
    const QByteArray path = pathOf(request);

    // ---- Onramper ----
    if (path == "/api/onramper/v2")
        return onramper(request);

    // ---- MoonPay ----
    if (std::optional<Answer> moonPay = answerMoonPay(request))
        return *moonPay;

    return error(404, QStringLiteral("No such route"));
}

void FakeRampSigning::answerLater(const FakeHttpRequest& request, std::function<void(Answer)> done) {
    // ---- Robinhood ----
    if (pathOf(request) == "/api/robinhood" && request.headers.value("x-api-key") == apiKey.toUtf8()) {
        robinhood(request, std::move(done));
        return;
    }
    done(answer(request));
}

// ---- Onramper ----

QString FakeRampSigning::onramperSignature(const QByteArray& secret, const QString& signedContent) {
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(signedContent.toUtf8(), secret, QCryptographicHash::Sha256).toHex());
}

FakeRampService::Answer FakeRampSigning::onramper(const FakeHttpRequest& request) {
    if (request.method != "POST" || request.headers.value("content-type") != "application/json")
        return objectAnswer(400, {{"message", "Expected a JSON POST"}});
    if (onramperStatus)
        return {*onramperStatus, "signing backend down"};
    const QJsonObject fields = QJsonDocument::fromJson(request.body).object().value("fields").toObject();
    if (fields.isEmpty() || !fields.value("apiKey").isString() || !fields.value("networkWallets").isString())
        return objectAnswer(400, {{"message", "fields must hold apiKey and networkWallets"}});
    // The client sends the fields in this order; the content is signed as the hosted page reads it.
    const QString networkWallets = fields.value("networkWallets").toString();
    const QString content = QStringLiteral("apiKey=") + fields.value("apiKey").toString() +
                            QStringLiteral("&networkWallets=") + networkWallets;
    const QByteArray quoted = QJsonDocument(QJsonArray{onramperNetworkWallets.value_or(networkWallets)})
                                  .toJson(QJsonDocument::Compact);
    return {200, R"({"signature":{"signature":")" + onramperSignature(onramperSecret, content).toUtf8() +
                     R"(","networkWallets":)" + quoted.mid(1, quoted.size() - 2) +
                     R"(,"keyVersion":"1"},"endUserIpHash":")" + endUserIpHash.toUtf8() + R"("})"};
}

// ---- MoonPay ----

namespace {

QJsonObject moonPayMethod(const QString& type, const QString& name, const QString& icon, bool active, double limit) {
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

QString FakeRampSigning::moonPaySignature(const QString& query) {
    const QByteArray mac = QMessageAuthenticationCode::hash(
        query.toUtf8(), QByteArrayLiteral("fake-moonpay-secret"), QCryptographicHash::Sha256);
    return QString::fromUtf8(QUrl::toPercentEncoding(QString::fromLatin1(mac.toBase64())));
}

QJsonArray FakeRampSigning::sampleMoonPayPaymentMethods() {
    QJsonObject noIcon = moonPayMethod(QStringLiteral("venmo"), QStringLiteral("Venmo"), QString(), true, 2000);
    noIcon.remove(QStringLiteral("iconUrl"));
    return QJsonArray{
        moonPayMethod(QStringLiteral("credit_debit_card"), QStringLiteral("Card"),
                      QStringLiteral("https://static.moonpay.test/card.svg"), true, 10000),
        moonPayMethod(QStringLiteral("apple_pay"), QStringLiteral("Apple Pay"),
                      QStringLiteral("https://static.moonpay.test/apple.svg"), true, 5000),
        moonPayMethod(QStringLiteral("paypal"), QStringLiteral("PayPal"),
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
        return FakeRampService::answer(200, QJsonObject{{QStringLiteral("payment-methods"), moonPayPaymentMethods}});
    }
    if (path == "/api/moonpay" && request.method == "POST") {
        if (moonPayForced)
            return moonPayForced;
        const QJsonValue query = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("query"));
        if (!query.isString() || !query.toString().startsWith(QLatin1Char('?')))
            return error(400, QStringLiteral("query missing"));
        const QString text = query.toString();
        const QString page = text.contains(QStringLiteral("&refundWalletAddress=")) ? moonPaySellPage : moonPayBuyPage;
        const QString signedPage = moonPaySignedAnswer.value_or(page + QLatin1Char('/') + text +
                                                                QStringLiteral("&signature=") + moonPaySignature(text));
        return FakeRampService::answer(200, QJsonObject{{QStringLiteral("query"), signedPage}});
    }
    return std::nullopt;
}

// ---- Robinhood ----

void FakeRampSigning::robinhood(const FakeHttpRequest& request, std::function<void(Answer)> done) {
    if (robinhoodAnswer) {
        done(*robinhoodAnswer);
        return;
    }
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QJsonValue validUntil = body.value("valid_until");
    const QString wallet = body.value("wallet").toString();
    if (request.method != "POST" || request.headers.value("content-type") != "application/json" ||
        !validUntil.isDouble() || std::floor(validUntil.toDouble()) != validUntil.toDouble() || wallet.isEmpty() ||
        !body.value("signature").isString()) {
        done(error(400, QStringLiteral("valid_until, wallet and signature are required")));
        return;
    }
    SignatureCheck check;
    check.family = wallet.startsWith("0x") ? SignedMessageFamily::evm : SignedMessageFamily::bitcoin;
    check.message = robinhoodApplicationId + QLatin1Char(':') + QString::number(qint64(validUntil.toDouble()));
    check.signature = body.value("signature").toString();
    check.address = wallet;
    checkSignature(check, this, [this, done](const QString& verdict) {
        robinhoodVerdicts << verdict;
        if (verdict != QLatin1String("ok")) {
            done(error(401, QStringLiteral("signature must match the wallet")));
            return;
        }
        done(FakeRampService::answer(200, QJsonObject{{"connectId", QStringLiteral("connect-%1").arg(++robinhoodConnects)}}));
    });
}

} // namespace qv::test
