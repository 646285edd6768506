#pragma once
// What every swap service's client does alike: the answer limit of its requests, requests whose JSON
// bodies keep their member order, and the currency, network and amount texts that the services
// expect. The typed reads of answers are in provider_answer_reading.h.

#include "core/crypto_currency.h"
#include "core_services/http_request_client.h"
#include "exchange/provider_answer_reading.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <QVariantMap>

#include <chrono>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

// No swap service's answer is larger; a larger one is aborted where it crosses this.
inline constexpr qint64 kProviderAnswerLimit = 1024 * 1024;

// Members in the order the service is to receive them.
using OrderedJson = std::vector<std::pair<QString, QJsonValue>>;
// Compact JSON with the members in their given order.
QByteArray orderedJsonText(const OrderedJson& members);
// The same members as a map, for log entries.
QVariantMap orderedJsonMap(const OrderedJson& members);
// Members whose values are JSON texts already (nested objects that keep their own order).
QByteArray orderedJsonRaw(const std::vector<std::pair<QString, QByteArray>>& members);

// Requests of one client through the proxy wrapper. Texts in `secrets` (keys, tokens) never leave in an
// error text: a transport error naming one is passed on with it replaced.
class ProviderHttp {
public:
    explicit ProviderHttp(QStringList secrets = {},
                          std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));
    // `onionUrl`, when given, is asked instead of `url` exactly while traffic goes through Tor.
    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {},
                                  std::optional<QUrl> onionUrl = std::nullopt) const;
    QCoro::Task<HttpResponse> post(QUrl url, QByteArray body, HttpHeaders headers) const;
    // The text with every secret replaced by "***".
    QString redact(QString text) const;

private:
    QStringList m_secrets;
    std::chrono::milliseconds m_timeout;
};

// A service URL: the host setting (which may carry a path of its own) with the path appended, and the
// query in the given order.
QUrl serviceUrl(const QString& host, const QString& path,
                const QList<std::pair<QString, QString>>& query = {});
// One path segment of outside text (a trade id): it cannot reach another path or the query.
QString pathSegment(const QString& text);

// A request's currency, which every call needs: a missing one fails with "No currency given".
const CryptoCurrency& requiredCurrency(const CryptoCurrency::Ptr& currency);
// The currency's title for a log entry or a message; empty for none.
QString currencyTitle(const CryptoCurrency::Ptr& currency);
// The currency's code at most services: its title in lower case.
QString providerCoinCode(const CryptoCurrency& currency);
// The currency's network at a service: `withoutTag` for a currency without a tag, else its tag through
// the table, and the tag in lower case when it is not listed.
QString providerNetworkCode(const CryptoCurrency& currency, const std::map<QString, QString>& table,
                            const QString& withoutTag);

} // namespace qv
