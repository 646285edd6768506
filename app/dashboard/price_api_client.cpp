#include "dashboard/price_api_client.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrlQuery>

namespace qv {

namespace {

const QString kPath = QStringLiteral("/v3/rates");

QUrl build(const QString& scheme, const QString& host, const QUrlQuery& query) {
    QUrl uri(scheme + QStringLiteral("://") + host + kPath);
    uri.setQuery(query);
    return uri;
}

QJsonObject resultsOf(const QJsonObject& json) {
    const QJsonValue results = json.value(QStringLiteral("results"));
    if (!results.isObject())
        throw FormatException(QStringLiteral("price results are not an object"));
    return results.toObject();
}

} // namespace

QUrlQuery PriceRequest::query(const QDateTime& now) const {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("start"), QString::number(secondsSinceEpoch(start)));
    q.addQueryItem(QStringLiteral("end"), QString::number(secondsSinceEpoch(now)));
    q.addQueryItem(QStringLiteral("interval"), QString::number(interval.count()));
    q.addQueryItem(QStringLiteral("quote"), fiatCurrency->apiString());
    q.addQueryItem(QStringLiteral("base"), currency->apiString());
    return q;
}

QUrlQuery LatestPriceRequest::query() const {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("base"), currency->apiString());
    q.addQueryItem(QStringLiteral("quote"), fiatCurrency->apiString());
    return q;
}

PriceApiClient::PriceApiClient(Config config, Clock now)
    : m_config(std::move(config)), m_now(std::move(now)) {}

QUrl PriceApiClient::uri(const QUrlQuery& query) const {
    return build(QStringLiteral("https"), m_config().host, query);
}

QUrl PriceApiClient::onionUri(const QUrlQuery& query) const {
    return build(QStringLiteral("http"), m_config().onionHost, query);
}

namespace {

// A year of price points is far below this: a longer answer is refused unread.
constexpr qint64 kMaxPriceAnswerBytes = 4 * 1024 * 1024;

} // namespace

QCoro::Task<std::optional<QJsonObject>> PriceApiClient::getJson(QUrl uri, std::optional<QUrl> onion) {
    if (uri.host().isEmpty() || (onion && onion->host().isEmpty())) {
        printV(QStringLiteral("price service host is not configured"));
        co_return std::nullopt;
    }
    const HttpHeaders headers{{QStringLiteral("x-api-key"), m_config().apiKey}};
    const HttpResponse response =
        co_await ProxyWrapper::instance().get(uri, kMaxPriceAnswerBytes, headers, onion);
    const QUrl asked = onion.value_or(uri);
    if (response.statusCode < 200 || response.statusCode > 299) {
        printV(QStringLiteral("server returned code: ") + QString::number(response.statusCode) +
               QStringLiteral("\nuri: ") + asked.toString() + QStringLiteral("\nresp body: ") +
               response.text());
        co_return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError || !(document.isObject() || document.isNull())) {
        const QString reason =
            error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object");
        printV(QStringLiteral("failed to decode response for ") + asked.host() + QStringLiteral("/") +
               asked.path() + QStringLiteral(": ") + reason);
        co_return std::nullopt;
    }
    co_return document.object();
}

QCoro::Task<QList<PriceData>> PriceApiClient::getPrices(PriceRequest request, bool torOnly) {
    const QUrlQuery query = request.query(m_now());
    const QUrl https = uri(query);
    printV(https.toString());
    std::optional<QUrl> onion;
    if (torOnly)
        onion = onionUri(query);
    const auto json = co_await getJson(https, onion);
    if (!json)
        co_return {};
    if (!json->contains(QStringLiteral("results"))) {
        printV(QString::fromUtf8(QJsonDocument(*json).toJson(QJsonDocument::Compact)));
        co_return {};
    }
    printV(QString::fromUtf8(QJsonDocument(*json).toJson(QJsonDocument::Compact)));
    const QJsonObject results = resultsOf(*json);
    QList<PriceData> points;
    points.reserve(results.size());
    for (auto it = results.begin(); it != results.end(); ++it) {
        bool ok = false;
        const qint64 seconds = it.key().toLongLong(&ok);
        if (!ok)
            throw FormatException(QStringLiteral("price time is not an integer: ") + it.key());
        if (!it.value().isDouble())
            throw FormatException(QStringLiteral("price is not a number at ") + it.key());
        const QString text = fixedPriceText(it.value().toDouble());
        points.push_back({fromSecondsSinceEpoch(seconds), request.fiatCurrency,
                          Money::parse(text, request.currency, false, false)});
    }
    co_return points;
}

QCoro::Task<std::optional<LatestPrice>> PriceApiClient::getLatestPrice(LatestPriceRequest request,
                                                                       bool torOnly) {
    const QUrlQuery query = request.query();
    std::optional<QUrl> onion;
    if (torOnly)
        onion = onionUri(query);
    const QUrl https = uri(query);
    const auto json = co_await getJson(https, onion);
    if (!json || !json->contains(QStringLiteral("results")))
        co_return std::nullopt;
    const QJsonObject results = resultsOf(*json);
    if (results.isEmpty())
        co_return std::nullopt;
    const QJsonValue first = results.begin().value();
    if (!first.isDouble())
        throw FormatException(QStringLiteral("price is not a number"));
    co_return LatestPrice{m_now(), request.currency, fixedPriceText(first.toDouble())};
}

} // namespace qv
