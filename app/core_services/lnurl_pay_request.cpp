#include "core_services/lnurl.h"

#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace qv {

namespace {

// Whole millisatoshis; JSON numbers beyond 64 bits or with a fraction are not amounts.
std::optional<qint64> exactInteger(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}

bool isOnionHost(const QString& host) {
    QString name = host.toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name.endsWith(QLatin1String(".onion"));
}

} // namespace

void checkPayServiceUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const QString host = url.host();
    if (!url.isValid() || host.isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw InsecurePayServiceException(QStringLiteral("The pay service's address is not a web address"));
    if (isOnionHost(host)) {
        if (!torStarted())
            throw InsecurePayServiceException(
                QStringLiteral("The pay service %1 is an onion address, reached only through Tor: start Tor "
                               "to use it")
                    .arg(host));
        return;
    }
    if (scheme != QLatin1String("https"))
        throw InsecurePayServiceException(
            QStringLiteral("The pay service %1 is not reached over https, so its invoice could be changed on "
                           "the way: it is not used")
                .arg(host));
}

QCoro::Task<std::optional<Money>> LNURL::getPayRequestAmount(QString lnurl) {
    const QUrl url = decode(lnurl);
    checkPayServiceUrl(url);
    const HttpResponse response = co_await ProxyWrapper::instance().get(url, kMaxPayServiceAnswerBytes);
    if (response.statusCode != 200)
        co_return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject())
        co_return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue tag = object.value(QStringLiteral("tag"));
    if (!tag.isString() || tag.toString() != QLatin1String("payRequest"))
        co_return std::nullopt;
    const QJsonValue minValue = object.value(QStringLiteral("minSendable"));
    const QJsonValue maxValue = object.value(QStringLiteral("maxSendable"));
    const auto min =
        minValue.isUndefined() || minValue.isNull() ? std::optional<qint64>() : exactInteger(minValue);
    const auto max =
        maxValue.isUndefined() || maxValue.isNull() ? std::optional<qint64>() : exactInteger(maxValue);
    // A member of another type makes the answer unusable.
    if ((!min && !(minValue.isUndefined() || minValue.isNull())) ||
        (!max && !(maxValue.isUndefined() || maxValue.isNull())))
        co_return std::nullopt;
    if (min != max || !min)
        co_return std::nullopt;
    // Only a positive, whole number of satoshis is an amount to pay.
    if (*min <= 0 || *min % 1000 != 0)
        co_return std::nullopt;
    co_return lightningSats(BigInt(*min / 1000));
}

} // namespace qv
