#include "send/open_crypto_pay/open_crypto_pay_service.h"

#include "core_services/lnurl.h"
#include "core_services/network_errors.h"
#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace qv {

namespace {

QString providerOf(const QUrl& url) {
    return url.authority(QUrl::RemoveUserInfo | QUrl::FullyDecoded);
}

void checkSize(const HttpResponse& response) {
    if (response.body.size() > OpenCryptoPayService::maxAnswerBytes)
        throw OpenCryptoPayException(QStringLiteral("The Open CryptoPay answer is too large"));
}

// A GET whose answer stops at the protocol's size, refused with the protocol's own text.
QCoro::Task<HttpResponse> getCapped(QUrl url) {
    std::optional<HttpResponse> response;
    try {
        response = co_await ProxyWrapper::instance().get(url, OpenCryptoPayService::maxAnswerBytes);
    } catch (const ResponseTooLargeException&) {
    }
    if (!response)
        throw OpenCryptoPayException(QStringLiteral("The Open CryptoPay answer is too large"));
    co_return *response;
}

// The whole body as JSON; a body that is no JSON passes as the failure it is.
QJsonValue decodeJson(const QByteArray& body) {
    // Wrapped, so that a bare JSON value is read as well as a document.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        throw FormatException(QStringLiteral("The Open CryptoPay answer is not JSON: ") +
                              error.errorString());
    return document.array().at(0);
}

std::optional<QString> textOf(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The callback with its query, for a request to the merchant: always over https.
QUrl merchantUrl(const QString& callback, const QString& from, const QString& to) {
    QString text = callback;
    if (!from.isEmpty())
        text.replace(from, to);
    const QUrl parsed(text);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setAuthority(parsed.authority(QUrl::FullyEncoded), QUrl::StrictMode);
    url.setPath(parsed.path(QUrl::FullyEncoded), QUrl::StrictMode);
    url.setQuery(parsed.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty() || !url.isValid())
        throw OpenCryptoPayNotSupportedException(providerOf(parsed));
    return url;
}

void setQueryValue(QUrlQuery& query, const QString& key, const QString& value) {
    query.removeAllQueryItems(key);
    query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

QUrl withPaymentQuery(QUrl url, const OpenCryptoPayRequest& request, const CryptoCurrency& asset) {
    QUrlQuery query(url);
    setQueryValue(query, QStringLiteral("quote"), request.quote);
    setQueryValue(query, QStringLiteral("asset"), asset.title());
    setQueryValue(query, QStringLiteral("method"), OpenCryptoPayService::methodName(asset));
    url.setQuery(query);
    return url;
}

QList<OpenCryptoPayQuoteAsset> readAssets(const QJsonValue& value, const QString& provider) {
    if (!value.isArray())
        throw OpenCryptoPayNotSupportedException(provider);
    QList<OpenCryptoPayQuoteAsset> assets;
    for (const QJsonValue& element : value.toArray()) {
        const QJsonObject object = element.toObject();
        const std::optional<QString> asset = textOf(object, "asset");
        const std::optional<QString> amount = textOf(object, "amount");
        if (!element.isObject() || !asset || !amount)
            throw OpenCryptoPayNotSupportedException(provider);
        assets.append({*asset, *amount});
    }
    return assets;
}

OpenCryptoPayQuote readQuote(const QJsonObject& document, const QString& provider) {
    const QJsonValue quote = document.value(QStringLiteral("quote"));
    const std::optional<QString> callback = textOf(document, "callback");
    const std::optional<QString> id = textOf(quote.toObject(), "id");
    const std::optional<QString> expiration = textOf(quote.toObject(), "expiration");
    const QJsonValue displayName = document.value(QStringLiteral("displayName"));
    if (!callback || !quote.isObject() || !id || !expiration ||
        !(displayName.isString() || displayName.isUndefined() || displayName.isNull()))
        throw OpenCryptoPayNotSupportedException(provider);
    const QDateTime expires = QDateTime::fromString(*expiration, Qt::ISODateWithMs);
    if (!expires.isValid())
        throw OpenCryptoPayNotSupportedException(provider);
    return {*callback, displayName.isString() ? std::optional<QString>(displayName.toString()) : std::nullopt,
            *id, expires};
}

} // namespace

OpenCryptoPayException::OpenCryptoPayException(QString message)
    : QovaException(std::move(message)),
      m_text(
          (this->message().isEmpty() ? QStringLiteral("OpenCryptoPayException") : this->message()).toUtf8()) {
}

QString OpenCryptoPayException::toString() const {
    return QString::fromUtf8(m_text);
}

OpenCryptoPayNotSupportedException::OpenCryptoPayNotSupportedException(QString provider)
    : OpenCryptoPayException(provider + QStringLiteral(" does not support Open CryptoPay")),
      m_provider(std::move(provider)) {}

bool OpenCryptoPayService::isOpenCryptoPayQR(const QString& text) {
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("lightning=lnurl")) || lower.startsWith(QLatin1String("lnurl"));
}

QString OpenCryptoPayService::methodName(const CryptoCurrency& currency) {
    static const QMap<QString, QString> byTag = {{QStringLiteral("ETH"), QStringLiteral("Ethereum")},
                                                 {QStringLiteral("POL"), QStringLiteral("Polygon")},
                                                 {QStringLiteral("ARB"), QStringLiteral("Arbitrum")},
                                                 {QStringLiteral("TRX"), QStringLiteral("Tron")},
                                                 {QStringLiteral("SOL"), QStringLiteral("Solana")}};
    if (currency.tag() && byTag.contains(*currency.tag()))
        return byTag.value(*currency.tag());
    return currency.fullName().value_or(currency.name());
}

bool OpenCryptoPayService::requiresClientCommit(const CryptoCurrency& currency) {
    using namespace currency_raw;
    if (currency.tag() == QStringLiteral("SOL"))
        return true;
    if (currency.raw() < 0)
        return false;
    return currency.raw() == xmr || currency.raw() == zano || currency.raw() == sol;
}

QString OpenCryptoPayService::quotedAmount(const OpenCryptoPayRequest& request, const CryptoCurrency& asset) {
    const QString method = methodName(asset);
    const auto assets = request.transferAmounts.constFind(method);
    if (assets != request.transferAmounts.constEnd()) {
        for (const OpenCryptoPayQuoteAsset& quoted : *assets) {
            if (quoted.asset.toUpper() == asset.title().toUpper())
                return quoted.amount;
        }
    }
    throw OpenCryptoPayException(QStringLiteral("The merchant quoted no amount of ") + asset.title() +
                                 QStringLiteral(" on ") + method);
}

QCoro::Task<OpenCryptoPayRequest> OpenCryptoPayService::getOpenCryptoPayInvoice(QString text) {
    if (text.toLower().startsWith(QLatin1String("http"))) {
        const QUrl link(text);
        const QUrlQuery query(link);
        if (!query.hasQueryItem(QStringLiteral("lightning")))
            throw OpenCryptoPayNotSupportedException(providerOf(link));
        text = query.queryItemValue(QStringLiteral("lightning"), QUrl::FullyDecoded);
    }
    const QUrl url = LNURL::decode(text);
    try {
        checkPayServiceUrl(url);
    } catch (const InsecurePayServiceException& e) {
        throw OpenCryptoPayException(e.message());
    }
    const HttpResponse response = co_await getCapped(url);
    checkSize(response);
    if (response.statusCode != 200) {
        throw OpenCryptoPayException(QStringLiteral("Failed to get Open CryptoPay Request. Status: ") +
                                     QString::number(response.statusCode) + QLatin1Char(' ') +
                                     response.text());
    }
    const QJsonValue document = decodeJson(response.body);
    const QJsonObject object = document.toObject();
    const QString provider = providerOf(url);
    for (const char* key : {"callback", "transferAmounts", "quote"}) {
        if (!document.isObject() || !object.contains(QLatin1String(key)))
            throw OpenCryptoPayNotSupportedException(provider);
    }
    const QJsonValue transfers = object.value(QStringLiteral("transferAmounts"));
    if (!transfers.isArray())
        throw OpenCryptoPayNotSupportedException(provider);
    OpenCryptoPayRequest request;
    for (const QJsonValue& element : transfers.toArray()) {
        const std::optional<QString> method = textOf(element.toObject(), "method");
        if (!element.isObject() || !method)
            throw OpenCryptoPayNotSupportedException(provider);
        // A repeated method starts over.
        request.transferAmounts[*method] =
            readAssets(element.toObject().value(QStringLiteral("assets")), provider);
    }
    printV(QStringLiteral("Open CryptoPay quote: ") + response.text());
    const OpenCryptoPayQuote quote = readQuote(object, provider);
    request.callback = quote.callback;
    request.quote = quote.id;
    co_return request;
}

QCoro::Task<QString> OpenCryptoPayService::getOpenCryptoPayAddress(OpenCryptoPayRequest request,
                                                                   CryptoCurrency::Ptr asset) {
    const QUrl url = withPaymentQuery(merchantUrl(request.callback, {}, {}), request, *asset);
    const HttpResponse response = co_await getCapped(url);
    checkSize(response);
    if (response.statusCode != 200) {
        throw OpenCryptoPayException(QStringLiteral("Failed to create Open CryptoPay Request. Status: ") +
                                     QString::number(response.statusCode) + QLatin1Char(' ') +
                                     response.text());
    }
    const QJsonValue document = decodeJson(response.body);
    const QJsonObject object = document.toObject();
    const std::optional<QString> uriText = textOf(object, "uri");
    if (!document.isObject() || !object.contains(QStringLiteral("expiryDate")) || !uriText)
        throw OpenCryptoPayNotSupportedException(providerOf(url));
    const QUrl uri(*uriText);
    QUrlQuery query(uri);
    if (query.hasQueryItem(QStringLiteral("amount")))
        co_return *uriText;
    // The chain suffix of an EIP-681 target is dropped; a function part after it ("/transfer") stays,
    // or a token payment would become a payment of the chain's coin to the token's contract.
    QString path = uri.path(QUrl::FullyEncoded);
    if (const qsizetype at = path.indexOf(QLatin1Char('@')); at >= 0) {
        qsizetype end = at + 1;
        while (end < path.size() && path.at(end).isDigit())
            ++end;
        path.remove(at, end - at);
    }
    query.addQueryItem(QStringLiteral("amount"),
                       QString::fromLatin1(QUrl::toPercentEncoding(quotedAmount(request, *asset))));
    QString result = uri.scheme() + QLatin1Char(':') + path;
    result += QLatin1Char('?') + query.query(QUrl::FullyEncoded);
    co_return result;
}

QCoro::Task<QString> OpenCryptoPayService::commitOpenCryptoPayRequest(QString txHex,
                                                                      CryptoCurrency::Ptr asset,
                                                                      OpenCryptoPayRequest request,
                                                                      QString txId) {
    QUrl url = withPaymentQuery(merchantUrl(request.callback, QStringLiteral("/cb/"), QStringLiteral("/tx/")),
                                request, *asset);
    QUrlQuery query(url);
    setQueryValue(query, QStringLiteral("tx"), txId);
    if (!txHex.isEmpty())
        setQueryValue(query, QStringLiteral("hex"), txHex);
    url.setQuery(query);
    const HttpResponse response = co_await getCapped(url);
    checkSize(response);
    const QJsonValue document = decodeJson(response.body);
    const QJsonObject object = document.toObject();
    if (response.statusCode == 200) {
        if (const std::optional<QString> merchantTxId = textOf(object, "txId"))
            co_return *merchantTxId;
        const QByteArray text =
            document.isObject() ? QJsonDocument(object).toJson(QJsonDocument::Compact) : response.body;
        throw OpenCryptoPayException(QString::fromUtf8(text));
    }
    const QJsonValue message = object.value(QStringLiteral("message"));
    QString reason = QStringLiteral("null");
    if (message.isString())
        reason = message.toString();
    else if (!message.isUndefined() && !message.isNull())
        reason = QString::fromUtf8(QJsonDocument(QJsonArray{message}).toJson(QJsonDocument::Compact))
                     .mid(1)
                     .chopped(1);
    throw OpenCryptoPayException(QString::number(response.statusCode) + QStringLiteral(": ") + reason);
}

QCoro::Task<> OpenCryptoPayService::cancelOpenCryptoPayRequest(OpenCryptoPayRequest request) {
    co_await ProxyWrapper::instance().delete_(
        merchantUrl(request.callback, QStringLiteral("/cb/"), QStringLiteral("/cancel/")), maxAnswerBytes);
}

} // namespace qv
