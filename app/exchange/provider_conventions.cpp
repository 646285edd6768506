#include "exchange/provider_conventions.h"

#include "core_services/network_errors.h"
#include "core_services/proxy_wrapper.h"
#include "exchange/exchange_errors.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qv {

QByteArray orderedJsonText(const OrderedJson& members) {
    QByteArray out("{");
    bool first = true;
    for (const auto& [key, value] : members) {
        if (!first)
            out += ',';
        first = false;
        // A one-element array writes the key and value with Qt's own escaping; strip the brackets.
        const QByteArray keyText = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact);
        const QByteArray valueText = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        out += keyText.mid(1, keyText.size() - 2) + ':' + valueText.mid(1, valueText.size() - 2);
    }
    out += '}';
    return out;
}

QVariantMap orderedJsonMap(const OrderedJson& members) {
    QVariantMap map;
    for (const auto& [key, value] : members)
        map.insert(key, value.toVariant());
    return map;
}

QByteArray orderedJsonRaw(const std::vector<std::pair<QString, QByteArray>>& members) {
    QByteArray out("{");
    bool first = true;
    for (const auto& [key, value] : members) {
        if (!first)
            out += ',';
        first = false;
        out += jsonText(key) + ':' + value;
    }
    return out + '}';
}

ProviderHttp::ProviderHttp(QStringList secrets, std::chrono::milliseconds timeout) : m_timeout(timeout) {
    for (QString& secret : secrets)
        if (!secret.isEmpty())
            m_secrets << std::move(secret);
}

QString ProviderHttp::redact(QString text) const {
    for (const QString& secret : m_secrets) {
        text.replace(secret, QStringLiteral("***"));
        text.replace(QString::fromUtf8(QUrl::toPercentEncoding(secret)), QStringLiteral("***"));
    }
    return text;
}

namespace {

// A transport error passed on as the same kind of error, with every secret taken out of its text.
[[noreturn]] void rethrowRedacted(const ProviderHttp& http, const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ResponseTooLargeException& e) {
        throw ResponseTooLargeException(http.redact(e.message()));
    } catch (const TimeoutException& e) {
        throw TimeoutException(http.redact(e.message()));
    } catch (const NetworkException& e) {
        throw NetworkException(http.redact(e.message()));
    }
}

} // namespace

// Plain awaits only: a temporary callable inside an awaited expression is destroyed twice by this
// compiler's coroutines.
QCoro::Task<HttpResponse> ProviderHttp::get(QUrl url, HttpHeaders headers,
                                            std::optional<QUrl> onionUrl) const {
    std::exception_ptr failure;
    try {
        co_return co_await ProxyWrapper::instance().get(url, kProviderAnswerLimit, headers, onionUrl,
                                                        m_timeout);
    } catch (const NetworkException&) {
        failure = std::current_exception();
    }
    rethrowRedacted(*this, failure);
}

QCoro::Task<HttpResponse> ProviderHttp::post(QUrl url, QByteArray body, HttpHeaders headers) const {
    std::exception_ptr failure;
    try {
        co_return co_await ProxyWrapper::instance().post(body, url, kProviderAnswerLimit, headers, m_timeout);
    } catch (const NetworkException&) {
        failure = std::current_exception();
    }
    rethrowRedacted(*this, failure);
}

QUrl serviceUrl(const QString& host, const QString& path, const QList<std::pair<QString, QString>>& query) {
    QUrl url(host);
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path, QUrl::TolerantMode);
    if (!query.isEmpty()) {
        // Written by hand: an empty value still reads "key=", as the services expect.
        QStringList pairs;
        for (const auto& [key, value] : query)
            pairs << QString::fromUtf8(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                         QString::fromUtf8(QUrl::toPercentEncoding(value));
        url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    return url;
}

QString pathSegment(const QString& text) {
    return QString::fromUtf8(QUrl::toPercentEncoding(text));
}

const CryptoCurrency& requiredCurrency(const CryptoCurrency::Ptr& currency) {
    if (!currency)
        throw BadCurrencyException(QStringLiteral("No currency given"));
    return *currency;
}

QString currencyTitle(const CryptoCurrency::Ptr& currency) {
    return currency ? currency->title() : QString();
}

QString providerCoinCode(const CryptoCurrency& currency) {
    return currency.title().toLower();
}

QString providerNetworkCode(const CryptoCurrency& currency, const std::map<QString, QString>& table,
                            const QString& withoutTag) {
    const std::optional<QString>& tag = currency.tag();
    if (!tag)
        return withoutTag;
    const auto found = table.find(*tag);
    return found == table.end() ? tag->toLower() : found->second;
}

} // namespace qv
