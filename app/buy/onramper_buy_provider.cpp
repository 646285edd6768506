#include "buy/onramper_buy_provider.h"

#include "buy/buy_exceptions.h"
#include "core/spl_token.h"
#include "core/tron_token.h"
#include "core_services/print_v.h"
#include "exchange/exchange_errors.h"
#include "settings/fiat_currency.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

const QString kClientName = QStringLiteral("QovaWallet");
const QString kDefaultMethodIcon = QStringLiteral("assets/new-ui/buy_payment_methods/debit_card.svg");

// Onramper's payment-method ids; one table serves both directions.
const std::vector<std::pair<PaymentType, QString>>& paymentIds() {
    static const std::vector<std::pair<PaymentType, QString>> table{
        {PaymentType::bankTransfer, QStringLiteral("banktransfer")},
        {PaymentType::creditCard, QStringLiteral("creditcard")},
        {PaymentType::debitCard, QStringLiteral("debitcard")},
        {PaymentType::applePay, QStringLiteral("applepay")},
        {PaymentType::googlePay, QStringLiteral("googlepay")},
        {PaymentType::revolutPay, QStringLiteral("revolutpay")},
        {PaymentType::neteller, QStringLiteral("neteller")},
        {PaymentType::skrill, QStringLiteral("skrill")},
        {PaymentType::sepa, QStringLiteral("sepabanktransfer")},
        {PaymentType::sepaInstant, QStringLiteral("sepainstant")},
        {PaymentType::ach, QStringLiteral("ach")},
        {PaymentType::achInstant, QStringLiteral("iach")},
        {PaymentType::Khipu, QStringLiteral("khipu")},
        {PaymentType::palomaBanktTansfer, QStringLiteral("palomabanktransfer")},
        {PaymentType::ovo, QStringLiteral("ovo")},
        {PaymentType::zaloPay, QStringLiteral("zalopay")},
        {PaymentType::zaloBankTransfer, QStringLiteral("zalobanktransfer")},
        {PaymentType::gcash, QStringLiteral("gcash")},
        {PaymentType::imps, QStringLiteral("imps")},
        {PaymentType::dana, QStringLiteral("dana")},
        {PaymentType::ideal, QStringLiteral("ideal")},
        {PaymentType::pixPay, QStringLiteral("pix")},
    };
    return table;
}

OnramperMetadata& sharedMetadata() {
    static OnramperMetadata metadata;
    return metadata;
}

bool isTableEntry(const CryptoCurrency& currency, int raw) {
    return CryptoCurrency::safeDeserialize(raw).get() == &currency;
}

QString directionText(bool isBuyAction) {
    return isBuyAction ? QStringLiteral("buy") : QStringLiteral("sell");
}

// ---- member order ----
// Qt's JSON reader keeps an object's members sorted by name; where the answer's own order counts (the
// first limits of an entry, the order of the signature's parameters) these read the text itself. They
// run on text that QJsonDocument accepted, so every bracket and string is well formed.

qsizetype skipBlanks(const QByteArray& text, qsizetype i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    return i;
}

qsizetype stringEnd(const QByteArray& text, qsizetype i) {
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

qsizetype valueEnd(const QByteArray& text, qsizetype i) {
    if (i >= text.size())
        return i;
    if (text[i] == '"')
        return stringEnd(text, i);
    if (text[i] == '{' || text[i] == '[') {
        int depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                i = stringEnd(text, i);
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return i + 1;
            ++i;
        }
        return i;
    }
    while (i < text.size() && !QByteArrayView(",}] \t\r\n").contains(text[i]))
        ++i;
    return i;
}

// The members of a valid JSON object's text, in the text's order, each value as its own text.
std::vector<std::pair<QString, QByteArray>> membersInOrder(const QByteArray& object) {
    std::vector<std::pair<QString, QByteArray>> members;
    qsizetype i = skipBlanks(object, 0);
    if (i >= object.size() || object[i] != '{')
        return members;
    for (i = skipBlanks(object, i + 1); i < object.size() && object[i] == '"';) {
        const qsizetype keyEnd = stringEnd(object, i);
        const QString key =
            QJsonDocument::fromJson('[' + object.mid(i, keyEnd - i) + ']').array().at(0).toString();
        const qsizetype start = skipBlanks(object, skipBlanks(object, keyEnd) + 1);
        const qsizetype end = valueEnd(object, start);
        members.emplace_back(key, object.mid(start, end - start));
        i = skipBlanks(object, end);
        if (i < object.size() && object[i] == ',')
            i = skipBlanks(object, i + 1);
    }
    return members;
}

// The items of a valid JSON array's text, each as its own text.
std::vector<QByteArray> itemsInOrder(const QByteArray& array) {
    std::vector<QByteArray> items;
    qsizetype i = skipBlanks(array, 0);
    if (i >= array.size() || array[i] != '[')
        return items;
    for (i = skipBlanks(array, i + 1); i < array.size() && array[i] != ']';) {
        const qsizetype end = valueEnd(array, i);
        items.push_back(array.mid(i, end - i));
        i = skipBlanks(array, end);
        if (i < array.size() && array[i] == ',')
            i = skipBlanks(array, i + 1);
    }
    return items;
}

// The value of a member (the last one of that name, as Qt's reader takes it); empty when absent.
QByteArray memberText(const QByteArray& object, const QString& key) {
    QByteArray found;
    for (auto& [name, value] : membersInOrder(object))
        if (name == key)
            found = std::move(value);
    return found;
}

bool textIsObject(const QByteArray& text) {
    const qsizetype i = skipBlanks(text, 0);
    return i < text.size() && text[i] == '{';
}

// The limits of an entry: those of its first payment method that states any, from the first member
// of its "limits".
QuoteLimits entryLimits(const QByteArray& entry) {
    QuoteLimits limits{0.0, std::numeric_limits<double>::infinity()};
    const QByteArray methods = memberText(entry, QStringLiteral("availablePaymentMethods"));
    for (const QByteArray& method : itemsInOrder(methods)) {
        if (!textIsObject(method))
            continue;
        const QByteArray details = memberText(method, QStringLiteral("details"));
        if (!textIsObject(details))
            continue;
        const QByteArray limitsText = memberText(details, QStringLiteral("limits"));
        if (!textIsObject(limitsText))
            continue;
        const auto members = membersInOrder(limitsText);
        if (members.empty() || !textIsObject(members.front().second))
            continue;
        const QJsonObject first = QJsonDocument::fromJson(members.front().second).object();
        if (const std::optional<double> min = BuyQuote::toDouble(first.value(QStringLiteral("min"))))
            limits.min = std::round(*min);
        if (const std::optional<double> max = BuyQuote::toDouble(first.value(QStringLiteral("max"))))
            limits.max = std::round(*max);
        return limits;
    }
    return limits;
}

std::optional<ProviderRecommendation> recommendationFrom(const QString& text) {
    if (text == QLatin1String("BEST RATE"))
        return ProviderRecommendation::bestRate;
    if (text == QLatin1String("LowKyc"))
        return ProviderRecommendation::lowKyc;
    if (text == QLatin1String("SuccessRate"))
        return ProviderRecommendation::successRate;
    return std::nullopt;
}

QByteArray validJson(const QByteArray& body) {
    QJsonParseError error{};
    QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw ExchangeProviderResponseException(QStringLiteral("The answer is no JSON"));
    return body;
}

} // namespace

// ---- the provider ----

OnRamperBuyProvider::OnRamperBuyProvider(BuyProviderContext context)
    : RampProvider(std::move(context),
                   SupportedPairs::shared(providerTypeName(ProviderType::onramper), {}, {})),
      m_http({endpoints().onramperApiKey, endpoints().rampSigningApiKey}, endpoints().requestTimeout) {}

HttpHeaders OnRamperBuyProvider::apiHeaders() const {
    return {{QStringLiteral("Authorization"), endpoints().onramperApiKey},
            {QStringLiteral("accept"), QStringLiteral("application/json")}};
}

QString OnRamperBuyProvider::tagToNetwork(const QString& tag) {
    static const std::map<QString, QString> names{
        {QStringLiteral("POL"), QStringLiteral("POLYGON")},
        {QStringLiteral("ARB"), QStringLiteral("ARBITRUM")},
        {QStringLiteral("ETH"), QStringLiteral("ETHEREUM")},
        {QStringLiteral("TRX"), QStringLiteral("TRON")},
        {QStringLiteral("SOL"), QStringLiteral("SOLANA")},
        {QStringLiteral("ZEC"), QStringLiteral("ZCASH")},
    };
    const auto found = names.find(tag);
    return found == names.end() ? tag : found->second;
}

QString OnRamperBuyProvider::getNormalizeNetwork(const CryptoCurrency& currency) {
    if (isTableEntry(currency, currency_raw::btc) || isTableEntry(currency, currency_raw::eth) ||
        isTableEntry(currency, currency_raw::sol))
        return QString();
    const bool chainToken = dynamic_cast<const TronToken*>(&currency) != nullptr ||
                            dynamic_cast<const SPLToken*>(&currency) != nullptr;
    if (isTableEntry(currency, currency_raw::eos) || (chainToken && currency.title() == QLatin1String("EOS")))
        return QStringLiteral("_EOSIO");
    if (!currency.tag()) {
        static const QRegularExpression blanks(QStringLiteral("\\s"));
        return QLatin1Char('_') +
               (currency.fullName() ? QString(*currency.fullName()).remove(blanks) : currency.title());
    }
    return QLatin1Char('_') + tagToNetwork(*currency.tag());
}

QString OnRamperBuyProvider::quoteCryptoId(const CryptoCurrency& currency) {
    return currency.title() + getNormalizeNetwork(currency).toUpper();
}

QString OnRamperBuyProvider::paymentTypeCryptoId(const CryptoCurrency& currency) {
    return (currency.title() + getNormalizeNetwork(currency)).toLower();
}

QString OnRamperBuyProvider::pageCryptoId(const CryptoCurrency& currency) {
    return currency.title() + getNormalizeNetwork(currency).toLower();
}

std::optional<QString> OnRamperBuyProvider::onramperPaymentId(PaymentType type) {
    for (const auto& [known, id] : paymentIds())
        if (known == type)
            return id;
    return std::nullopt;
}

std::optional<PaymentType> OnRamperBuyProvider::paymentTypeFromOnramperId(const QString& id) {
    const QString lower = id.toLower();
    for (const auto& [type, known] : paymentIds())
        if (known == lower)
            return type;
    return std::nullopt;
}

QString OnRamperBuyProvider::getColorStr(quint32 argb) {
    // An opaque colour is its six colour digits; a translucent one keeps its alpha, and all eight digits,
    // so that it cannot read as another colour.
    if ((argb >> 24) == 0xff)
        return QStringLiteral("%1").arg(argb & 0xffffff, 6, 16, QLatin1Char('0'));
    return QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0'));
}

void OnRamperBuyProvider::forgetOnrampMetadata() {
    sharedMetadata().clear();
}

QCoro::Task<std::vector<PaymentMethod>>
OnRamperBuyProvider::getAvailablePaymentTypes(QString fiatCurrency, CryptoCurrency::Ptr cryptoCurrency,
                                              bool isBuyAction) {
    const std::shared_ptr<RampProvider> keepAlive = weak_from_this().lock();
    if (!cryptoCurrency)
        co_return std::vector<PaymentMethod>{};
    const QString cryptoId = paymentTypeCryptoId(*cryptoCurrency);
    const QString fiat = fiatCurrency.toLower();
    const QString source = isBuyAction ? fiat : cryptoId;
    const QString destination = isBuyAction ? cryptoId : fiat;
    const QUrl url = serviceUrl(
        endpoints().onramperApiHost, QStringLiteral("/supported/payment-types/") + pathSegment(source),
        {{QStringLiteral("type"), directionText(isBuyAction)}, {QStringLiteral("destination"), destination}});
    const HttpHeaders headers = apiHeaders();
    try {
        const HttpResponse response = co_await m_http.get(url, headers);
        if (response.statusCode != 200) {
            const QJsonValue message =
                QJsonDocument::fromJson(response.body).object().value(QStringLiteral("message"));
            printV(QStringLiteral("Failed to fetch available payment types: ") +
                   m_http.redact(valueText(message)));
            co_return std::vector<PaymentMethod>{};
        }
        const QJsonValue list = answerObject(response.body).value(QStringLiteral("message"));
        if (!list.isArray())
            throw ExchangeProviderResponseException(QStringLiteral("\"message\" is not a list"));
        std::vector<PaymentMethod> methods;
        for (const QJsonValue& item : list.toArray()) {
            if (!item.isObject())
                throw ExchangeProviderResponseException(QStringLiteral("A payment type is not an object"));
            methods.push_back(fromOnramperJson(item.toObject()));
        }
        co_await logRecommendedPaymentMethod(isBuyAction);
        co_return methods;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Failed to fetch available payment types: ") +
               m_http.redact(QString::fromUtf8(e.what())));
    }
    co_return std::vector<PaymentMethod>{};
}

QCoro::Task<> OnRamperBuyProvider::logRecommendedPaymentMethod(bool isBuyAction) {
    const QUrl url = serviceUrl(endpoints().onramperApiHost, QStringLiteral("/supported/defaults/all"),
                                {{QStringLiteral("type"), directionText(isBuyAction)}});
    const HttpHeaders headers = apiHeaders();
    try {
        const HttpResponse response = co_await m_http.get(url, headers);
        if (response.statusCode != 200) {
            printV(QStringLiteral("Onramper: no recommended payment method, status ") +
                   QString::number(response.statusCode));
            co_return;
        }
        const QJsonValue method = answerObject(response.body)
                                      .value(QStringLiteral("message"))
                                      .toObject()
                                      .value(QStringLiteral("recommended"))
                                      .toObject()
                                      .value(QStringLiteral("paymentMethod"));
        printV(QStringLiteral("Onramper: recommended payment method ") + m_http.redact(valueText(method)));
    } catch (const std::exception& e) {
        printV(QStringLiteral("Onramper: no recommended payment method: ") +
               m_http.redact(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<std::optional<BuyProvider::Quotes>>
OnRamperBuyProvider::fetchQuote(CryptoCurrency::Ptr cryptoCurrency, const FiatCurrency* fiatCurrency,
                                double amount, bool isBuyAction, std::optional<PaymentType> paymentType,
                                std::optional<QString> customPaymentMethodType) {
    const std::shared_ptr<RampProvider> keepAlive = weak_from_this().lock();
    if (!cryptoCurrency || !fiatCurrency)
        co_return std::nullopt;
    std::optional<QString> paymentMethod;
    if (paymentType == PaymentType::unknown)
        paymentMethod = customPaymentMethodType;
    else if (paymentType && *paymentType != PaymentType::all)
        paymentMethod = onramperPaymentId(*paymentType);

    QList<std::pair<QString, QString>> query{{QStringLiteral("amount"), amountText(amount)}};
    if (paymentMethod)
        query.append({QStringLiteral("paymentMethod"), *paymentMethod});
    query.append({QStringLiteral("clientName"), kClientName});
    if (!isBuyAction)
        query.append({QStringLiteral("type"), QStringLiteral("sell")});
    const QString cryptoId = quoteCryptoId(*cryptoCurrency);
    const QString fiat = fiatCurrency->raw();
    const QString source = isBuyAction ? fiat : cryptoId;
    const QString destination = isBuyAction ? cryptoId : fiat;
    const QUrl url = serviceUrl(endpoints().onramperApiHost,
                                QStringLiteral("/quotes/") + pathSegment(source) + QLatin1Char('/') +
                                    pathSegment(destination),
                                query);
    const HttpHeaders headers = apiHeaders();
    try {
        const HttpResponse response = co_await m_http.get(url, headers);
        if (response.statusCode != 200) {
            printV(QStringLiteral("Onramper: Failed to fetch rate"));
            co_return std::nullopt;
        }
        const QByteArray body = validJson(response.body);
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (!document.isArray())
            throw ExchangeProviderResponseException(QStringLiteral("The answer is not a list"));
        const QJsonArray entries = document.array();
        if (entries.isEmpty())
            co_return std::nullopt;
        const OnramperMetadata metadata = co_await getOnrampMetadata();
        const std::vector<QByteArray> texts = itemsInOrder(body);
        Quotes quotes;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (!entries[i].isObject())
                throw ExchangeProviderResponseException(QStringLiteral("A quote is not an object"));
            const QJsonObject entry = entries[i].toObject();
            const QJsonValue errors = entry.value(QStringLiteral("errors"));
            if (!errors.isUndefined() && !errors.isNull())
                continue;
            const QString method = requiredText(entry, QStringLiteral("paymentMethod"));
            const std::optional<QString> ramp = optionalText(entry, QStringLiteral("ramp"));
            if (!ramp || !metadata.contains(*ramp))
                continue;
            const PaymentType type = paymentTypeFromOnramperId(method).value_or(PaymentType::unknown);
            std::shared_ptr<BuyQuote> quote = fromOnramperJson(
                texts.at(std::size_t(i)), isBuyAction, metadata, type, customPaymentMethodType, self());
            setCurrencies(*quote, cryptoCurrency, *fiatCurrency);
            quotes.push_back(std::move(quote));
        }
        if (quotes.empty())
            co_return std::nullopt;
        co_return quotes;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Onramper: Failed to fetch rate ") +
               m_http.redact(QString::fromUtf8(e.what())));
    }
    co_return std::nullopt;
}

QCoro::Task<OnramperMetadata> OnRamperBuyProvider::getOnrampMetadata() {
    const std::shared_ptr<RampProvider> keepAlive = weak_from_this().lock();
    if (!sharedMetadata().empty()) {
        // A copy: the task's promise moves from what it is given.
        OnramperMetadata kept = sharedMetadata();
        co_return kept;
    }
    const QUrl url = serviceUrl(endpoints().onramperApiHost, QStringLiteral("/supported/onramps/all"));
    const HttpHeaders headers = apiHeaders();
    try {
        const HttpResponse response = co_await m_http.get(url, headers);
        if (response.statusCode != 200) {
            printV(QStringLiteral("Failed to fetch onramp metadata"));
            co_return OnramperMetadata{};
        }
        const QJsonValue list = answerObject(response.body).value(QStringLiteral("message"));
        if (!list.isArray())
            throw ExchangeProviderResponseException(QStringLiteral("\"message\" is not a list"));
        OnramperMetadata loaded;
        for (const QJsonValue& item : list.toArray()) {
            if (!item.isObject())
                throw ExchangeProviderResponseException(QStringLiteral("A ramp is not an object"));
            const QJsonObject ramp = item.toObject();
            const QString id = requiredText(ramp, QStringLiteral("id"));
            const QString displayName = requiredText(ramp, QStringLiteral("displayName"));
            const QString svg =
                requiredText(requiredObject(ramp, QStringLiteral("icons")), QStringLiteral("svg"));
            loaded[id] = OnramperRampMetadata{displayName, svg};
        }
        // Only a complete list is kept: a failure above leaves the shared one empty for the next fetch.
        sharedMetadata() = loaded;
        co_return loaded;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error occurred: ") + m_http.redact(QString::fromUtf8(e.what())));
    }
    co_return OnramperMetadata{};
}

QCoro::Task<OnramperParams> OnRamperBuyProvider::getOnramperSignatureParams(OnramperParams fields) {
    const std::shared_ptr<RampProvider> keepAlive = weak_from_this().lock();
    OrderedJson members;
    for (const auto& [name, value] : fields)
        members.emplace_back(name, QJsonValue(value));
    const QByteArray body = orderedJsonRaw({{QStringLiteral("fields"), orderedJsonText(members)}});
    const HttpHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                              {QStringLiteral("x-api-key"), endpoints().rampSigningApiKey}};
    const QUrl url = serviceUrl(endpoints().rampSigningHost, QStringLiteral("/api/onramper/v2"));
    const HttpResponse response = co_await m_http.post(url, body, headers);
    if (response.statusCode != 200)
        throw OnramperSignatureException(QStringLiteral("Provider currently unavailable. Status: ") +
                                         QString::number(response.statusCode) + QLatin1Char(' ') +
                                         m_http.redact(response.text()));
    OnramperParams params;
    try {
        const QJsonObject answer = answerObject(response.body);
        const QByteArray signature = memberText(response.body, QStringLiteral("signature"));
        if (!textIsObject(signature))
            throw ExchangeProviderResponseException(QStringLiteral("\"signature\" is not an object"));
        for (const auto& [name, value] : membersInOrder(signature)) {
            const QJsonValue text = QJsonDocument::fromJson('[' + value + ']').array().at(0);
            if (!text.isString())
                throw ExchangeProviderResponseException(QStringLiteral("\"%1\" is not a text").arg(name));
            params.emplace_back(name, text.toString());
        }
        params.emplace_back(QStringLiteral("endUserIpHash"),
                            requiredText(answer, QStringLiteral("endUserIpHash")));
    } catch (const ExchangeProviderResponseException& e) {
        throw OnramperSignatureException(QStringLiteral("Unreadable signature: ") + e.message());
    }
    co_return params;
}

QCoro::Task<> OnRamperBuyProvider::launchProvider(QWidget* launchingPage, QString address, bool isBuyAction,
                                                  std::shared_ptr<BuyQuote> quote, double amount) {
    const std::shared_ptr<RampProvider> keepAlive = weak_from_this().lock();
    if (!quote)
        throw BuySellLaunchException(QStringLiteral("No quote to launch"));
    // The page is read before the first wait: it may be gone afterwards.
    OnramperParams colors;
    if (context().ui && context().ui->pageColors) {
        const BuyPageColors scheme = context().ui->pageColors(launchingPage);
        colors = {
            {QStringLiteral("primaryColor"), getColorStr(scheme.primary)},
            {QStringLiteral("secondaryColor"), getColorStr(scheme.surface)},
            {QStringLiteral("containerColor"), getColorStr(scheme.surface)},
            {QStringLiteral("primaryTextColor"), getColorStr(scheme.onSurface)},
            {QStringLiteral("secondaryTextColor"),
             getColorStr(scheme.onSurfaceVariant.value_or(scheme.onSurface))},
            {QStringLiteral("cardColor"), getColorStr(scheme.surfaceContainer.value_or(scheme.surface))}};
    }
    const std::optional<QString> paymentMethod = quote->paymentType() == PaymentType::unknown
                                                     ? quote->customPaymentMethodType()
                                                     : onramperPaymentId(quote->paymentType());
    const CryptoCurrency::Ptr& crypto = quote->cryptoCurrency();
    const QString network = tagToNetwork(crypto->tag().value_or(crypto->title())).toLower();
    const QString networkWallets = network + QLatin1Char(':') + address;
    const QString apiKey = endpoints().onramperApiKey;

    OnramperParams fields{{QStringLiteral("apiKey"), apiKey},
                          {QStringLiteral("networkWallets"), networkWallets}};
    const OnramperParams signature = co_await getOnramperSignatureParams(std::move(fields));

    OnramperParams params{{QStringLiteral("apiKey"), apiKey},
                          {QStringLiteral("networkWallets"), networkWallets},
                          {QStringLiteral("txnType"), directionText(isBuyAction)},
                          {QStringLiteral("txnFiat"), quote->fiatCurrency().raw()},
                          {QStringLiteral("txnCrypto"), pageCryptoId(*crypto)},
                          {QStringLiteral("txnAmount"), amountText(amount)},
                          {QStringLiteral("skipTransactionScreen"), QStringLiteral("true")}};
    if (paymentMethod)
        params.emplace_back(QStringLiteral("txnPaymentMethod"), *paymentMethod);
    params.emplace_back(QStringLiteral("txnOnramp"), quote->rampId().value_or(QString()));
    params.emplace_back(QStringLiteral("supportSwap"), QStringLiteral("false"));
    params.insert(params.end(), colors.begin(), colors.end());
    for (const auto& [name, value] : signature) {
        auto present =
            std::find_if(params.begin(), params.end(), [&](const auto& p) { return p.first == name; });
        if (present != params.end())
            present->second = value;
        else
            params.emplace_back(name, value);
    }
    const QUrl page = serviceUrl(endpoints().onramperHostedPageHost, QString(),
                                 QList<std::pair<QString, QString>>(params.begin(), params.end()));
    const bool opened =
        context().linkOpener && context().linkOpener->open && context().linkOpener->open(page);
    if (!opened)
        // The address carries the key: it stays out of the message.
        throw BuySellLaunchException(QStringLiteral("Could not launch URL ") +
                                     m_http.redact(page.toString()));
}

// ---- parsers ----

PaymentMethod fromOnramperJson(const QJsonObject& entry) {
    const std::optional<QString> id = optionalText(entry, QStringLiteral("paymentTypeId"));
    const QString name = optionalText(entry, QStringLiteral("name")).value_or(QStringLiteral("Unknown"));
    const QString icon = optionalText(entry, QStringLiteral("icon")).value_or(kDefaultMethodIcon);
    optionalText(entry, QStringLiteral("description"));
    return PaymentMethod::make(PaymentMethod::getPaymentTypeId(id).value_or(PaymentType::unknown), name, icon,
                               id);
}

std::shared_ptr<BuyQuote> fromOnramperJson(const QByteArray& entryText, bool isBuyAction,
                                           const OnramperMetadata& metadata, PaymentType paymentType,
                                           std::optional<QString> customPaymentMethodType,
                                           std::shared_ptr<BuyProvider> provider) {
    const QJsonObject entry = answerObject(entryText);
    const auto number = [&](const char* key) {
        return BuyQuote::toDouble(entry.value(QLatin1String(key))).value_or(0.0);
    };
    BuyQuote::Values values;
    values.rate = number("rate");
    values.networkFee = number("networkFee");
    values.transactionFee = number("transactionFee");
    // In cents, as its two-decimal text reads.
    values.feeAmount = QString::number(values.networkFee + values.transactionFee, 'f', 2).toDouble();
    values.payout = number("payout");
    const QString rampId = optionalText(entry, QStringLiteral("ramp")).value_or(QString());
    const auto ramp = metadata.find(rampId);
    values.rampId = rampId;
    values.rampName = ramp == metadata.end() ? QString() : ramp->second.displayName;
    values.rampIconPath = ramp == metadata.end() ? QString() : ramp->second.svg;
    values.quoteId = optionalText(entry, QStringLiteral("quoteId")).value_or(QString());
    const QJsonValue recommendations = entry.value(QStringLiteral("recommendations"));
    if (!recommendations.isUndefined() && !recommendations.isNull() && !recommendations.isArray())
        throw ExchangeProviderResponseException(QStringLiteral("\"recommendations\" is not a list"));
    for (const QJsonValue& item : recommendations.toArray())
        if (const std::optional<ProviderRecommendation> r = recommendationFrom(item.toString()))
            values.recommendations.push_back(*r);
    values.limits = entryLimits(entryText);
    values.paymentType = paymentType;
    values.customPaymentMethodType = std::move(customPaymentMethodType);
    values.provider = std::move(provider);
    values.isBuyAction = isBuyAction;
    return std::make_shared<BuyQuote>(std::move(values));
}

} // namespace qv
