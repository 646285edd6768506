#include "send/address_resolver/dns_over_https.h"

#include "send/address_resolver/lookup_support.h"

#include "core/qova_exception.h"
#include "core_services/proxy_wrapper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace qv {

namespace {
constexpr int kTxtType = 16;

HttpHeaders dnsJson() {
    HttpHeaders h;
    h.insert(QStringLiteral("Accept"), QStringLiteral("application/dns-json"));
    return h;
}
} // namespace

QCoro::Task<std::optional<DnsTxtAnswer>> DnsOverHttps::lookupTxt(QString name) const {
    QUrl url(m_resolver);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("name"), name);
    query.addQueryItem(QStringLiteral("type"), QString::number(kTxtType));
    query.addQueryItem(QStringLiteral("dnssec"), QStringLiteral("true"));
    url.setQuery(query);
    const HttpResponse response =
        co_await ProxyWrapper::instance().get(url, lookup::kMaxAnswerBytes, dnsJson());
    if (response.statusCode != 200)
        throw ServerResponseException(QStringLiteral("DNS-over-HTTPS status ") +
                                      QString::number(response.statusCode));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw FormatException(QStringLiteral("DNS-over-HTTPS answer is no JSON object"));
    const QJsonObject object = document.object();
    if (!object.value(QStringLiteral("Answer")).isArray())
        co_return std::nullopt;
    DnsTxtAnswer answer;
    answer.authenticated = object.value(QStringLiteral("AD")).toBool(false);
    for (const QJsonValue& record : object.value(QStringLiteral("Answer")).toArray()) {
        const QJsonObject entry = record.toObject();
        // A CNAME on the way is part of the answer, not a record of the name.
        if (entry.contains(QStringLiteral("type")) && entry.value(QStringLiteral("type")).toInt() != kTxtType)
            continue;
        answer.records.push_back(entry.value(QStringLiteral("data")).toString().remove(QLatin1Char('"')));
    }
    co_return answer;
}

} // namespace qv
