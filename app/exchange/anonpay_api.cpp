#include "exchange/anonpay_api.h"

#include "core_services/proxy_wrapper.h"
#include "exchange/exchange_endpoints.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace qv {

namespace {

enum class Expect { text, number };

// Required fields must be there with their type; optional ones may be absent or null.
void check(const QJsonObject& body, const char* key, Expect type, bool required) {
    const QJsonValue value = body.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        if (required)
            throw AnonpayResponseException(
                QStringLiteral("The anonymous-payment status lacks \"%1\"").arg(QLatin1String(key)));
        return;
    }
    const bool ok = type == Expect::text ? value.isString() : value.isDouble();
    if (!ok)
        throw AnonpayResponseException(
            QStringLiteral("The anonymous-payment status has \"%1\" of the wrong type")
                .arg(QLatin1String(key)));
}

} // namespace

namespace {

// A payment's status is a small object: a longer answer is refused unread.
constexpr qint64 kMaxStatusAnswerBytes = 64 * 1024;

} // namespace

QString AnonPayApi::defaultHost() {
    return ExchangeEndpoints::current().anonPayHost;
}

QCoro::Task<AnonpayStatusResponse> AnonPayApi::paymentStatus(QString invoiceId) const {
    QUrl url = m_host();
    // The id is one path segment: whatever it holds cannot reach another path or the query.
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/anonpay/status/") +
                    QString::fromLatin1(QUrl::toPercentEncoding(invoiceId)),
                QUrl::TolerantMode);
    const HttpResponse response = co_await ProxyWrapper::instance().get(url, kMaxStatusAnswerBytes, {}, url);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw AnonpayResponseException(
            QStringLiteral("The anonymous-payment service answered %1 without a JSON object")
                .arg(response.statusCode));
    const QJsonObject body = document.object();
    check(body, "Status", Expect::text, true);
    check(body, "Fiat_Amount", Expect::number, false);
    check(body, "Fiat_Equiv", Expect::text, false);
    check(body, "AmountTo", Expect::number, false);
    check(body, "CoinTo", Expect::text, true);
    check(body, "Address", Expect::text, true);
    co_return AnonpayStatusResponse{body.value(QStringLiteral("Status")).toString()};
}

} // namespace qv
