#include "buy/moonpay_provider.h"

#include "buy/buy_exceptions.h"
#include "buy/wallet_signed_launch.h"
#include "core_services/print_v.h"
#include "settings/fiat_currency.h"
#include "settings/settings_store.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace qv {

namespace {

const QString kTitle = QStringLiteral("MoonPay");

// The buy page's methods when the quote names none.
const QString kDefaultBuyMethods = QStringLiteral("credit_debit_card,apple_pay,google_pay,samsung_pay,sepa_"
                                                  "bank_transfer,gbp_bank_transfer,gbp_open_banking_payment");

// In this order: the reverse look-up keeps the last type of a text.
const std::vector<std::pair<PaymentType, QString>>& paymentMethodTable() {
    static const std::vector<std::pair<PaymentType, QString>> table = {
        {PaymentType::creditCard, QStringLiteral("credit_debit_card")},
        {PaymentType::debitCard, QStringLiteral("credit_debit_card")},
        {PaymentType::ach, QStringLiteral("ach_bank_transfer")},
        {PaymentType::applePay, QStringLiteral("apple_pay")},
        {PaymentType::googlePay, QStringLiteral("google_pay")},
        {PaymentType::sepa, QStringLiteral("sepa_bank_transfer")},
        {PaymentType::paypal, QStringLiteral("paypal")},
        {PaymentType::sepaOpenBankingPayment, QStringLiteral("sepa_open_banking_payment")},
        {PaymentType::gbpOpenBankingPayment, QStringLiteral("gbp_open_banking_payment")},
        {PaymentType::lowCostAch, QStringLiteral("low_cost_ach")},
        {PaymentType::mobileWallet, QStringLiteral("mobile_wallet")},
        {PaymentType::pixInstantPayment, QStringLiteral("pix_instant_payment")},
        {PaymentType::yellowCardBankTransfer, QStringLiteral("yellow_card_bank_transfer")},
        {PaymentType::fiatBalance, QStringLiteral("fiat_balance")},
        {PaymentType::revolutPay, QStringLiteral("revolut_pay")},
        {PaymentType::moonpayCashApp, QStringLiteral("cash_app")},
        {PaymentType::moonpayBalance, QStringLiteral("moonpay_balance")},
    };
    return table;
}

QJsonObject bodyObject(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw ServerResponseException(QStringLiteral("Invalid JSON: ") + error.errorString());
    if (!document.isObject())
        throw ServerResponseException(QStringLiteral("The answer is not a JSON object"));
    return document.object();
}

QString textOr(const QJsonObject& json, const QString& key, const QString& fallback) {
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        throw ServerResponseException(QStringLiteral("\"") + key + QStringLiteral("\" is not a text"));
    return value.toString();
}

std::optional<QString> optionalText(const QJsonValue& value) {
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

double number(const QJsonObject& json, const QString& key) {
    return BuyQuote::toDouble(json.value(key)).value_or(0.0);
}

QString twoDecimals(double value) {
    return QString::number(value, 'f', 2);
}

QString failureText(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const QovaException*>(&failure))
        return own->message();
    return QString::fromUtf8(failure.what());
}

} // namespace

MoonPayPaymentMethod MoonPayPaymentMethod::fromJson(const QJsonObject& json) {
    MoonPayPaymentMethod method;
    method.type = textOr(json, QStringLiteral("type"), QString());
    method.displayName = textOr(json, QStringLiteral("displayName"), QString());
    method.iconUrl = textOr(json, QStringLiteral("iconUrl"), QString());
    const QJsonValue availability = json.value(QStringLiteral("availability"));
    if (availability.isObject())
        method.active = availability.toObject().value(QStringLiteral("active")).toBool(false);
    const QJsonObject perTransaction =
        json.value(QStringLiteral("limits")).toObject().value(QStringLiteral("perTransaction")).toObject();
    const QJsonValue limit = perTransaction.value(QStringLiteral("limit"));
    if (limit.isDouble())
        method.limit = limit.toDouble();
    method.currencyCode = optionalText(perTransaction.value(QStringLiteral("currencyCode")));
    return method;
}

std::optional<QString> moonPayPaymentMethodText(PaymentType type) {
    for (const auto& [rowType, text] : paymentMethodTable())
        if (rowType == type)
            return text;
    return std::nullopt;
}

PaymentType paymentTypeByMoonPayString(const QString& text) {
    static const std::map<QString, PaymentType> reverse = [] {
        std::map<QString, PaymentType> built;
        for (const auto& [type, moonPayText] : paymentMethodTable())
            built[moonPayText] = type;
        return built;
    }();
    const auto found = reverse.find(text);
    return found == reverse.end() ? PaymentType::unknown : found->second;
}

std::optional<QString> moonPayCurrencyCode(const CryptoCurrency& currency) {
    const QString code = currency.title().toLower();
    const std::optional<QString>& tag = currency.tag();
    if (!tag || *tag == QLatin1String("ETH"))
        return code;
    if (*tag == QLatin1String("POL"))
        return code + QStringLiteral("_polygon");
    if (*tag == QLatin1String("TRX"))
        return code + QStringLiteral("_trx");
    return std::nullopt;
}

std::shared_ptr<BuyQuote> fromMoonPayJson(const QJsonObject& json, bool isBuyAction, PaymentType paymentType,
                                          std::optional<QString> paymentMethod,
                                          std::shared_ptr<BuyProvider> provider) {
    BuyQuote::Values values;
    values.rate = number(json, isBuyAction ? QStringLiteral("quoteCurrencyPrice")
                                           : QStringLiteral("baseCurrencyPrice"));
    values.networkFee = number(json, QStringLiteral("networkFeeAmount"));
    values.transactionFee = number(json, QStringLiteral("extraFeeAmount"));
    // As shown: two decimals.
    values.feeAmount =
        twoDecimals(number(json, QStringLiteral("feeAmount")) + values.networkFee + values.transactionFee)
            .toDouble();
    values.payout = number(json, QStringLiteral("quoteCurrencyAmount"));
    // In the base currency of the request: fiat for a buy, crypto for a sell.
    const QJsonObject base = json.value(QStringLiteral("baseCurrency")).toObject();
    values.limits.min = BuyQuote::toDouble(base.value(QStringLiteral("minAmount"))).value_or(0.0);
    values.limits.max = BuyQuote::toDouble(base.value(QStringLiteral("maxAmount")))
                            .value_or(std::numeric_limits<double>::infinity());
    values.quoteId = optionalText(json.value(QStringLiteral("signature"))).value_or(QString());
    values.provider = std::move(provider);
    values.isBuyAction = isBuyAction;
    values.paymentType = paymentType;
    values.customPaymentMethodType = std::move(paymentMethod);
    return std::make_shared<BuyQuote>(std::move(values));
}

MoonPayProvider::MoonPayProvider(BuyProviderContext context)
    : m_context(std::move(context)),
      m_http({m_context.endpoints.moonPayApiKey, m_context.endpoints.rampSigningApiKey},
             m_context.endpoints.requestTimeout),
      m_pairs(SupportedPairs::shared(providerTypeName(ProviderType::moonpay), {}, {})) {}

QCoro::Task<std::vector<MoonPayPaymentMethod>>
MoonPayProvider::fetchMoonPayPaymentMethods(QString fiatCode, QString transactionType) {
    const FiatCurrency* fiat = FiatCurrency::tryDeserialize(fiatCode);
    if (!fiat)
        throw QovaException(QStringLiteral("failed to determine country code for currency: ") + fiatCode);
    const QString countryCode = fiat->apiCountryCode();
    QList<std::pair<QString, QString>> query = {{QStringLiteral("currencyCode"), fiatCode},
                                                {QStringLiteral("countryCode"), countryCode},
                                                {QStringLiteral("transactionType"), transactionType}};
    if (countryCode == QLatin1String("USA"))
        query.append({QStringLiteral("stateOfResidence"), QStringLiteral("NY")});
    const QUrl url = serviceUrl(m_context.endpoints.rampSigningHost,
                                QStringLiteral("/api/moonpay/payment-methods"), query);
    const HttpHeaders headers = {{QStringLiteral("Accept"), QStringLiteral("application/json")},
                                 {QStringLiteral("x-api-key"), m_context.endpoints.rampSigningApiKey}};
    const HttpResponse response = co_await m_http.get(url, headers);
    if (response.statusCode == 500)
        throw QovaException(
            QStringLiteral("failed to fetch payment methods. Status: 500 Internal Server Error"));
    if (response.statusCode != 200)
        throw QovaException(m_http.redact(QStringLiteral("failed to fetch payment methods. Status: ") +
                                          QString::number(response.statusCode) + QLatin1Char(' ') +
                                          response.text()));
    const QJsonValue listed = bodyObject(response.body).value(QStringLiteral("payment-methods"));
    std::vector<MoonPayPaymentMethod> methods;
    if (listed.isUndefined() || listed.isNull())
        co_return methods;
    if (!listed.isArray())
        throw ServerResponseException(QStringLiteral("\"payment-methods\" is not a list"));
    for (const QJsonValue& item : listed.toArray()) {
        if (!item.isObject())
            throw ServerResponseException(QStringLiteral("A payment method is not an object"));
        methods.push_back(MoonPayPaymentMethod::fromJson(item.toObject()));
    }
    co_return methods;
}

QCoro::Task<std::vector<PaymentMethod>>
MoonPayProvider::getAvailablePaymentTypes(QString fiatCurrency, CryptoCurrency::Ptr, bool isBuyAction) {
    const auto keepAlive = weak_from_this().lock();
    std::vector<PaymentMethod> methods;
    try {
        const std::vector<MoonPayPaymentMethod> listed = co_await fetchMoonPayPaymentMethods(
            fiatCurrency, isBuyAction ? QStringLiteral("buy") : QStringLiteral("sell"));
        for (const MoonPayPaymentMethod& method : listed) {
            if (!method.active)
                continue;
            methods.push_back(PaymentMethod::make(
                paymentTypeByMoonPayString(method.type), method.displayName,
                method.iconUrl.isEmpty() ? QStringLiteral("assets/images/card.png") : method.iconUrl,
                method.type));
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error fetching payment methods: ") + m_http.redact(failureText(e)));
        methods.clear();
    }
    co_return methods;
}

QCoro::Task<std::optional<BuyProvider::Quotes>>
MoonPayProvider::fetchQuote(CryptoCurrency::Ptr cryptoCurrency, const FiatCurrency* fiatCurrency,
                            double amount, bool isBuyAction, std::optional<PaymentType> paymentType,
                            std::optional<QString> customPaymentMethodType) {
    const auto keepAlive = weak_from_this().lock();
    try {
        if (!cryptoCurrency || !fiatCurrency)
            throw QovaException(QStringLiteral("No currency given"));
        std::optional<QString> paymentMethod;
        if (paymentType && *paymentType != PaymentType::all) {
            paymentMethod = moonPayPaymentMethodText(*paymentType);
            if (!paymentMethod)
                paymentMethod = customPaymentMethodType;
        }
        const std::optional<QString> code = moonPayCurrencyCode(*cryptoCurrency);
        if (!code) {
            printV(QStringLiteral("MoonPay: no code for ") + cryptoCurrency->title() +
                   QStringLiteral(" on ") + cryptoCurrency->tag().value_or(QString()));
            co_return std::nullopt;
        }
        const QString fiatCode = fiatCurrency->raw().toLower();
        QList<std::pair<QString, QString>> query = {
            {QStringLiteral("baseCurrencyCode"), isBuyAction ? fiatCode : cryptoCurrency->title().toLower()},
            {QStringLiteral("baseCurrencyAmount"), twoDecimals(amount)}};
        if (paymentMethod)
            query.append({QStringLiteral("paymentMethod"), *paymentMethod});
        query.append({QStringLiteral("areFeesIncluded"), QStringLiteral("false")});
        query.append({QStringLiteral("apiKey"), m_context.endpoints.moonPayApiKey});
        const QUrl url =
            serviceUrl(m_context.endpoints.moonPayApiHost,
                       QStringLiteral("/v3/currencies/") + pathSegment(*code) +
                           (isBuyAction ? QStringLiteral("/buy_quote") : QStringLiteral("/sell_quote")),
                       query);
        printV(QStringLiteral("MoonPay: Fetching ") +
               (isBuyAction ? QStringLiteral("buy") : QStringLiteral("sell")) + QStringLiteral(" quote: ") +
               *code + QLatin1Char('/') + fiatCode + QStringLiteral(", amount: ") + twoDecimals(amount) +
               QStringLiteral(", paymentMethod: ") + paymentMethod.value_or(QStringLiteral("null")));
        const HttpResponse response = co_await m_http.get(url);
        if (response.statusCode != 200) {
            try {
                printV(QStringLiteral("Error fetching buy quote: ") +
                       m_http.redact(bodyObject(response.body).value(QStringLiteral("message")).toString()));
            } catch (const std::exception& e) {
                printV(QStringLiteral("Error parsing error response: ") + failureText(e));
            }
            co_return std::nullopt;
        }
        const QJsonObject body = bodyObject(response.body);
        // An answer for another fiat currency is no answer to this request.
        const QJsonValue answeredFiat =
            isBuyAction
                ? body.value(QStringLiteral("baseCurrencyCode"))
                : body.value(QStringLiteral("quoteCurrency")).toObject().value(QStringLiteral("code"));
        if (!answeredFiat.isString() || answeredFiat.toString() != fiatCode) {
            printV(QStringLiteral("MoonPay: the quote is not for ") + fiatCode);
            co_return std::nullopt;
        }
        const std::optional<QString> answeredMethod =
            optionalText(body.value(QStringLiteral("paymentMethod")));
        const std::optional<QString> methodText = answeredMethod ? answeredMethod : paymentMethod;
        const PaymentType type = methodText ? paymentTypeByMoonPayString(*methodText) : PaymentType::unknown;
        std::shared_ptr<BuyQuote> quote =
            fromMoonPayJson(body, isBuyAction, type, paymentMethod, shared_from_this());
        quote->setFiatCurrency(*fiatCurrency);
        quote->setCryptoCurrency(cryptoCurrency);
        co_return Quotes{std::move(quote)};
    } catch (const std::exception& e) {
        printV(QStringLiteral("Exception while fetching buy quote: ") + m_http.redact(failureText(e)));
    }
    co_return std::nullopt;
}

QCoro::Task<> MoonPayProvider::launchProvider(QWidget* context, QString address, bool isBuyAction,
                                              std::shared_ptr<BuyQuote> quote, double amount) {
    const auto keepAlive = weak_from_this().lock();
    std::optional<QString> failure;
    try {
        const QUrl url = co_await requestMoonPayUrl(context, address, isBuyAction, quote, amount);
        checkHostedPage(url, isBuyAction);
        openHostedPage(m_context, url);
    } catch (const std::exception& e) {
        failure = m_http.redact(failureText(e));
    }
    if (!failure)
        co_return;
    printV(QStringLiteral("MoonPay launch failed: ") + *failure);
    if (m_context.ui && m_context.ui->showAlert)
        co_await m_context.ui->showAlert(
            context, kTitle, QStringLiteral("The MoonPay service is currently unavailable: ") + *failure);
}

QCoro::Task<QUrl> MoonPayProvider::requestMoonPayUrl(QWidget* context, QString address, bool isBuyAction,
                                                     std::shared_ptr<BuyQuote> quote, double amount) {
    if (!quote)
        throw QovaException(QStringLiteral("No quote given"));
    const bool dark = m_context.ui && m_context.ui->isDarkTheme ? m_context.ui->isDarkTheme(context) : true;
    const QString cryptoName = quote->cryptoCurrency()->name();
    QList<std::pair<QString, QString>> parameters = {
        {QStringLiteral("theme"), dark ? QStringLiteral("dark") : QStringLiteral("light")},
        {QStringLiteral("language"), m_context.settings ? m_context.settings->languageCode.get() : QString()},
        // The accent colour without its alpha byte.
        {QStringLiteral("colorCode"), dark ? QStringLiteral("#456eff") : QStringLiteral("#815dfb")},
        {QStringLiteral("baseCurrencyCode"), isBuyAction ? quote->fiatCurrency().raw() : cryptoName},
        {QStringLiteral("baseCurrencyAmount"), twoDecimals(amount)},
        {QStringLiteral("walletAddress"), address},
        {QStringLiteral("lockAmount"), QStringLiteral("false")},
        {QStringLiteral("showAllCurrencies"), QStringLiteral("false")},
        {QStringLiteral("showWalletAddressForm"), QStringLiteral("false")}};
    if (isBuyAction) {
        std::optional<QString> methods = moonPayPaymentMethodText(quote->paymentType());
        if (!methods)
            methods = quote->customPaymentMethodType();
        parameters.append({QStringLiteral("enabledPaymentMethods"), methods.value_or(kDefaultBuyMethods)});
        parameters.append({QStringLiteral("currencyCode"), cryptoName});
    } else {
        parameters.append({QStringLiteral("refundWalletAddress"), address});
        parameters.append({QStringLiteral("quoteCurrencyCode"), cryptoName});
    }
    QStringList encoded;
    for (const auto& [key, value] : parameters)
        encoded << QString::fromUtf8(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                       QString::fromUtf8(QUrl::toPercentEncoding(value));
    const QString signedQuery =
        co_await getMoonpaySignedQuery(QLatin1Char('?') + encoded.join(QLatin1Char('&')));
    co_return QUrl(signedQuery, QUrl::StrictMode);
}

QCoro::Task<QString> MoonPayProvider::getMoonpaySignedQuery(QString query) {
    QList<std::pair<QString, QString>> parameters;
    if (m_useTestEnvironment)
        parameters.append({QStringLiteral("useSandbox"), QStringLiteral("true")});
    const QUrl url =
        serviceUrl(m_context.endpoints.rampSigningHost, QStringLiteral("/api/moonpay"), parameters);
    const HttpHeaders headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                                 {QStringLiteral("x-api-key"), m_context.endpoints.rampSigningApiKey}};
    const QByteArray body = orderedJsonText({{QStringLiteral("query"), query}});
    const HttpResponse response = co_await m_http.post(url, body, headers);
    if (response.statusCode != 200)
        throw BuySellProviderResponseException(QStringLiteral("Provider currently unavailable. Status: ") +
                                               QString::number(response.statusCode) + QLatin1Char(' ') +
                                               response.text());
    const QJsonObject answer = bodyObject(response.body);
    printV(QStringLiteral("MoonPay signed page: ") +
           m_http.redact(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))));
    const QJsonValue signedQuery = answer.value(QStringLiteral("query"));
    if (!signedQuery.isString())
        throw ServerResponseException(QStringLiteral("The signing service gave no page address"));
    co_return signedQuery.toString();
}

void MoonPayProvider::checkHostedPage(const QUrl& url, bool isBuyAction) const {
    const QUrl page(isBuyAction ? m_context.endpoints.moonPayBuyHost : m_context.endpoints.moonPaySellHost);
    const bool onPage = url.isValid() && url.scheme() == QLatin1String("https") && url.userInfo().isEmpty() &&
                        !url.host().isEmpty() && url.host().compare(page.host(), Qt::CaseInsensitive) == 0 &&
                        url.port(443) == page.port(443);
    if (!onPage)
        throw BuySellLaunchException(QStringLiteral("The signed page is not on MoonPay's page host: ") +
                                     url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveFragment));
}

} // namespace qv
