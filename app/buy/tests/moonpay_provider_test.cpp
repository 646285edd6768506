#include "buy/moonpay_provider.h"

#include "core/erc20_token.h"
#include "core/tron_token.h"
#include "ramps/fake_moonpay.h"
#include "ramps/fake_ramp_signing.h"
#include "run_task.h"
#include "settings/fiat_currency.h"
#include "settings_test_support.h"
#include "test_certificate.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <cmath>

namespace qv {
namespace {

using test::FakeMoonPay;
using test::FakeRampService;
using test::FakeRampSigning;
using test::runTask;

const QString kMoonPayKey = QStringLiteral("mp-key-secret-1");
const QString kSigningKey = QStringLiteral("sign-key-secret-2");
const QString kAddress = QStringLiteral("0x9858EfFD232B4033E47d90003D41EC34EcaEda94");

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}
const FiatCurrency* fiat(const char* code) {
    return FiatCurrency::tryDeserialize(QString::fromLatin1(code));
}

// USDT of a Polygon wallet, as the wallet's token list holds it.
CryptoCurrency::Ptr polygonUsdtToken() {
    Erc20Token::Args args;
    args.contractAddress = QStringLiteral("0xc2132d05d31c914a87c6611c10748aeb04b58e8f");
    args.decimal = 6;
    args.name = QStringLiteral("Tether USD");
    args.symbol = QStringLiteral("USDT");
    args.chainId = 137;
    args.tag = QStringLiteral("POL");
    return std::make_shared<Erc20Token>(args);
}
CryptoCurrency::Ptr baseUsdcToken() {
    Erc20Token::Args args;
    args.contractAddress = QStringLiteral("0x833589fcd6edb6e08f4c7c32d4f71b54bda02913");
    args.decimal = 6;
    args.name = QStringLiteral("USD Coin");
    args.symbol = QStringLiteral("USDC");
    args.chainId = 8453;
    args.tag = QStringLiteral("BASE");
    return std::make_shared<Erc20Token>(args);
}
CryptoCurrency::Ptr tronUsdtToken() {
    TronToken::Args args;
    args.contractAddress = QStringLiteral("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t");
    args.decimal = 6;
    args.name = QStringLiteral("Tether USD");
    args.symbol = QStringLiteral("USDT");
    return std::make_shared<TronToken>(args);
}

// The browser and the launching page of a test: what was opened, and each alert.
struct Recorded {
    QList<QUrl> opened;
    bool openSucceeds = true;
    bool dark = true;
    QList<std::pair<QString, QString>> alerts;
};

class MoonPayProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        api.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        signing.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        api.apiKey = kMoonPayKey;
        api.prices = {{QStringLiteral("btc"), 50000},      {QStringLiteral("eth"), 2500},
                      {QStringLiteral("usdt"), 1},         {QStringLiteral("usdt_polygon"), 1.001},
                      {QStringLiteral("usdt_trx"), 0.999}, {QStringLiteral("pol_polygon"), 0.5}};
        signing.apiKey = kSigningKey;
        signing.moonPayPaymentMethods = FakeRampSigning::sampleMoonPayPaymentMethods();
        settings = harness.load();
        settings->languageCode.set(QStringLiteral("fr"));
        ::testing::internal::CaptureStdout();
    }
    void TearDown() override {
        // Neither key ever reaches the log.
        const std::string logged = m_log + ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(logged.find(kMoonPayKey.toStdString()), std::string::npos);
        EXPECT_EQ(logged.find(kSigningKey.toStdString()), std::string::npos);
    }
    // The log so far; the capture goes on.
    std::string log() {
        const std::string logged = ::testing::internal::GetCapturedStdout();
        m_log += logged;
        ::testing::internal::CaptureStdout();
        return m_log;
    }

    std::shared_ptr<MoonPayProvider> provider(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        BuyProviderContext context;
        context.endpoints.moonPayApiHost = api.url();
        context.endpoints.moonPayApiKey = kMoonPayKey;
        context.endpoints.rampSigningHost = signing.url();
        context.endpoints.rampSigningApiKey = kSigningKey;
        context.endpoints.moonPayBuyHost = QStringLiteral("https://buy.moonpay.test");
        context.endpoints.moonPaySellHost = QStringLiteral("https://sell.moonpay.test");
        context.endpoints.requestTimeout = timeout;
        context.settings = settings;
        context.linkOpener = std::make_shared<LinkOpener>(LinkOpener{[this](const QUrl& url) {
            recorded.opened << url;
            return recorded.openSucceeds;
        }});
        auto ui = std::make_shared<BuyLaunchUi>();
        ui->isDarkTheme = [this](QWidget*) { return recorded.dark; };
        ui->showAlert = [this](QWidget*, QString title, QString message) -> QCoro::Task<> {
            recorded.alerts.append({title, message});
            co_return;
        };
        context.ui = ui;
        return std::make_shared<MoonPayProvider>(context);
    }

    std::optional<BuyProvider::Quotes> quote(const std::shared_ptr<MoonPayProvider>& p,
                                             CryptoCurrency::Ptr crypto, const char* fiatCode, double amount,
                                             bool buy, std::optional<PaymentType> type = std::nullopt,
                                             std::optional<QString> custom = std::nullopt) {
        return runTask(
            p->fetchQuote(std::move(crypto), fiat(fiatCode), amount, buy, type, std::move(custom)));
    }
    // A quote as the parser makes it, with its currencies set.
    std::shared_ptr<BuyQuote> madeQuote(const std::shared_ptr<MoonPayProvider>& p, PaymentType type,
                                        std::optional<QString> custom, CryptoCurrency::Ptr crypto,
                                        const char* fiatCode, bool buy) {
        auto q = fromMoonPayJson(QJsonObject{}, buy, type, std::move(custom), p);
        q->setFiatCurrency(*fiat(fiatCode));
        q->setCryptoCurrency(std::move(crypto));
        return q;
    }

    FakeMoonPay api;
    FakeRampSigning signing;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    Recorded recorded;

private:
    std::string m_log;
};

TEST(MoonPayTables, PaymentTextsBothWaysAndCurrencyCodes) {
    // The reverse look-up keeps the later row: the shared card text is the debit card.
    const struct {
        const char* text;
        PaymentType type;
    } reverse[] = {
        {"credit_debit_card", PaymentType::debitCard},    {"ach_bank_transfer", PaymentType::ach},
        {"sepa_bank_transfer", PaymentType::sepa},        {"cash_app", PaymentType::moonpayCashApp},
        {"moonpay_balance", PaymentType::moonpayBalance}, {"samsung_pay", PaymentType::unknown},
        {"CREDIT_DEBIT_CARD", PaymentType::unknown},      {"", PaymentType::unknown}};
    for (const auto& row : reverse)
        EXPECT_EQ(paymentTypeByMoonPayString(QString::fromLatin1(row.text)), row.type) << row.text;
    EXPECT_EQ(moonPayPaymentMethodText(PaymentType::creditCard), QStringLiteral("credit_debit_card"));
    EXPECT_EQ(moonPayPaymentMethodText(PaymentType::yellowCardBankTransfer),
              QStringLiteral("yellow_card_bank_transfer"));
    EXPECT_EQ(moonPayPaymentMethodText(PaymentType::all), std::nullopt);
    EXPECT_EQ(moonPayPaymentMethodText(PaymentType::bankTransfer), std::nullopt);
    EXPECT_EQ(moonPayPaymentMethodText(PaymentType::unknown), std::nullopt);

    // Polygon and Tron get their suffix, Ethereum and native coins none; any other network has no code,
    // so its coins are never bought on Ethereum.
    const struct {
        CryptoCurrency::Ptr currency;
        std::optional<QString> code;
    } codes[] = {{c(currency_raw::btc), QStringLiteral("btc")},
                 {c(currency_raw::eth), QStringLiteral("eth")},
                 {c(currency_raw::usdterc20), QStringLiteral("usdt")},
                 {c(currency_raw::usdtpoly), QStringLiteral("usdt_polygon")},
                 {c(currency_raw::maticpoly), QStringLiteral("pol_polygon")},
                 {polygonUsdtToken(), QStringLiteral("usdt_polygon")},
                 {c(currency_raw::usdttrc20), QStringLiteral("usdt_trx")},
                 {tronUsdtToken(), QStringLiteral("usdt_trx")},
                 {c(currency_raw::usdtsol), std::nullopt},
                 {c(currency_raw::usdtbsc), std::nullopt},
                 {c(currency_raw::baseth), std::nullopt},
                 {baseUsdcToken(), std::nullopt},
                 {c(currency_raw::btcln), std::nullopt},
                 {c(currency_raw::usdt), std::nullopt}}; // the Omni layer
    for (const auto& row : codes)
        EXPECT_EQ(moonPayCurrencyCode(*row.currency), row.code)
            << row.currency->name().toStdString() << " " << row.currency->tag().value_or("-").toStdString();
}

TEST(MoonPayTables, QuoteAnswersAreReadTolerantly) {
    auto p = std::make_shared<MoonPayProvider>(BuyProviderContext{});
    const QJsonObject full{
        {QStringLiteral("quoteCurrencyPrice"), 50000.5},
        {QStringLiteral("baseCurrencyPrice"), QStringLiteral("49000")},
        {QStringLiteral("feeAmount"), 1.234},
        {QStringLiteral("networkFeeAmount"), QStringLiteral("0.5")},
        {QStringLiteral("extraFeeAmount"), 0},
        {QStringLiteral("quoteCurrencyAmount"), 0.0019},
        {QStringLiteral("signature"), QStringLiteral("sig-1")},
        {QStringLiteral("baseCurrency"),
         QJsonObject{{QStringLiteral("minAmount"), 30}, {QStringLiteral("maxAmount"), "9000"}}}};
    const auto buy =
        fromMoonPayJson(full, true, PaymentType::debitCard, QStringLiteral("credit_debit_card"), p);
    EXPECT_DOUBLE_EQ(buy->rate(), 50000.5);
    EXPECT_DOUBLE_EQ(buy->feeAmount(), 1.73); // 1.234 + 0.5 + 0, at two decimals
    EXPECT_DOUBLE_EQ(buy->networkFee(), 0.5);
    EXPECT_DOUBLE_EQ(buy->transactionFee(), 0);
    EXPECT_DOUBLE_EQ(buy->payout(), 0.0019);
    EXPECT_EQ(buy->limits().min, 30);
    EXPECT_EQ(buy->limits().max, 9000);
    EXPECT_EQ(buy->quoteId(), QStringLiteral("sig-1"));
    EXPECT_TRUE(buy->recommendations().empty());
    EXPECT_EQ(buy->paymentType(), PaymentType::debitCard);
    EXPECT_EQ(buy->customPaymentMethodType(), QStringLiteral("credit_debit_card"));
    EXPECT_EQ(buy->provider(), p);
    EXPECT_EQ(buy->title(), QStringLiteral("MoonPay"));
    EXPECT_EQ(buy->lightIconPath(), QStringLiteral("assets/images/moonpay_light.png"));
    EXPECT_EQ(fromMoonPayJson(full, false, PaymentType::unknown, std::nullopt, p)->rate(), 49000);

    // Nothing usable: zeros, the open range and an empty quote id.
    const QJsonObject bare{{QStringLiteral("feeAmount"), true},
                           {QStringLiteral("signature"), 7},
                           {QStringLiteral("baseCurrency"), QStringLiteral("usd")}};
    const auto empty = fromMoonPayJson(bare, true, PaymentType::unknown, std::nullopt, p);
    EXPECT_EQ(empty->rate(), 0);
    EXPECT_EQ(empty->feeAmount(), 0);
    EXPECT_EQ(empty->payout(), 0);
    EXPECT_EQ(empty->limits().min, 0);
    EXPECT_EQ(empty->limits().max, std::numeric_limits<double>::infinity());
    EXPECT_EQ(empty->quoteId(), QString());
    EXPECT_EQ(empty->customPaymentMethodType(), std::nullopt);
}

TEST_F(MoonPayProviderTest, QuoteRequestsAndTheirQuotes) {
    auto p = provider();
    const std::optional<BuyProvider::Quotes> buy =
        quote(p, c(currency_raw::btc), "USD", 100, true, PaymentType::creditCard);
    ASSERT_TRUE(buy);
    ASSERT_EQ(buy->size(), 1u);
    const BuyQuote& q = *buy->front();
    EXPECT_DOUBLE_EQ(q.rate(), 50000);
    EXPECT_DOUBLE_EQ(q.feeAmount(), 5.19);
    EXPECT_DOUBLE_EQ(q.networkFee(), 1.2);
    EXPECT_DOUBLE_EQ(q.payout(), (100 - 5.19) / 50000);
    EXPECT_EQ(q.limits().min, 20);
    EXPECT_EQ(q.limits().max, 10000);
    EXPECT_EQ(q.quoteId(), QStringLiteral("mp-quote-1"));
    EXPECT_EQ(q.paymentType(), PaymentType::debitCard); // the answer's card text
    EXPECT_EQ(q.customPaymentMethodType(), QStringLiteral("credit_debit_card"));
    EXPECT_TRUE(q.isBuyAction());
    EXPECT_EQ(q.provider(), p);
    EXPECT_EQ(&q.fiatCurrency(), fiat("USD"));
    EXPECT_EQ(q.cryptoCurrency(), c(currency_raw::btc));

    // A Polygon wallet's USDT is sold as Polygon USDT; the sell names the coin without its network.
    api.sellFiat = QStringLiteral("eur");
    const auto sell = quote(p, polygonUsdtToken(), "EUR", 50.5, false);
    ASSERT_TRUE(sell);
    EXPECT_DOUBLE_EQ(sell->front()->rate(), 1.001);
    EXPECT_DOUBLE_EQ(sell->front()->payout(), 50.5 * 1.001 - 5.19);
    EXPECT_EQ(sell->front()->limits().max, 5);
    EXPECT_FALSE(sell->front()->isBuyAction());
    EXPECT_EQ(sell->front()->paymentType(), PaymentType::debitCard);
    EXPECT_EQ(sell->front()->customPaymentMethodType(), std::nullopt);

    // The method sent: the type's text, else the custom id; none for all methods.
    EXPECT_TRUE(quote(p, c(currency_raw::usdttrc20), "USD", 20, true, PaymentType::all));
    EXPECT_TRUE(
        quote(p, c(currency_raw::eth), "USD", 1234.567, true, PaymentType::unknown, QStringLiteral("venmo")));
    api.answeredPaymentMethod = QString(); // none in the answer: the requested one
    const auto sepa =
        quote(p, c(currency_raw::eth), "EUR", 99.999, true, PaymentType::sepa, QStringLiteral("ignored"));
    ASSERT_TRUE(sepa);
    EXPECT_EQ(sepa->front()->paymentType(), PaymentType::sepa);
    const auto venmo =
        quote(p, c(currency_raw::eth), "USD", 10, true, PaymentType::unknown, QStringLiteral("venmo"));
    ASSERT_TRUE(venmo);
    EXPECT_EQ(venmo->front()->paymentType(), PaymentType::unknown);
    EXPECT_EQ(venmo->front()->customPaymentMethodType(), QStringLiteral("venmo"));

    const QString key = QStringLiteral("&areFeesIncluded=false&apiKey=") + kMoonPayKey;
    const QStringList expected = {
        "/v3/currencies/btc/"
        "buy_quote?baseCurrencyCode=usd&baseCurrencyAmount=100.00&paymentMethod=credit_debit_card" +
            key,
        "/v3/currencies/usdt_polygon/sell_quote?baseCurrencyCode=usdt&baseCurrencyAmount=50.50" + key,
        "/v3/currencies/usdt_trx/buy_quote?baseCurrencyCode=usd&baseCurrencyAmount=20.00" + key,
        "/v3/currencies/eth/buy_quote?baseCurrencyCode=usd&baseCurrencyAmount=1234.57&paymentMethod=venmo" +
            key,
        "/v3/currencies/eth/"
        "buy_quote?baseCurrencyCode=eur&baseCurrencyAmount=100.00&paymentMethod=sepa_bank_transfer" +
            key,
        "/v3/currencies/eth/buy_quote?baseCurrencyCode=usd&baseCurrencyAmount=10.00&paymentMethod=venmo" +
            key,
    };
    ASSERT_EQ(api.requests.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(api.requests[i].method, QByteArray("GET"));
        EXPECT_EQ(QString::fromUtf8(api.requests[i].target), expected[i]);
    }
}

TEST_F(MoonPayProviderTest, QuotesThatDoNotAnswerTheRequestGiveNone) {
    auto p = provider();
    // Coins of networks MoonPay is not asked for: no request at all.
    EXPECT_FALSE(quote(p, c(currency_raw::usdtsol), "USD", 100, true));
    EXPECT_FALSE(quote(p, baseUsdcToken(), "USD", 100, true));
    EXPECT_FALSE(quote(p, c(currency_raw::baseth), "USD", 100, false));
    EXPECT_TRUE(api.requests.isEmpty());

    // An answer for another fiat currency, either direction.
    api.answeredBuyFiat = QStringLiteral("eur");
    EXPECT_FALSE(quote(p, c(currency_raw::btc), "USD", 100, true));
    api.answeredBuyFiat.reset();
    EXPECT_FALSE(quote(p, c(currency_raw::btc), "EUR", 0.01, false)); // paid out in usd
    EXPECT_TRUE(quote(p, c(currency_raw::btc), "USD", 0.01, false));
    api.leaveOut = QStringList{QStringLiteral("quoteCurrency")};
    EXPECT_FALSE(quote(p, c(currency_raw::btc), "USD", 0.01, false));

    // Refusals and answers that are not quotes, each logged.
    api.leaveOut.clear();
    EXPECT_FALSE(quote(p, c(currency_raw::btc), "USD", 0, true));
    EXPECT_NE(log().find("Error fetching buy quote: Invalid amount"), std::string::npos);
    api.forced = FakeRampService::Answer{502, "<html>bad gateway</html>"};
    EXPECT_FALSE(quote(p, c(currency_raw::btc), "USD", 100, true));
    EXPECT_NE(log().find("Error parsing error response: "), std::string::npos);
    api.forced = FakeRampService::Answer{200, "[1,2]"};
    EXPECT_FALSE(quote(p, c(currency_raw::btc), "USD", 100, true));
    EXPECT_NE(log().find("Exception while fetching buy quote: "), std::string::npos);
    api.forced.reset();
    EXPECT_FALSE(
        runTask(p->fetchQuote(c(currency_raw::btc), nullptr, 100, true, std::nullopt, std::nullopt)));

    // Without "baseCurrency" and "signature": the open range and an empty id.
    api.leaveOut = QStringList{QStringLiteral("baseCurrency"), QStringLiteral("signature")};
    const auto open = quote(p, c(currency_raw::btc), "USD", 100, true);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->front()->limits().min, 0);
    EXPECT_EQ(open->front()->limits().max, std::numeric_limits<double>::infinity());
    EXPECT_EQ(open->front()->quoteId(), QString());
}

TEST_F(MoonPayProviderTest, HostileAnswersGiveNoQuoteAndNoMethods) {
    auto p = provider(std::chrono::milliseconds(1500));
    for (const auto hostile : {FakeRampService::Hostile::notJson, FakeRampService::Hostile::otherTypes,
                               FakeRampService::Hostile::missingMembers, FakeRampService::Hostile::huge,
                               FakeRampService::Hostile::stall}) {
        api.hostile = hostile;
        signing.hostile = hostile;
        EXPECT_FALSE(quote(p, c(currency_raw::btc), "USD", 100, true)) << int(hostile);
        EXPECT_FALSE(quote(p, c(currency_raw::btc), "USD", 0.01, false)) << int(hostile);
        EXPECT_TRUE(
            runTask(p->getAvailablePaymentTypes(QStringLiteral("USD"), c(currency_raw::btc), true)).empty())
            << int(hostile);
    }
    // Methods of the wrong shape, one by one.
    signing.hostile = FakeRampService::Hostile::none;
    for (const QJsonValue& listed :
         {QJsonValue(QJsonArray{7}), QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("type"), 7}}}),
          QJsonValue(QStringLiteral("card"))}) {
        signing.moonPayForced = FakeRampService::Answer{
            200, QJsonDocument(QJsonObject{{QStringLiteral("payment-methods"), listed}}).toJson()};
        EXPECT_TRUE(runTask(p->getAvailablePaymentTypes(QStringLiteral("USD"), nullptr, true)).empty());
    }
}

TEST_F(MoonPayProviderTest, PaymentMethodsOfTheSigningService) {
    auto p = provider();
    const std::vector<PaymentMethod> usd =
        runTask(p->getAvailablePaymentTypes(QStringLiteral("USD"), nullptr, true));
    ASSERT_EQ(usd.size(), 3u); // the inactive PayPal left out, the order kept
    EXPECT_EQ(usd[0].paymentType, PaymentType::debitCard);
    EXPECT_EQ(usd[0].title, QStringLiteral("Debit Card"));
    EXPECT_EQ(usd[0].givenTitle, QStringLiteral("Card"));
    EXPECT_EQ(usd[0].customPaymentMethodType, QStringLiteral("credit_debit_card"));
    EXPECT_EQ(usd[1].paymentType, PaymentType::applePay);
    EXPECT_EQ(usd[1].givenIconPath, QStringLiteral("https://static.moonpay.test/apple.svg"));
    EXPECT_EQ(usd[2].paymentType, PaymentType::unknown);
    EXPECT_EQ(usd[2].title, QStringLiteral("Venmo"));
    EXPECT_EQ(usd[2].givenIconPath, QStringLiteral("assets/images/card.png"));
    EXPECT_EQ(usd[2].customPaymentMethodType, QStringLiteral("venmo"));

    const std::vector<MoonPayPaymentMethod> raw =
        runTask(p->fetchMoonPayPaymentMethods(QStringLiteral("EUR"), QStringLiteral("sell")));
    ASSERT_EQ(raw.size(), 4u);
    EXPECT_FALSE(raw[2].active);
    EXPECT_EQ(raw[0].limit, 10000);
    EXPECT_EQ(raw[0].currencyCode, QStringLiteral("usd"));

    // A US request names the state; no other does.
    ASSERT_EQ(signing.requests.size(), 2);
    EXPECT_EQ(signing.requests[0].target,
              QByteArray("/api/moonpay/payment-methods?currencyCode=USD&countryCode=USA"
                         "&transactionType=buy&stateOfResidence=NY"));
    EXPECT_EQ(
        signing.requests[1].target,
        QByteArray("/api/moonpay/payment-methods?currencyCode=EUR&countryCode=DEU&transactionType=sell"));
    for (const auto& r : signing.requests) {
        EXPECT_EQ(r.method, QByteArray("GET"));
        EXPECT_EQ(r.headers.value("accept"), QByteArray("application/json"));
        EXPECT_EQ(r.headers.value("x-api-key"), kSigningKey.toUtf8());
    }

    // A code of no fiat currency: nothing asked, an empty list, the reason logged.
    EXPECT_TRUE(runTask(p->getAvailablePaymentTypes(QStringLiteral("XYZ"), nullptr, true)).empty());
    EXPECT_EQ(signing.requests.size(), 2);
    EXPECT_NE(
        log().find("Error fetching payment methods: failed to determine country code for currency: XYZ"),
        std::string::npos);

    // Refusals: empty lists with the status in the log.
    signing.moonPayForced = FakeRampService::Answer{500, "{\"message\":\"boom\"}"};
    EXPECT_TRUE(runTask(p->getAvailablePaymentTypes(QStringLiteral("USD"), nullptr, false)).empty());
    EXPECT_NE(log().find("failed to fetch payment methods. Status: 500 Internal Server Error"),
              std::string::npos);
    signing.moonPayForced = FakeRampService::Answer{403, "{\"message\":\"region\"}"};
    EXPECT_TRUE(runTask(p->getAvailablePaymentTypes(QStringLiteral("USD"), nullptr, false)).empty());
    EXPECT_NE(log().find("failed to fetch payment methods. Status: 403 {\"message\":\"region\"}"),
              std::string::npos);
    signing.moonPayForced = FakeRampService::Answer{200, "{}"};
    EXPECT_TRUE(runTask(p->fetchMoonPayPaymentMethods(QStringLiteral("USD"), QStringLiteral("buy"))).empty());
}

TEST_F(MoonPayProviderTest, LaunchesOpenTheSignedPageAsSigned) {
    auto p = provider();
    const struct {
        bool buy;
        bool dark;
        PaymentType type;
        std::optional<QString> custom;
        CryptoCurrency::Ptr crypto;
        const char* fiat;
        double amount;
        QString page;
        QString query;
    } cases[] = {
        // All methods and no custom one: the seven defaults.
        {true, true, PaymentType::all, std::nullopt, c(currency_raw::btc), "USD", 100,
         "https://buy.moonpay.test",
         "?theme=dark&language=fr&colorCode=%23456eff&baseCurrencyCode=USD&baseCurrencyAmount=100.00"
         "&walletAddress=" +
             kAddress +
             "&lockAmount=false&showAllCurrencies=false&showWalletAddressForm=false"
             "&enabledPaymentMethods=credit_debit_card%2Capple_pay%2Cgoogle_pay%2Csamsung_pay%2Csepa_bank_"
             "transfer"
             "%2Cgbp_bank_transfer%2Cgbp_open_banking_payment&currencyCode=btc"},
        {true, false, PaymentType::sepa, QStringLiteral("ignored"), c(currency_raw::eth), "EUR", 75.556,
         "https://buy.moonpay.test",
         "?theme=light&language=fr&colorCode=%23815dfb&baseCurrencyCode=EUR&baseCurrencyAmount=75.56"
         "&walletAddress=" +
             kAddress +
             "&lockAmount=false&showAllCurrencies=false&showWalletAddressForm=false"
             "&enabledPaymentMethods=sepa_bank_transfer&currencyCode=eth"},
        {true, true, PaymentType::unknown, QStringLiteral("venmo"), c(currency_raw::eth), "USD", 20,
         "https://buy.moonpay.test",
         "?theme=dark&language=fr&colorCode=%23456eff&baseCurrencyCode=USD&baseCurrencyAmount=20.00"
         "&walletAddress=" +
             kAddress +
             "&lockAmount=false&showAllCurrencies=false&showWalletAddressForm=false"
             "&enabledPaymentMethods=venmo&currencyCode=eth"},
        // A sell starts from the coin and refunds to the same address.
        {false, false, PaymentType::debitCard, std::nullopt, c(currency_raw::usdtpoly), "EUR", 0.5,
         "https://sell.moonpay.test",
         "?theme=light&language=fr&colorCode=%23815dfb&baseCurrencyCode=usdtpoly&baseCurrencyAmount=0.50"
         "&walletAddress=" +
             kAddress +
             "&lockAmount=false&showAllCurrencies=false&showWalletAddressForm=false"
             "&refundWalletAddress=" +
             kAddress + "&quoteCurrencyCode=usdtpoly"},
    };
    for (const auto& row : cases) {
        signing.requests.clear();
        recorded.opened.clear();
        recorded.dark = row.dark;
        runTask(p->launchProvider(nullptr, kAddress, row.buy,
                                  madeQuote(p, row.type, row.custom, row.crypto, row.fiat, row.buy),
                                  row.amount));
        ASSERT_EQ(signing.requests.size(), 1);
        const auto& sent = signing.requests.front();
        EXPECT_EQ(sent.method, QByteArray("POST"));
        EXPECT_EQ(sent.target, QByteArray("/api/moonpay"));
        EXPECT_EQ(sent.headers.value("content-type"), QByteArray("application/json"));
        EXPECT_EQ(sent.headers.value("x-api-key"), kSigningKey.toUtf8());
        EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(),
                  (QJsonObject{{QStringLiteral("query"), row.query}}));
        ASSERT_EQ(recorded.opened.size(), 1);
        EXPECT_EQ(recorded.opened.front().toEncoded(),
                  (row.page + "/" + row.query + "&signature=" + FakeRampSigning::moonPaySignature(row.query))
                      .toUtf8());
    }
    EXPECT_TRUE(recorded.alerts.isEmpty());
}

TEST_F(MoonPayProviderTest, LaunchFailuresEndInTheAlert) {
    auto p = provider();
    const auto launch = [&](bool buy) {
        runTask(p->launchProvider(
            nullptr, kAddress, buy,
            madeQuote(p, PaymentType::all, std::nullopt, c(currency_raw::btc), "USD", buy), 100));
    };
    const QString prefix = QStringLiteral("The MoonPay service is currently unavailable: ");

    signing.moonPayForced = FakeRampService::Answer{503, "{\"error\":\"maintenance\"}"};
    launch(true);
    signing.moonPayForced.reset();
    recorded.openSucceeds = false;
    launch(true);
    recorded.openSucceeds = true;
    ASSERT_EQ(recorded.alerts.size(), 2);
    EXPECT_EQ(recorded.alerts[0].first, QStringLiteral("MoonPay"));
    EXPECT_EQ(recorded.alerts[0].second,
              prefix +
                  QStringLiteral("Provider currently unavailable. Status: 503 {\"error\":\"maintenance\"}"));
    EXPECT_EQ(recorded.alerts[1].second, prefix + QStringLiteral("Could not launch URL"));
    recorded.opened.clear();

    // A signed address anywhere but on the direction's page host is not opened.
    const struct {
        bool buy;
        const char* answered;
    } elsewhere[] = {
        {true, "http://buy.moonpay.test/?currencyCode=btc"},
        {true, "https://pay.attacker.test/?currencyCode=btc"},
        {true, "https://buy.moonpay.test.attacker.test/?currencyCode=btc"},
        {true, "https://buy.moonpay.test@attacker.test/?currencyCode=btc"},
        {true, "https://buy.moonpay.test:8443/?currencyCode=btc"},
        {true, "https://sell.moonpay.test/?currencyCode=btc"},
        {false, "https://buy.moonpay.test/?currencyCode=btc"},
        {true, "javascript:alert(1)"},
        {true, "/?currencyCode=btc"},
        {true, ""},
    };
    for (const auto& row : elsewhere) {
        recorded.alerts.clear();
        signing.moonPayForced = FakeRampService::Answer{
            200, QJsonDocument(QJsonObject{{QStringLiteral("query"), QString::fromLatin1(row.answered)}})
                     .toJson()};
        launch(row.buy);
        EXPECT_TRUE(recorded.opened.isEmpty()) << row.answered;
        ASSERT_EQ(recorded.alerts.size(), 1) << row.answered;
        EXPECT_TRUE(recorded.alerts[0].second.startsWith(prefix)) << row.answered;
    }

    // Answers that are no signed address.
    for (const QByteArray& body : {QByteArray("{}"), QByteArray("{\"query\":7}"), QByteArray("not json")}) {
        recorded.alerts.clear();
        signing.moonPayForced = FakeRampService::Answer{200, body};
        launch(true);
        EXPECT_TRUE(recorded.opened.isEmpty());
        EXPECT_EQ(recorded.alerts.size(), 1);
    }
    signing.moonPayForced.reset();
    for (const auto hostile : {FakeRampService::Hostile::notJson, FakeRampService::Hostile::otherTypes,
                               FakeRampService::Hostile::missingMembers, FakeRampService::Hostile::huge}) {
        recorded.alerts.clear();
        signing.hostile = hostile;
        launch(true);
        EXPECT_TRUE(recorded.opened.isEmpty());
        EXPECT_EQ(recorded.alerts.size(), 1);
    }
}

} // namespace
} // namespace qv
