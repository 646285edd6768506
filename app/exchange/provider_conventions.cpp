#include "exchange/provider_conventions.h"

#include "core/number_text.h"
#include "core_services/network_errors.h"
#include "core_services/proxy_wrapper.h"
#include "exchange/exchange_errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cctype>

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

QByteArray jsonText(const QJsonValue& value) {
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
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

std::optional<QByteArray> topLevelNumberToken(const QByteArray& body, const QString& key) {
    // A small scanner over text already known to be valid JSON: strings are skipped whole, and only
    // members of the outermost object are looked at.
    const QByteArray wanted = jsonText(key);
    int depth = 0;
    bool expectKey = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char ch = body[i];
        if (ch == '"') {
            const qsizetype start = i;
            for (++i; i < body.size() && body[i] != '"'; ++i)
                if (body[i] == '\\')
                    ++i;
            if (depth != 1 || !expectKey)
                continue;
            expectKey = false;
            if (body.mid(start, i - start + 1) != wanted)
                continue;
            qsizetype j = i + 1;
            while (j < body.size() && (body[j] == ' ' || body[j] == '\n' || body[j] == '\r' ||
                                       body[j] == '\t' || body[j] == ':'))
                ++j;
            qsizetype end = j;
            while (end < body.size() &&
                   (std::isdigit(static_cast<unsigned char>(body[end])) || body[end] == '-' ||
                    body[end] == '+' || body[end] == '.' || body[end] == 'e' || body[end] == 'E'))
                ++end;
            if (end == j)
                return std::nullopt;
            return body.mid(j, end - j);
        }
        if (ch == '{' || ch == '[') {
            ++depth;
            expectKey = depth == 1 && ch == '{';
        } else if (ch == '}' || ch == ']') {
            --depth;
        } else if (ch == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return std::nullopt;
}

std::optional<double> tolerantNumber(const QJsonValue& value) {
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return realFromText(value.toString());
    return std::nullopt;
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
QCoro::Task<HttpResponse> ProviderHttp::get(QUrl url, HttpHeaders headers) const {
    std::exception_ptr failure;
    try {
        co_return co_await ProxyWrapper::instance().get(url, kProviderAnswerLimit, headers, std::nullopt,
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

QJsonObject answerObject(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw ExchangeProviderResponseException(QStringLiteral("The answer is not a JSON object"));
    return document.object();
}

std::optional<QString> optionalText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ExchangeProviderResponseException(QStringLiteral("\"%1\" is not a text").arg(key));
    return value.toString();
}

QString requiredText(const QJsonObject& object, const QString& key) {
    const std::optional<QString> value = optionalText(object, key);
    if (!value)
        throw ExchangeProviderResponseException(QStringLiteral("\"%1\" is missing").arg(key));
    return *value;
}

std::optional<bool> optionalBool(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool())
        throw ExchangeProviderResponseException(QStringLiteral("\"%1\" is not a boolean").arg(key));
    return value.toBool();
}

std::optional<double> optionalNumber(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        throw ExchangeProviderResponseException(QStringLiteral("\"%1\" is not a number").arg(key));
    return value.toDouble();
}

std::optional<double> realFromText(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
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

CryptoCurrency::Ptr currencyFromServiceCodes(const QString& code, const std::optional<QString>& network) {
    return CryptoCurrency::safeParseCurrencyFromString(code, network);
}

QString amountText(double value) {
    return shortestNumberText(value);
}

std::optional<QDateTime> isoDateTime(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toLocalTime();
}

} // namespace qv
