#include "ramps/fake_ramp_signing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QUrlQuery>

namespace qv::test {

namespace {

FakeRampService::Answer objectAnswer(int status, const QJsonObject& object) {
    return FakeRampService::answer(status, object);
}

} // namespace

FakeRampService::Answer FakeRampSigning::answer(const FakeHttpRequest& request) {
    if (request.headers.value("x-api-key") != apiKey.toUtf8())
        return objectAnswer(401, {{"message", "Unauthorized"}});
    const QByteArray path = pathOf(request);

    // ---- Onramper ----
    if (path == "/api/onramper/v2")
        return onramper(request);

    // ---- MoonPay ----

    // ---- Robinhood ----

    return objectAnswer(404, {{"message", "No such route"}});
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

// ---- Robinhood ----

} // namespace qv::test
