#include "buy/meld/meld_buy_provider.h"

#include "buy/buy_exceptions.h"
#include "buy/wallet_signed_launch.h"
#include "core/number_text.h"
#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "settings/fiat_currency.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <limits>

namespace qv {

namespace {

const QString kMethodIcon = QStringLiteral("assets/new-ui/buy_payment_methods/debit_card.svg");

// The types Meld names with a text of its own.
const std::pair<PaymentType, const char*> kMeldTexts[] = {
    {PaymentType::creditCard, "CREDIT_DEBIT_CARD"},
    {PaymentType::applePay, "APPLE_PAY"},
    {PaymentType::googlePay, "GOOGLE_PAY"},
    {PaymentType::neteller, "NETELLER"},
    {PaymentType::skrill, "SKRILL"},
    {PaymentType::sepa, "SEPA"},
    {PaymentType::sepaInstant, "SEPA_INSTANT"},
    {PaymentType::ach, "ACH"},
    {PaymentType::achInstant, "INSTANT_ACH"},
    {PaymentType::Khipu, "KHIPU"},
    {PaymentType::ovo, "OVO"},
    {PaymentType::zaloPay, "ZALOPAY"},
    {PaymentType::zaloBankTransfer, "ZA_BANK_TRANSFER"},
    {PaymentType::gcash, "GCASH"},
    {PaymentType::imps, "IMPS"},
    {PaymentType::dana, "DANA"},
    {PaymentType::ideal, "IDEAL"},
};

// A text member: none when absent or null; another type is a malformed answer.
std::optional<QString> textMember(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ServerResponseException(QStringLiteral("Meld: \"%1\" is not a text").arg(key));
    return value.toString();
}

// A number member: 0 when absent or null; another type is a malformed answer.
double numberMember(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return 0;
    if (!value.isDouble())
        throw ServerResponseException(QStringLiteral("Meld: \"%1\" is not a number").arg(QLatin1String(key)));
    return value.toDouble();
}

QString encoded(const QString& text) {
    return QString::fromUtf8(QUrl::toPercentEncoding(text));
}

} // namespace

std::optional<QString> meldPaymentMethodText(PaymentType type) {
    if (type == PaymentType::all)
        return std::nullopt;
    for (const auto& [listed, text] : kMeldTexts)
        if (listed == type)
            return QString::fromLatin1(text);
    return paymentTypeName(type);
}

PaymentType meldPaymentTypeByString(const std::optional<QString>& text) {
    if (!text)
        return PaymentType::all;
    const QString upper = text->toUpper();
    for (const auto& [type, listed] : kMeldTexts)
        if (upper == QLatin1String(listed))
            return type;
    return PaymentType::all;
}

std::shared_ptr<BuyQuote> fromMeldJson(const QJsonObject& json, bool isBuyAction, PaymentType paymentType,
                                       std::shared_ptr<BuyProvider> provider) {
    const QJsonArray quotes = json.value(QStringLiteral("quotes")).toArray();
    if (quotes.isEmpty() || !quotes.first().isObject())
        throw ServerResponseException(QStringLiteral("Meld: the answer has no quote"));
    const QJsonObject first = quotes.first().toObject();
    BuyQuote::Values values;
    values.rate = numberMember(first, "exchangeRate");
    values.feeAmount = numberMember(first, "totalFee");
    values.networkFee = numberMember(first, "networkFee");
    values.transactionFee = numberMember(first, "transactionFee");
    values.payout = numberMember(first, "payout");
    values.limits.min = 0.0;
    values.limits.max = std::numeric_limits<double>::infinity();
    values.paymentType = paymentType;
    values.provider = std::move(provider);
    values.isBuyAction = isBuyAction;
    return std::make_shared<BuyQuote>(std::move(values));
}

MeldBuyProvider::MeldBuyProvider(BuyProviderContext context)
    : m_context(std::move(context)),
      m_http({m_context.endpoints.meldApiKey}, m_context.endpoints.requestTimeout),
      m_pairs(SupportedPairs::shared(providerTypeName(ProviderType::meld), {}, {})) {}

HttpHeaders MeldBuyProvider::headers() const {
    return {{QStringLiteral("Authorization"), m_context.endpoints.meldApiKey},
            {QStringLiteral("Meld-Version"), QStringLiteral("2023-12-19")},
            {QStringLiteral("accept"), QStringLiteral("application/json")},
            {QStringLiteral("content-type"), QStringLiteral("application/json")}};
}

QCoro::Task<std::vector<PaymentMethod>> MeldBuyProvider::getAvailablePaymentTypes(QString fiatCurrency,
                                                                                  CryptoCurrency::Ptr, bool) {
    const std::shared_ptr<MeldBuyProvider> self = shared_from_this();
    try {
        const QUrl url = serviceUrl(
            m_context.endpoints.meldApiHost, QStringLiteral("/service-providers/properties/payment-methods"),
            {{QStringLiteral("fiatCurrencies"), fiatCurrency},
             {QStringLiteral("statuses"), QStringLiteral("LIVE,RECENTLY_ADDED,BUILDING")}});
        const HttpResponse response = co_await m_http.get(url, headers());
        if (response.statusCode != 200) {
            printV(QStringLiteral("Meld: Failed to fetch payment types"));
            co_return std::vector<PaymentMethod>{};
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
        if (error.error != QJsonParseError::NoError || !document.isArray())
            throw ServerResponseException(QStringLiteral("the answer is no JSON list"));
        std::vector<PaymentMethod> methods;
        for (const QJsonValue& item : document.array()) {
            const QJsonObject element = item.toObject();
            const QJsonValue logos = element.value(QStringLiteral("logos"));
            // A method without logos is a malformed list: none of it is offered.
            if (!item.isObject() || !logos.isObject())
                throw ServerResponseException(QStringLiteral("a payment method has no \"logos\""));
            const std::optional<QString> id = textMember(element, QStringLiteral("paymentMethod"));
            methods.push_back(PaymentMethod::make(
                PaymentMethod::getPaymentTypeId(id).value_or(PaymentType::unknown),
                textMember(element, QStringLiteral("name")).value_or(QStringLiteral("Unknown")),
                textMember(logos.toObject(), QStringLiteral("dark")).value_or(kMethodIcon)));
        }
        co_return methods;
    } catch (...) {
        printV(QStringLiteral("Meld: Failed to fetch payment types: ") +
               m_http.redact(describeError(std::current_exception())));
    }
    co_return std::vector<PaymentMethod>{};
}

QCoro::Task<std::optional<BuyProvider::Quotes>>
MeldBuyProvider::fetchQuote(CryptoCurrency::Ptr cryptoCurrency, const FiatCurrency* fiatCurrency,
                            double amount, bool isBuyAction, std::optional<PaymentType> paymentType,
                            std::optional<QString>) {
    const std::shared_ptr<MeldBuyProvider> self = shared_from_this();
    try {
        if (!fiatCurrency)
            throw ArgumentException(QStringLiteral("No fiat currency given"));
        const CryptoCurrency& crypto = requiredCurrency(cryptoCurrency);
        const std::optional<QString> method =
            paymentType ? meldPaymentMethodText(*paymentType) : std::nullopt;
        printV(QStringLiteral("Meld: Fetching buy quote: %1 -> %2, amount: %3")
                   .arg(fiatCurrency->title(), crypto.title(), shortestNumberText(amount)));
        // The amount is of the source: what is paid, the fiat of a buy and the crypto of a sale.
        const QString fiatCode = fiatCurrency->raw();
        const QString cryptoCode = crypto.title();
        std::vector<std::pair<QString, QByteArray>> body{
            {QStringLiteral("countryCode"), QByteArrayLiteral("null")},
            {QStringLiteral("destinationCurrencyCode"), jsonText(isBuyAction ? cryptoCode : fiatCode)},
            {QStringLiteral("sourceAmount"), shortestNumberText(amount).toUtf8()},
            {QStringLiteral("sourceCurrencyCode"), jsonText(isBuyAction ? fiatCode : cryptoCode)},
        };
        if (method)
            body.emplace_back(QStringLiteral("paymentMethod"), jsonText(*method));
        const QUrl url =
            serviceUrl(m_context.endpoints.meldApiHost, QStringLiteral("/payments/crypto/quote"));
        const HttpResponse response = co_await m_http.post(url, orderedJsonRaw(body), headers());
        if (response.statusCode != 200) {
            printV(QStringLiteral("Meld: the quote request was answered with status ") +
                   QString::number(response.statusCode));
            co_return std::nullopt;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw ServerResponseException(QStringLiteral("the answer is no JSON object"));
        const QJsonObject answer = document.object();
        std::shared_ptr<BuyQuote> quote = fromMeldJson(
            answer, isBuyAction,
            meldPaymentTypeByString(textMember(answer, QStringLiteral("paymentMethodType"))), self);
        quote->setFiatCurrency(*fiatCurrency);
        quote->setCryptoCurrency(cryptoCurrency);
        co_return Quotes{quote};
    } catch (...) {
        printV(QStringLiteral("Error fetching buy quote: ") +
               m_http.redact(describeError(std::current_exception())));
    }
    co_return std::nullopt;
}

QUrl MeldBuyProvider::hostedPageUrl(const BuyQuote& quote, const QString& address, bool isBuyAction,
                                    double amount) const {
    QUrl url = serviceUrl(m_context.endpoints.meldHostedPageHost, QString());
    // Written by hand: "countryCode" goes without a value.
    const QStringList query{
        QStringLiteral("publicKey=") + encoded(m_context.endpoints.meldPublicKey),
        QStringLiteral("countryCode"),
        QStringLiteral("sourceAmount=") + encoded(shortestNumberText(amount)),
        QStringLiteral("sourceCurrencyCode=") + encoded(quote.fiatCurrency().raw()),
        QStringLiteral("destinationCurrencyCode=") + encoded(quote.cryptoCurrency()->title()),
        QStringLiteral("walletAddress=") + encoded(address),
        QStringLiteral("transactionType=") + (isBuyAction ? QStringLiteral("BUY") : QStringLiteral("SELL")),
    };
    url.setQuery(query.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QCoro::Task<> MeldBuyProvider::launchProvider(QWidget* context, QString address, bool isBuyAction,
                                              std::shared_ptr<BuyQuote> quote, double amount) {
    const std::shared_ptr<MeldBuyProvider> self = shared_from_this();
    QString failure;
    try {
        if (!quote)
            throw BuySellLaunchException(QStringLiteral("No quote to launch"));
        const QUrl url = hostedPageUrl(*quote, address, isBuyAction, amount);
        openHostedPage(m_context, url);
        co_return;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    printV(QStringLiteral("Meld: the launch failed: ") + failure);
    try {
        QCoro::Task<> alert = showLaunchFailure(m_context, context, title(), failure);
        co_await std::move(alert);
    } catch (...) {
        printV(QStringLiteral("Meld: the alert could not be shown: ") +
               describeError(std::current_exception()));
    }
}

} // namespace qv
