#include "send/lightning_address/lightning_address_invoice.h"

#include "core_services/lnurl.h"
#include "core_services/proxy_wrapper.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace qv {

namespace {

std::optional<QJsonObject> objectOf(const HttpResponse& response) {
    if (response.statusCode != 200 || response.body.size() > kMaxPayServiceAnswerBytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

bool isInteger(const QJsonValue& value) {
    return value.isDouble() && value.toInteger(0) == value.toInteger(1);
}

// The callback of a pay service's first answer, which must carry all of its keys with their types.
std::optional<QUrl> callbackOf(const QJsonObject& answer) {
    if (!answer.value(QStringLiteral("callback")).isString() ||
        !isInteger(answer.value(QStringLiteral("maxSendable"))) ||
        !isInteger(answer.value(QStringLiteral("minSendable"))) ||
        !answer.value(QStringLiteral("tag")).isString() ||
        !answer.value(QStringLiteral("metadata")).isString())
        return std::nullopt;
    // An amount of 0 millisatoshi asks for an invoice without amount.
    QString text = answer.value(QStringLiteral("callback")).toString();
    QUrl probe(text, QUrl::StrictMode);
    text += (probe.hasQuery() ? QStringLiteral("&") : QStringLiteral("?")) + QStringLiteral("amount=0");
    QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

QString getURlOfLightningAddress(const QString& lightningAddress) {
    const QString domain = lightningAddress.section(QLatin1Char('@'), -1);
    const QString name = lightningAddress.section(QLatin1Char('@'), 0, 0);
    return QStringLiteral("https://") + domain + QStringLiteral("/.well-known/lnurlp/") +
           QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QCoro::Task<std::optional<QString>> getBolt11FromLightingAddress(QString lightningAddress) {
    try {
        const QUrl wellKnown(getURlOfLightningAddress(lightningAddress), QUrl::StrictMode);
        if (!wellKnown.isValid() || wellKnown.host().isEmpty())
            co_return std::nullopt;
        checkPayServiceUrl(wellKnown);
        const std::optional<QJsonObject> first =
            objectOf(co_await ProxyWrapper::instance().get(wellKnown, kMaxPayServiceAnswerBytes));
        const std::optional<QUrl> callback = first ? callbackOf(*first) : std::nullopt;
        if (!callback)
            co_return std::nullopt;
        checkPayServiceUrl(*callback);
        const std::optional<QJsonObject> second =
            objectOf(co_await ProxyWrapper::instance().get(*callback, kMaxPayServiceAnswerBytes));
        if (!second || !second->value(QStringLiteral("pr")).isString())
            co_return std::nullopt;
        const QString invoice = second->value(QStringLiteral("pr")).toString();
        (void)getAmountBolt11Msat(invoice); // FormatException for a text that is no invoice
        co_return invoice;
    } catch (const InsecurePayServiceException&) {
        throw;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

} // namespace qv
