#include "buy/robinhood/robinhood_buy_provider.h"

#include "buy/buy_exceptions.h"
#include "buy/wallet_signed_launch.h"
#include "core/number_text.h"
#include "core/wallet_base.h"
#include "core_services/print_v.h"
#include "exchange/exchange_errors.h"
#include "exchange/provider_conventions.h"
#include "settings/fiat_currency.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace qv {

namespace {

std::vector<CryptoCurrency::Ptr>& assetCache() {
    static std::vector<CryptoCurrency::Ptr> cache;
    return cache;
}

std::shared_ptr<const SupportedPairs> robinhoodPairs() {
    std::vector<const FiatCurrency*> leaveOutFiat;
    for (const FiatCurrency* fiat : FiatCurrency::all())
        if (fiat->raw() != QLatin1String("USD"))
            leaveOutFiat.push_back(fiat);
    return SupportedPairs::shared(QStringLiteral("robinhood"), {}, leaveOutFiat);
}

HttpHeaders acceptJson() {
    return {{QStringLiteral("accept"), QStringLiteral("application/json")}};
}

QString directionText(bool isBuyAction) {
    return isBuyAction ? QStringLiteral("buy") : QStringLiteral("sell");
}

double fiatAmountOf(const QJsonObject& answer, const char* key) {
    const QJsonValue fee = answer.value(QLatin1String(key));
    if (!fee.isObject())
        throw ExchangeProviderResponseException(QStringLiteral("Robinhood: the quote's \"") +
                                                QLatin1String(key) + QStringLiteral("\" is not an object"));
    return BuyQuote::toDouble(fee.toObject().value(QStringLiteral("fiatAmount"))).value_or(0.0);
}

} // namespace

RobinhoodBuyProvider::RobinhoodBuyProvider(BuyProviderContext context)
    : RampProvider(std::move(context), robinhoodPairs()),
      now([] { return QDateTime::currentMSecsSinceEpoch(); }) {}

QString RobinhoodBuyProvider::title() const {
    return QStringLiteral("Robinhood Connect");
}

QString RobinhoodBuyProvider::lightIcon() const {
    return QStringLiteral("assets/images/robinhood_light.png");
}

QString RobinhoodBuyProvider::darkIcon() const {
    return QStringLiteral("assets/images/robinhood_dark.png");
}

const std::vector<CryptoCurrency::Ptr>& RobinhoodBuyProvider::supportedCrypto() {
    return assetCache();
}

void RobinhoodBuyProvider::clearSupportedCrypto() {
    assetCache().clear();
}

std::optional<QString> robinhoodPaymentMethod(PaymentType type) {
    switch (type) {
    case PaymentType::bankTransfer:
        return QStringLiteral("bank_transfer");
    case PaymentType::creditCard:
    case PaymentType::debitCard:
        return QStringLiteral("debit_card");
    default:
        return std::nullopt;
    }
}

PaymentType robinhoodPaymentType(const QString& method) {
    if (method == QLatin1String("debit_card"))
        return PaymentType::debitCard;
    if (method == QLatin1String("bank_transfer"))
        return PaymentType::bankTransfer;
    return PaymentType::unknown;
}

std::shared_ptr<BuyQuote> fromRobinhoodJson(const QJsonObject& answer, bool isBuyAction,
                                            PaymentType paymentType, std::shared_ptr<BuyProvider> provider) {
    const double networkFee = fiatAmountOf(answer, "networkFee");
    const double processingFee = fiatAmountOf(answer, "processingFee");
    BuyQuote::Values values;
    values.feeAmount = std::round((networkFee + processingFee) * 100.0) / 100.0;
    values.networkFee = networkFee;
    values.transactionFee = processingFee;
    values.rate = BuyQuote::toDouble(answer.value(QStringLiteral("price"))).value_or(0.0);
    values.payout = BuyQuote::toDouble(answer.value(QStringLiteral("cryptoAmount"))).value_or(0.0);
    values.limits.min = 0.0;
    values.limits.max = std::numeric_limits<double>::infinity();
    values.provider = std::move(provider);
    values.isBuyAction = isBuyAction;
    values.paymentType = paymentType;
    return std::make_shared<BuyQuote>(std::move(values));
}

QCoro::Task<std::vector<CryptoCurrency::Ptr>> RobinhoodBuyProvider::getSupportedAssets() {
    std::vector<CryptoCurrency::Ptr> assets;
    try {
        const ProviderHttp http({context().endpoints.robinhoodApplicationId},
                                context().endpoints.requestTimeout);
        QCoro::Task<HttpResponse> asking = http.get(
            serviceUrl(context().endpoints.robinhoodApiHost,
                       QStringLiteral("/catpay/v1/supported_currencies/"),
                       {{QStringLiteral("applicationId"), context().endpoints.robinhoodApplicationId}}),
            acceptJson());
        const HttpResponse response = co_await std::move(asking);
        if (response.statusCode != 200)
            co_return assets;
        const QJsonObject answer = answerObject(response.body);
        const QJsonValue pairs = answer.value(QStringLiteral("cryptoCurrencyPairs"));
        if (!pairs.isArray())
            throw ExchangeProviderResponseException(QStringLiteral("\"cryptoCurrencyPairs\" is not a list"));
        for (const QJsonValue& pair : pairs.toArray()) {
            const QJsonValue code = pair.toObject()
                                        .value(QStringLiteral("assetCurrency"))
                                        .toObject()
                                        .value(QStringLiteral("code"));
            QString text = code.isString() ? code.toString() : valueText(code);
            if (text == QLatin1String("AVAX"))
                text = QStringLiteral("AVAXC");
            CryptoCurrency::Ptr currency;
            try {
                currency = CryptoCurrency::fromString(text);
            } catch (const std::exception&) {
                currency = nullptr;
            }
            if (!currency) {
                printV(QStringLiteral("Robinhood: Unknown asset code \"") + text +
                       QStringLiteral("\" - skipped"));
                continue;
            }
            assets.push_back(std::move(currency));
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("Robinhood: Failed to fetch supported assets: ") + QString::fromUtf8(e.what()));
        assets.clear();
    }
    co_return assets;
}

QCoro::Task<std::optional<BuyProvider::Quotes>>
RobinhoodBuyProvider::fetchQuote(CryptoCurrency::Ptr cryptoCurrency, const FiatCurrency* fiatCurrency,
                                 double amount, bool isBuyAction, std::optional<PaymentType> paymentType,
                                 std::optional<QString>) {
    const std::shared_ptr<BuyProvider> keep = self();
    if (!cryptoCurrency || !fiatCurrency)
        co_return std::nullopt;
    if (assetCache().empty()) {
        QCoro::Task<std::vector<CryptoCurrency::Ptr>> asking = getSupportedAssets();
        // Two quotes started together may both ask; the later answer stays.
        assetCache() = co_await std::move(asking);
    }
    const auto& supported = assetCache();
    if (!supported.empty()) {
        bool listed = false;
        for (const auto& asset : supported)
            listed = listed || asset.get() == cryptoCurrency.get() || asset->isSameCurrency(*cryptoCurrency);
        if (!listed)
            co_return std::nullopt;
    }
    std::optional<QString> method;
    if (paymentType && *paymentType != PaymentType::all) {
        method = robinhoodPaymentMethod(*paymentType);
        if (!method)
            co_return std::nullopt;
    }
    const QString amountText = shortestNumberText(amount);
    printV(QStringLiteral("Robinhood: Fetching ") + directionText(isBuyAction) + QStringLiteral(" quote: ") +
           fiatCurrency->title() + QStringLiteral(" -> ") + cryptoCurrency->title() +
           QStringLiteral(", amount: ") + amountText + QStringLiteral(", paymentMethod: ") +
           method.value_or(QStringLiteral("none")));

    try {
        QList<std::pair<QString, QString>> query = {
            {QStringLiteral("applicationId"), context().endpoints.robinhoodApplicationId},
            {QStringLiteral("fiatCode"), fiatCurrency->raw()},
            {QStringLiteral("assetCode"), cryptoCurrency->title()},
            {QStringLiteral("fiatAmount"), amountText},
        };
        if (method)
            query.append({QStringLiteral("paymentMethod"), *method});
        const ProviderHttp http({context().endpoints.robinhoodApplicationId},
                                context().endpoints.requestTimeout);
        QCoro::Task<HttpResponse> asking =
            http.get(serviceUrl(context().endpoints.robinhoodApiHost,
                                QStringLiteral("/catpay/v1/") + pathSegment(cryptoCurrency->title()) +
                                    QStringLiteral("/quote/"),
                                query),
                     acceptJson());
        const HttpResponse response = co_await std::move(asking);
        // Read before the status: an answer that is no JSON object is a failure whatever its status.
        const QJsonObject answer = answerObject(response.body);
        if (response.statusCode == 200) {
            const QJsonValue answeredMethod = answer.value(QStringLiteral("paymentMethod"));
            const PaymentType type = answeredMethod.isString()
                                         ? robinhoodPaymentType(answeredMethod.toString())
                                         : PaymentType::unknown;
            std::shared_ptr<BuyQuote> quote = fromRobinhoodJson(answer, isBuyAction, type, keep);
            quote->setFiatCurrency(*fiatCurrency);
            quote->setCryptoCurrency(cryptoCurrency);
            co_return Quotes{std::move(quote)};
        }
        const QJsonValue message = answer.value(QStringLiteral("message"));
        if (!message.isUndefined())
            printV(QStringLiteral("Robinhood Error: ") + valueText(message));
        else
            printV(QStringLiteral("Robinhood Failed to fetch ") + directionText(isBuyAction) +
                   QStringLiteral(" quote: ") + QString::number(response.statusCode));
    } catch (const std::exception& e) {
        printV(QStringLiteral("Robinhood: Failed to fetch ") + directionText(isBuyAction) +
               QStringLiteral(" quote: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<QString> RobinhoodBuyProvider::getSignature(QString message) {
    const std::shared_ptr<WalletBase> wallet = context().wallet;
    const WalletType type = wallet ? wallet->type() : WalletType::none;
    switch (type) {
    case WalletType::bitcoin:
    case WalletType::litecoin:
    case WalletType::bitcoinCash: {
        QCoro::Task<QString> signing = wallet->signMessage(message, wallet->walletAddresses().address());
        co_return co_await std::move(signing);
    }
    case WalletType::monero:
    case WalletType::none:
    case WalletType::haven:
    case WalletType::nano:
    case WalletType::banano:
    case WalletType::wownero:
    case WalletType::zano:
    case WalletType::decred:
    case WalletType::zcash:
        break;
    default: {
        QCoro::Task<QString> signing = wallet->signMessage(message, std::nullopt);
        co_return co_await std::move(signing);
    }
    }
    throw BadWalletTypeException(QStringLiteral("Wallet Type ") + enumName(type) +
                                 QStringLiteral(" is not available for Robinhood"));
}

QCoro::Task<QString> RobinhoodBuyProvider::getConnectId() {
    const std::shared_ptr<WalletBase> wallet = context().wallet;
    const qint64 validUntil = qint64(std::llround(double(now()) / 1000.0)) + 10;
    const QString message =
        context().endpoints.robinhoodApplicationId + QLatin1Char(':') + QString::number(validUntil);
    QCoro::Task<QString> signing = getSignature(message);
    const QString signature = co_await std::move(signing);

    const OrderedJson body = {
        {QStringLiteral("valid_until"), validUntil},
        {QStringLiteral("wallet"), wallet->walletAddresses().address()},
        {QStringLiteral("signature"), signature},
    };
    const ProviderHttp http({context().endpoints.rampSigningApiKey, signature},
                            context().endpoints.requestTimeout);
    QCoro::Task<HttpResponse> asking =
        http.post(serviceUrl(context().endpoints.rampSigningHost, QStringLiteral("/api/robinhood")),
                  orderedJsonText(body),
                  {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                   {QStringLiteral("x-api-key"), context().endpoints.rampSigningApiKey}});
    const HttpResponse response = co_await std::move(asking);
    if (response.statusCode != 200)
        throw BuySellProviderResponseException(QStringLiteral("Provider currently unavailable. Status: ") +
                                               QString::number(response.statusCode));
    co_return requiredText(answerObject(response.body), QStringLiteral("connectId"));
}

QCoro::Task<QUrl> RobinhoodBuyProvider::requestProviderUrl() {
    QCoro::Task<QString> asking = getConnectId();
    const QString connectId = co_await std::move(asking);
    const std::shared_ptr<WalletBase> wallet = context().wallet;
    const CryptoCurrency::Ptr currency = wallet->currency();
    const QString network = (currency ? currency->fullName().value_or(currency->title()) : QString())
                                .toUpper()
                                .replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString address = wallet->walletAddresses().address();
    QUrl url = serviceUrl(context().endpoints.robinhoodAppLinkHost, QStringLiteral("/u/connect"),
                          {{QStringLiteral("applicationId"), context().endpoints.robinhoodApplicationId},
                           {QStringLiteral("connectId"), connectId},
                           {QStringLiteral("walletAddress"), address},
                           {QStringLiteral("userIdentifier"), address},
                           {QStringLiteral("supportedNetworks"), network}});
    url.setScheme(QStringLiteral("https"));
    co_return url;
}

QCoro::Task<> RobinhoodBuyProvider::launchProvider(QWidget* page, QString, bool, std::shared_ptr<BuyQuote>,
                                                   double) {
    const std::shared_ptr<BuyProvider> keep = self();
    QCoro::Task<bool> device = readyHardwareWallet(context(), page);
    if (!co_await std::move(device))
        co_return;
    QString failure;
    try {
        if (!context().wallet)
            throw BadWalletTypeException(QStringLiteral("Wallet Type ") + enumName(WalletType::none) +
                                         QStringLiteral(" is not available for Robinhood"));
        QCoro::Task<QUrl> building = requestProviderUrl();
        const QUrl url = co_await std::move(building);
        openHostedPage(context(), url);
        co_return;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    QCoro::Task<> alert = showLaunchFailure(context(), page, title(), failure);
    co_await std::move(alert);
}

} // namespace qv
