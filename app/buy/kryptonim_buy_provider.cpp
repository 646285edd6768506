#include "buy/kryptonim_buy_provider.h"

#include "buy/buy_exceptions.h"
#include "buy/wallet_signed_launch.h"
#include "core/number_text.h"
#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "settings/fiat_currency.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace qv {

namespace {

const QString kMethodIcon = QStringLiteral("assets/new-ui/buy_payment_methods/debit_card.svg");

bool isTable(const CryptoCurrency& currency, int raw) {
    return CryptoCurrency::safeDeserialize(raw).get() == &currency;
}

std::optional<QString> textMember(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<PaymentType> offerPaymentType(const QJsonObject& offer) {
    return PaymentMethod::getPaymentTypeId(textMember(offer, QStringLiteral("payment_method")));
}

QJsonObject offerObject(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        throw ServerResponseException(QStringLiteral("Kryptonim: the offer has no \"%1\" object").arg(key));
    return value.toObject();
}

// The offers of an answer: none when it has no "data"; a "data" that is no list of objects is a
// malformed answer.
std::optional<QJsonArray> offersOf(const QJsonObject& answer) {
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (data.isUndefined() || data.isNull())
        return std::nullopt;
    if (!data.isArray())
        throw ServerResponseException(QStringLiteral("Kryptonim: \"data\" is not a list"));
    return data.toArray();
}

} // namespace

std::shared_ptr<BuyQuote> fromKryptonimJson(const QJsonObject& json, PaymentType paymentType,
                                            std::shared_ptr<BuyProvider> provider) {
    const QJsonObject fees = offerObject(json, QStringLiteral("fees"));
    const QJsonObject limits = offerObject(json, QStringLiteral("limits"));
    const auto number = [](const QJsonObject& object, const char* key) {
        return BuyQuote::toDouble(object.value(QLatin1String(key))).value_or(0.0);
    };
    const double amount = number(json, "amount");
    const double converted = number(json, "converted_amount");
    BuyQuote::Values values;
    values.limits.min = number(limits, "min_amount");
    values.limits.max = BuyQuote::toDouble(limits.value(QStringLiteral("max_amount")))
                            .value_or(std::numeric_limits<double>::infinity());
    values.rate = amount / converted;
    values.feeAmount = number(fees, "totalFee");
    values.networkFee = number(fees, "network_fee");
    values.transactionFee = number(fees, "operation_fee");
    // "amount" is the fiat paid; what the buyer receives is the crypto.
    values.payout = converted;
    values.paymentType = paymentType;
    values.provider = std::move(provider);
    values.isBuyAction = true;
    return std::make_shared<BuyQuote>(std::move(values));
}

KryptonimBuyProvider::KryptonimBuyProvider(BuyProviderContext context)
    : m_context(std::move(context)),
      m_http({m_context.endpoints.kryptonimApiKey}, m_context.endpoints.requestTimeout),
      m_pairs(SupportedPairs::shared(providerTypeName(ProviderType::kriptonim), {}, {})) {}

QString KryptonimBuyProvider::normalizeBlockChain(const CryptoCurrency& currency) {
    static const std::pair<const char*, const char*> byTag[] = {
        {"ETH", "Ethereum"}, {"BASE", "Base"},       {"ARB", "Arbitrum"},
        {"POL", "Polygon"},  {"AVAXC", "Avalanche"}, {"SOL", "Solana"},
    };
    const std::optional<QString>& tag = currency.tag();
    for (const auto& [name, chain] : byTag)
        if (tag == QLatin1String(name))
            return QString::fromLatin1(chain);
    if (isTable(currency, currency_raw::btc))
        return QStringLiteral("Bitcoin");
    if (isTable(currency, currency_raw::ltc))
        return QStringLiteral("Litecoin");
    if (isTable(currency, currency_raw::eth))
        return QStringLiteral("Ethereum");
    return currency.fullName().value_or(QString());
}

QString KryptonimBuyProvider::normalizePaymentMethod(PaymentType type) {
    switch (type) {
    case PaymentType::bankTransfer:
        return QStringLiteral("bank");
    case PaymentType::creditCard:
    case PaymentType::debitCard:
        return QStringLiteral("card");
    default:
        return paymentTypeName(type).toLower();
    }
}

QCoro::Task<QJsonObject> KryptonimBuyProvider::getExchangeRates(CryptoCurrency::Ptr cryptoCurrency,
                                                                QString fiatCode, double amount) {
    try {
        const CryptoCurrency& currency = requiredCurrency(cryptoCurrency);
        const QByteArray body = orderedJsonRaw({
            {QStringLiteral("amount"), shortestNumberText(amount).toUtf8()},
            {QStringLiteral("currency"), jsonText(fiatCode)},
            {QStringLiteral("converted_currency"), jsonText(currency.title())},
            {QStringLiteral("blockchain"), jsonText(normalizeBlockChain(currency))},
            {QStringLiteral("quote_currency"), jsonText(fiatCode)},
        });
        const QUrl url =
            serviceUrl(m_context.endpoints.kryptonimApiHost, QStringLiteral("/v2/ramp/buy/quotes"),
                       {{QStringLiteral("m"), m_context.endpoints.kryptonimPartnerId}});
        const HttpHeaders headers{{QStringLiteral("accept"), QStringLiteral("application/json")},
                                  {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                                  {QStringLiteral("Authorization"), m_context.endpoints.kryptonimApiKey}};
        const HttpResponse response = co_await m_http.post(url, body, headers);
        // A refused key is answered like a success, without offers.
        if (response.statusCode == 200 || response.statusCode == 201 || response.statusCode == 401) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
            if (error.error == QJsonParseError::NoError && document.isObject())
                co_return document.object();
            printV(QStringLiteral("Kryptonim: the quotes answer is no JSON object"));
        } else {
            printV(QStringLiteral("Kryptonim: the quotes request was answered with status ") +
                   QString::number(response.statusCode));
        }
    } catch (...) {
        printV(QStringLiteral("Kryptonim: the quotes request failed: ") +
               m_http.redact(describeError(std::current_exception())));
    }
    co_return QJsonObject();
}

QCoro::Task<std::vector<PaymentMethod>>
KryptonimBuyProvider::getAvailablePaymentTypes(QString fiatCurrency, CryptoCurrency::Ptr cryptoCurrency,
                                               bool isBuyAction) {
    // Its API has no sell side.
    if (!isBuyAction)
        co_return std::vector<PaymentMethod>{};
    const std::shared_ptr<KryptonimBuyProvider> self = shared_from_this();
    const QJsonObject answer =
        co_await getExchangeRates(std::move(cryptoCurrency), std::move(fiatCurrency), 100);
    std::vector<PaymentMethod> methods;
    const std::optional<QJsonArray> offers = offersOf(answer);
    if (!offers)
        co_return methods;
    for (const QJsonValue& offer : *offers) {
        if (!offer.isObject())
            throw ServerResponseException(QStringLiteral("Kryptonim: an offer is no JSON object"));
        const std::optional<QString> method = textMember(offer.toObject(), QStringLiteral("payment_method"));
        methods.push_back(
            PaymentMethod::make(PaymentMethod::getPaymentTypeId(method).value_or(PaymentType::unknown),
                                method.value_or(QStringLiteral("Unknown")), kMethodIcon));
    }
    co_return methods;
}

QCoro::Task<std::optional<BuyProvider::Quotes>>
KryptonimBuyProvider::fetchQuote(CryptoCurrency::Ptr cryptoCurrency, const FiatCurrency* fiatCurrency,
                                 double amount, bool isBuyAction, std::optional<PaymentType> paymentType,
                                 std::optional<QString>) {
    // Its API prices purchases only: a sell would be priced as a purchase.
    if (!isBuyAction || !cryptoCurrency || !fiatCurrency)
        co_return std::nullopt;
    const std::shared_ptr<KryptonimBuyProvider> self = shared_from_this();
    printV(QStringLiteral("Kryptonim: Fetching quote: %1 -> %2, amount: %3")
               .arg(fiatCurrency->title(), cryptoCurrency->title(), shortestNumberText(amount)));
    const QJsonObject answer = co_await getExchangeRates(cryptoCurrency, fiatCurrency->title(), amount);
    const std::optional<QJsonArray> offers = offersOf(answer);
    if (!offers || offers->isEmpty())
        co_return std::nullopt;
    const bool anyMethod = !paymentType || *paymentType == PaymentType::all;
    std::optional<QJsonObject> chosen;
    if (anyMethod) {
        chosen = offers->first().toObject();
    } else {
        for (const QJsonValue& offer : *offers)
            if (offer.isObject() && offerPaymentType(offer.toObject()) == paymentType) {
                chosen = offer.toObject();
                break;
            }
    }
    if (!chosen)
        co_return std::nullopt;
    std::shared_ptr<BuyQuote> quote =
        fromKryptonimJson(*chosen, offerPaymentType(*chosen).value_or(PaymentType::unknown), self);
    quote->setFiatCurrency(*fiatCurrency);
    quote->setCryptoCurrency(cryptoCurrency);
    co_return Quotes{quote};
}

QUrl KryptonimBuyProvider::redirectFormUrl(const BuyQuote& quote, const QString& address,
                                           double amount) const {
    return serviceUrl(m_context.endpoints.kryptonimFormHost, QStringLiteral("/redirect-form"),
                      {{QStringLiteral("amount"), QString::number(std::trunc(amount), 'f', 0)},
                       {QStringLiteral("currency"), quote.fiatCurrency().raw()},
                       {QStringLiteral("convertedCurrency"), quote.cryptoCurrency()->title()},
                       {QStringLiteral("blockchain"), normalizeBlockChain(*quote.cryptoCurrency())},
                       {QStringLiteral("address"), address},
                       {QStringLiteral("paymentMethod"), normalizePaymentMethod(quote.paymentType())}});
}

QCoro::Task<> KryptonimBuyProvider::launchProvider(QWidget* context, QString address, bool,
                                                   std::shared_ptr<BuyQuote> quote, double amount) {
    const std::shared_ptr<KryptonimBuyProvider> self = shared_from_this();
    QString failure;
    try {
        if (!quote)
            throw BuySellLaunchException(QStringLiteral("No quote to launch"));
        const QUrl url = redirectFormUrl(*quote, address, amount);
        openHostedPage(m_context, url);
        co_return;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    printV(QStringLiteral("Kryptonim: the launch failed: ") + failure);
    const std::shared_ptr<BuyLaunchUi> ui = m_context.ui;
    if (!ui || !ui->showAlert)
        co_return;
    try {
        co_await ui->showAlert(context, title(),
                               QStringLiteral("Payment provider is unavailable: ") + failure);
    } catch (...) {
        printV(QStringLiteral("Kryptonim: the alert could not be shown: ") +
               describeError(std::current_exception()));
    }
}

} // namespace qv
