#include "buy/dfx/dfx_buy_provider.h"

#include "buy/buy_exceptions.h"
#include "buy/wallet_signed_launch.h"
#include "core/number_text.h"
#include "core/wallet_base.h"
#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"
#include "exchange/exchange_errors.h"
#include "exchange/provider_conventions.h"
#include "settings/fiat_currency.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace qv {

namespace {

const QString kSignMessagePrefix = QStringLiteral("By_signing_this_message,_you_confirm_that_you_are_the_"
                                                  "sole_owner_of_the_provided_Blockchain_address._Your_ID:_");
const QString kClientName = QStringLiteral("QovaWallet");

HttpHeaders acceptJson() {
    return {{QStringLiteral("accept"), QStringLiteral("application/json")}};
}

// The coins DFX trades; of these, the ones on the Ethereum and Polygon networks are left out of the pairs
// (Polygon's own entry is tagged "POL" and goes with them).
bool servedCrypto(const CryptoCurrency& currency) {
    static const int served[] = {currency_raw::xmr,       currency_raw::btc, currency_raw::eth,
                                 currency_raw::maticpoly, currency_raw::sol, currency_raw::zano,
                                 currency_raw::trx};
    bool listed = false;
    for (const int raw : served)
        listed = listed || CryptoCurrency::safeDeserialize(raw).get() == &currency;
    const std::optional<QString>& tag = currency.tag();
    return listed && tag != QStringLiteral("ETH") && tag != QStringLiteral("POL");
}

std::shared_ptr<const SupportedPairs> dfxPairs() {
    std::vector<CryptoCurrency::Ptr> leaveOutCrypto;
    for (const auto& currency : CryptoCurrency::all())
        if (!servedCrypto(*currency))
            leaveOutCrypto.push_back(currency);
    std::vector<const FiatCurrency*> leaveOutFiat;
    for (const FiatCurrency* fiat : FiatCurrency::all())
        if (fiat->raw() != QLatin1String("CHF") && fiat->raw() != QLatin1String("EUR"))
            leaveOutFiat.push_back(fiat);
    return SupportedPairs::shared(QStringLiteral("dfx"), leaveOutCrypto, leaveOutFiat);
}

// A JSON number (an integer or a real); anything else counts as absent.
std::optional<double> jsonNumber(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

QString statusText(const HttpResponse& response) {
    return QString::number(response.statusCode);
}

// The "message" of a JSON object body, when it has a text one.
std::optional<QString> bodyMessage(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue message = document.object().value(QStringLiteral("message"));
    if (!message.isString())
        return std::nullopt;
    return message.toString();
}

QString directionText(bool isBuyAction) {
    return isBuyAction ? QStringLiteral("buy") : QStringLiteral("sell");
}

// An id that is a whole JSON number, as DFX's fiat ids are.
std::optional<qint64> integerId(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 9007199254740991.0)
        return std::nullopt;
    return qint64(number);
}

} // namespace

DFXBuyProvider::DFXBuyProvider(BuyProviderContext context) : RampProvider(std::move(context), dfxPairs()) {}

QString DFXBuyProvider::title() const {
    return QStringLiteral("DFX");
}

QString DFXBuyProvider::lightIcon() const {
    return QStringLiteral("assets/images/dfx_light.png");
}

QString DFXBuyProvider::darkIcon() const {
    return QStringLiteral("assets/images/dfx_dark.png");
}

// DFX names a chain as the wallet type is shown.
QString DFXBuyProvider::blockchainName(WalletType type) {
    return walletTypeToDisplayName(type);
}

PaymentType dfxPaymentType(const QString& name) {
    if (name == QLatin1String("Bank"))
        return PaymentType::bankTransfer;
    if (name == QLatin1String("Card"))
        return PaymentType::creditCard;
    if (name == QLatin1String("Instant"))
        return PaymentType::sepa;
    return PaymentType::unknown;
}

QString dfxPaymentMethodName(std::optional<PaymentType> paymentType) {
    if (!paymentType || *paymentType == PaymentType::all || *paymentType == PaymentType::bankTransfer)
        return QStringLiteral("Bank");
    if (*paymentType == PaymentType::creditCard)
        return QStringLiteral("Card");
    if (*paymentType == PaymentType::sepa)
        return QStringLiteral("Instant");
    return paymentTypeName(*paymentType);
}

PaymentMethod fromDFX(const QString& name, PaymentType type) {
    return PaymentMethod::make(type, name,
                               QStringLiteral("assets/new-ui/buy_payment_methods/debit_card.svg"));
}

std::shared_ptr<BuyQuote> fromDFXJson(const QJsonObject& answer, bool isBuyAction, PaymentType paymentType,
                                      std::shared_ptr<BuyProvider> provider) {
    const QJsonValue fees = answer.value(QStringLiteral("fees"));
    if (!fees.isObject())
        throw ExchangeProviderResponseException(QStringLiteral("DFX: the quote's \"fees\" is not an object"));
    const QJsonObject feeObject = fees.toObject();
    const auto number = [](const QJsonObject& object, const char* key) {
        return BuyQuote::toDouble(object.value(QLatin1String(key)));
    };
    const double exchangeRate = number(answer, "exchangeRate").value_or(0.0);
    BuyQuote::Values values;
    // A sale is priced the other way round: DFX states crypto per fiat unit.
    values.rate = isBuyAction ? exchangeRate : 1.0 / exchangeRate;
    values.feeAmount = number(answer, "feeAmount").value_or(0.0);
    values.networkFee = number(feeObject, "network").value_or(0.0);
    values.transactionFee = number(feeObject, "rate").value_or(0.0);
    values.payout = number(answer, "payout").value_or(0.0);
    values.limits.min = number(answer, "minVolume").value_or(0.0);
    values.limits.max = number(answer, "maxVolume").value_or(std::numeric_limits<double>::infinity());
    values.recommendations = {ProviderRecommendation::lowKyc};
    values.paymentType = paymentType;
    values.provider = std::move(provider);
    values.isBuyAction = isBuyAction;
    return std::make_shared<BuyQuote>(std::move(values));
}

QString DFXBuyProvider::getSignMessage(const QString& address) {
    return kSignMessagePrefix + address;
}

QCoro::Task<QString> DFXBuyProvider::getSignature(QString message, QString address) {
    const std::shared_ptr<WalletBase> wallet = context().wallet;
    if (!wallet)
        throw BadWalletTypeException(QStringLiteral("WalletType is not available for DFX ") +
                                     enumToString(WalletType::none));
    switch (wallet->type()) {
    case WalletType::monero:
    case WalletType::bitcoin:
    case WalletType::litecoin:
    case WalletType::bitcoinCash:
    case WalletType::zano: {
        QCoro::Task<QString> signing = wallet->signMessage(message, address);
        co_return co_await std::move(signing);
    }
    case WalletType::ethereum:
    case WalletType::polygon:
    case WalletType::solana:
    case WalletType::tron:
    case WalletType::base:
    case WalletType::arbitrum:
    case WalletType::bsc:
    case WalletType::robinhood: {
        QCoro::Task<QString> signing = wallet->signMessage(message, std::nullopt);
        co_return co_await std::move(signing);
    }
    default:
        break;
    }
    throw BadWalletTypeException(QStringLiteral("WalletType is not available for DFX ") +
                                 enumToString(wallet->type()));
}

QCoro::Task<QJsonObject> DFXBuyProvider::fetchFiatCredentials(QString fiatCode) {
    const ProviderHttp http({}, context().endpoints.requestTimeout);
    try {
        QCoro::Task<HttpResponse> asking =
            http.get(serviceUrl(context().endpoints.dfxApiHost, QStringLiteral("/v1/fiat")), acceptJson());
        const HttpResponse response = co_await std::move(asking);
        if (response.statusCode != 200) {
            printV(QStringLiteral("DFX Failed to fetch fiat currencies: ") + statusText(response));
            co_return QJsonObject();
        }
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        if (!document.isArray())
            throw ExchangeProviderResponseException(QStringLiteral("the fiat list is not a JSON list"));
        for (const QJsonValue& item : document.array()) {
            const QJsonObject fiat = item.toObject();
            if (fiat.value(QStringLiteral("name")) == QJsonValue(fiatCode))
                co_return fiat;
        }
        printV(QStringLiteral("DFX does not support fiat: ") + fiatCode);
    } catch (const std::exception& e) {
        printV(QStringLiteral("DFX Error fetching fiat currencies: ") + QString::fromUtf8(e.what()));
    }
    co_return QJsonObject();
}

QCoro::Task<QJsonObject> DFXBuyProvider::fetchAssetCredential(QString assetName) {
    const QString blockchain = context().wallet ? blockchainName(context().wallet->type()) : QString();
    const ProviderHttp http({}, context().endpoints.requestTimeout);
    try {
        QCoro::Task<HttpResponse> asking =
            http.get(serviceUrl(context().endpoints.dfxApiHost, QStringLiteral("/v1/asset"),
                                {{QStringLiteral("blockchains"), blockchain}}),
                     acceptJson());
        const HttpResponse response = co_await std::move(asking);
        if (response.statusCode != 200) {
            printV(QStringLiteral("DFX: Failed to fetch assets: ") + statusText(response));
            co_return QJsonObject();
        }
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        if (document.isObject())
            co_return document.object();
        if (document.isArray()) {
            // Only the asset itself: another coin of the chain is never taken in its place.
            for (const QJsonValue& item : document.array()) {
                const QJsonObject asset = item.toObject();
                const QJsonValue dexName = asset.value(QStringLiteral("dexName"));
                if (!dexName.isUndefined() && !dexName.isNull() &&
                    valueText(dexName).compare(assetName, Qt::CaseInsensitive) == 0)
                    co_return asset;
            }
        }
        printV(QStringLiteral("DFX: Does not support this asset name : ") + blockchain);
    } catch (const std::exception& e) {
        printV(QStringLiteral("DFX: Error fetching assets: ") + QString::fromUtf8(e.what()));
    }
    co_return QJsonObject();
}

QCoro::Task<std::vector<PaymentMethod>>
DFXBuyProvider::getAvailablePaymentTypes(QString fiatCurrency, CryptoCurrency::Ptr cryptoCurrency,
                                         bool isBuyAction) {
    const std::shared_ptr<BuyProvider> keep = self();
    std::vector<PaymentMethod> methods;
    if (isBuyAction) {
        QCoro::Task<QJsonObject> asking = fetchFiatCredentials(fiatCurrency);
        const QJsonObject fiat = co_await std::move(asking);
        if (fiat.isEmpty())
            co_return methods;
        const QJsonValue limits = fiat.value(QStringLiteral("limits"));
        if (!limits.isObject()) {
            printV(QStringLiteral("DFX: the fiat's \"limits\" is not an object"));
            co_return methods;
        }
        const QJsonObject byMethod = limits.toObject();
        for (auto it = byMethod.begin(); it != byMethod.end(); ++it) {
            if (!it.value().isObject()) {
                printV(QStringLiteral("DFX: the limits of ") + it.key() +
                       QStringLiteral(" are not an object"));
                co_return std::vector<PaymentMethod>();
            }
            const QJsonObject limit = it.value().toObject();
            const auto min = jsonNumber(limit.value(QStringLiteral("minVolume")));
            const auto max = jsonNumber(limit.value(QStringLiteral("maxVolume")));
            if (min && max && *min > 0 && *max > 0)
                methods.push_back(fromDFX(it.key(), dfxPaymentType(it.key())));
        }
        co_return methods;
    }
    if (!cryptoCurrency)
        co_return methods;
    QCoro::Task<QJsonObject> asking = fetchAssetCredential(cryptoCurrency->title());
    const QJsonObject asset = co_await std::move(asking);
    if (!asset.isEmpty() && asset.value(QStringLiteral("sellable")) == QJsonValue(true)) {
        for (const QString& name :
             {QStringLiteral("Bank"), QStringLiteral("Card"), QStringLiteral("Instant")})
            methods.push_back(fromDFX(name, dfxPaymentType(name)));
    }
    co_return methods;
}

QCoro::Task<std::optional<BuyProvider::Quotes>>
DFXBuyProvider::fetchQuote(CryptoCurrency::Ptr cryptoCurrency, const FiatCurrency* fiatCurrency,
                           double amount, bool isBuyAction, std::optional<PaymentType> paymentType,
                           std::optional<QString>) {
    const std::shared_ptr<BuyProvider> keep = self();
    if (!cryptoCurrency || !fiatCurrency)
        co_return std::nullopt;
    if (isBuyAction && fiatCurrency->raw() != QLatin1String("EUR") &&
        fiatCurrency->raw() != QLatin1String("CHF"))
        co_return std::nullopt;
    const QString method = dfxPaymentMethodName(paymentType);
    try {
        QCoro::Task<QJsonObject> askingFiat = fetchFiatCredentials(fiatCurrency->raw());
        const QJsonObject fiat = co_await std::move(askingFiat);
        QCoro::Task<QJsonObject> askingAsset = fetchAssetCredential(cryptoCurrency->title());
        const QJsonObject asset = co_await std::move(askingAsset);
        if (!fiat.contains(QStringLiteral("id")) || !asset.contains(QStringLiteral("id")))
            co_return std::nullopt;
        const std::optional<qint64> fiatId = integerId(fiat.value(QStringLiteral("id")));
        if (!fiatId) {
            printV(QStringLiteral("DFX Error fetching buy quote: the fiat id is not an integer"));
            co_return std::nullopt;
        }
        const QString source = isBuyAction ? fiatCurrency->title() : cryptoCurrency->title();
        const QString target = isBuyAction ? cryptoCurrency->title() : fiatCurrency->title();
        printV(QStringLiteral("DFX: Fetching ") + directionText(isBuyAction) + QStringLiteral(" quote: ") +
               source + QStringLiteral(" -> ") + target + QStringLiteral(", amount: ") +
               shortestNumberText(amount) + QStringLiteral(", paymentMethod: ") + method);

        const OrderedJson body = {
            {QStringLiteral("currency"), QJsonObject{{QStringLiteral("id"), double(*fiatId)}}},
            {QStringLiteral("asset"), QJsonObject{{QStringLiteral("id"), asset.value(QStringLiteral("id"))}}},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("targetAmount"), 0},
            {QStringLiteral("paymentMethod"), method},
            {QStringLiteral("discountCode"), QString()},
        };
        HttpHeaders headers = acceptJson();
        headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        const QUrl url =
            serviceUrl(context().endpoints.dfxApiHost,
                       QStringLiteral("/v1/") + directionText(isBuyAction) + QStringLiteral("/quote"));
        // The wrapper's own PUT has no time limit; this one keeps the provider's.
        const std::unique_ptr<HttpRequestClient> client = ProxyWrapper::instance().getHttpIOClient();
        QCoro::Task<HttpResponse> asking =
            ProxyWrapper::make(*client, headers, RequestMethod::put, url, kProviderAnswerLimit,
                               orderedJsonText(body), context().endpoints.requestTimeout);
        const HttpResponse response = co_await std::move(asking);
        if (response.statusCode != 200) {
            if (const auto message = bodyMessage(response.body))
                printV(QStringLiteral("DFX Error: ") + *message);
            else
                printV(QStringLiteral("DFX Failed to fetch buy quote: ") + statusText(response));
            co_return std::nullopt;
        }
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        if (!document.isObject()) {
            printV(QStringLiteral("DFX: Unexpected data type: ") +
                   (document.isArray() ? QStringLiteral("list") : QStringLiteral("not JSON")));
            co_return std::nullopt;
        }
        const QJsonObject answer = document.object();
        const QJsonValue answeredMethod = answer.value(QStringLiteral("paymentMethod"));
        const PaymentType answeredType =
            answeredMethod.isString() ? dfxPaymentType(answeredMethod.toString()) : PaymentType::unknown;
        std::shared_ptr<BuyQuote> quote = fromDFXJson(answer, isBuyAction, answeredType, keep);
        quote->setFiatCurrency(*fiatCurrency);
        quote->setCryptoCurrency(cryptoCurrency);
        co_return Quotes{std::move(quote)};
    } catch (const std::exception& e) {
        printV(QStringLiteral("DFX Error fetching buy quote: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<QString> DFXBuyProvider::auth(QString address) {
    const QString message = getSignMessage(address);
    QCoro::Task<QString> signing = getSignature(message, address);
    const QString signature = co_await std::move(signing);

    const OrderedJson body = {
        {QStringLiteral("wallet"), kClientName},
        {QStringLiteral("address"), address},
        {QStringLiteral("signature"), signature},
    };
    const ProviderHttp http({signature}, context().endpoints.requestTimeout);
    QCoro::Task<HttpResponse> asking = http.post(
        serviceUrl(context().endpoints.dfxApiHost, QStringLiteral("/v1/auth")), orderedJsonText(body),
        {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}});
    const HttpResponse response = co_await std::move(asking);
    if (response.statusCode == 201) {
        const QJsonObject answer = answerObject(response.body);
        const QJsonValue token = answer.value(QStringLiteral("accessToken"));
        if (!token.isString())
            throw BuySellProviderResponseException(QStringLiteral("DFX answered no session token"));
        co_return token.toString();
    }
    const QJsonObject answer = answerObject(response.body);
    const QJsonValue messageValue = answer.value(QStringLiteral("message"));
    const QString refusal = messageValue.isString() ? messageValue.toString() : QString();
    if (response.statusCode == 403)
        throw BuySellProviderResponseException(
            messageValue.isString() ? refusal : QStringLiteral("Service unavailable in your country"));
    QString why;
    if (refusal.contains(QLatin1String("address must match")) ||
        refusal.contains(QLatin1String("signature must match")))
        why = QStringLiteral("The wallet type must match the selected currency");
    else if (!refusal.isEmpty())
        why = refusal;
    else
        why = QStringLiteral("Unknown error: ") + statusText(response);
    throw BuySellProviderResponseException(QStringLiteral("Failed to sign up. ") + why);
}

QCoro::Task<> DFXBuyProvider::launchProvider(QWidget* page, QString address, bool isBuyAction,
                                             std::shared_ptr<BuyQuote> quote, double amount) {
    const std::shared_ptr<BuyProvider> keep = self();
    QCoro::Task<bool> device = readyHardwareWallet(context(), page);
    if (!co_await std::move(device))
        co_return;
    QString failure;
    try {
        if (!quote)
            throw BuySellLaunchException(QStringLiteral("No quote to launch"));
        QCoro::Task<QString> signingIn = auth(address);
        const QString session = co_await std::move(signingIn);
        const QString crypto = quote->cryptoCurrency()->title();
        const QString fiat = quote->fiatCurrency().title();
        const QString blockchain = context().wallet ? blockchainName(context().wallet->type()) : QString();
        const QUrl url = serviceUrl(context().endpoints.dfxWebAppHost,
                                    isBuyAction ? QStringLiteral("/buy") : QStringLiteral("/sell"),
                                    {{QStringLiteral("session"), session},
                                     {QStringLiteral("lang"), QStringLiteral("en")},
                                     {QStringLiteral("asset-out"), isBuyAction ? crypto : fiat},
                                     {QStringLiteral("blockchain"), blockchain},
                                     {QStringLiteral("asset-in"), isBuyAction ? fiat : crypto},
                                     {QStringLiteral("amount-in"), shortestNumberText(amount)}});
        openHostedPage(context(), url);
        co_return;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    QCoro::Task<> alert = showLaunchFailure(context(), page, title(), failure);
    co_await std::move(alert);
}

} // namespace qv
