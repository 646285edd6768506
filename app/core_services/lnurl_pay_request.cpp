#include "core_services/lnurl.h"

#include "core_services/proxy_wrapper.h"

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

} // namespace

QCoro::Task<std::optional<Money>> LNURL::getPayRequestAmount(QString lnurl) {
    const QUrl url = decode(lnurl);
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
