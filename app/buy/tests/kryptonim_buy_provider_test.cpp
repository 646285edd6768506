#include "buy/kryptonim_buy_provider.h"

#include "core/qova_exception.h"
#include "qstring_printer.h"
#include "ramps/fake_kryptonim.h"
#include "ramps/recording_launch.h"
#include "run_task.h"
#include "settings/fiat_currency.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

using test::FakeKryptonim;
using test::FakeRampService;
using test::runTask;

const QString kKey = QStringLiteral("kryptonim-key-5150");
const QString kPartner = QStringLiteral("0a1b2c3d");
const QString kForm = QStringLiteral("https://form.kryptonim.test");

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

const FiatCurrency* fiat(const char* code) {
    return FiatCurrency::tryDeserialize(QString::fromLatin1(code));
}

class KryptonimTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.apiKey = kKey;
        fake.partnerId = kPartner;
        fake.data = {
            FakeKryptonim::offer(QStringLiteral("card"), QStringLiteral("500"), QStringLiteral("0.01")),
            FakeKryptonim::offer(QStringLiteral("bank"), QStringLiteral("500"), QStringLiteral("0.0105"))};
    }
    std::shared_ptr<KryptonimBuyProvider>
    provider(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        BuyProviderContext context;
        context.endpoints.kryptonimApiHost = fake.url();
        context.endpoints.kryptonimFormHost = kForm;
        context.endpoints.kryptonimApiKey = kKey;
        context.endpoints.kryptonimPartnerId = kPartner;
        context.endpoints.requestTimeout = timeout;
        if (withOpener)
            context.linkOpener = browser.opener();
        context.ui = page.ui();
        return std::make_shared<KryptonimBuyProvider>(std::move(context));
    }
    std::optional<BuyProvider::Quotes> quote(KryptonimBuyProvider& p, std::optional<PaymentType> type,
                                             double amount = 500, bool isBuyAction = true) {
        return runTask(
            p.fetchQuote(c(currency_raw::btc), fiat("EUR"), amount, isBuyAction, type, std::nullopt));
    }
    std::vector<PaymentMethod> methods(KryptonimBuyProvider& p, bool isBuyAction = true) {
        return runTask(p.getAvailablePaymentTypes(QStringLiteral("EUR"), c(currency_raw::btc), isBuyAction));
    }

    FakeKryptonim fake;
    test::RecordingBrowser browser;
    test::RecordingLaunchUi page;
    bool withOpener = true;
};

TEST_F(KryptonimTest, QuoteRequestAndTheCryptoAsPayout) {
    const auto p = provider();
    const std::optional<BuyProvider::Quotes> quotes = quote(*p, std::nullopt);

    ASSERT_EQ(fake.requests.size(), 1);
    const auto& request = fake.requests[0];
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.target, QByteArray("/v2/ramp/buy/quotes?m=0a1b2c3d"));
    EXPECT_EQ(request.body, QByteArray(R"({"amount":500.0,"currency":"EUR","converted_currency":"BTC",)"
                                       R"("blockchain":"Bitcoin","quote_currency":"EUR"})"));
    EXPECT_EQ(request.headers.value("authorization"), kKey.toUtf8());
    EXPECT_EQ(request.headers.value("content-type"), QByteArray("application/json"));
    EXPECT_EQ(request.headers.value("accept"), QByteArray("application/json"));

    ASSERT_TRUE(quotes);
    ASSERT_EQ(quotes->size(), 1u);
    const BuyQuote& q = *quotes->front();
    EXPECT_DOUBLE_EQ(q.rate(), 50000);
    // The 0.01 BTC received, not the 500 EUR paid: a payout in fiat would rank it above every offer.
    EXPECT_DOUBLE_EQ(q.payout(), 0.01);
    EXPECT_DOUBLE_EQ(q.feeAmount(), 5.5); // a numeric text
    EXPECT_DOUBLE_EQ(q.networkFee(), 1.5);
    EXPECT_DOUBLE_EQ(q.transactionFee(), 4);
    EXPECT_DOUBLE_EQ(*q.limits().min, 20);
    EXPECT_DOUBLE_EQ(*q.limits().max, 10000);
    EXPECT_EQ(q.paymentType(), PaymentType::creditCard);
    EXPECT_TRUE(q.isBuyAction());
    EXPECT_TRUE(q.recommendations().empty());
    EXPECT_EQ(q.provider(), p);
    EXPECT_EQ(q.title(), QStringLiteral("Kryptonim"));
    EXPECT_EQ(q.lightIconPath(), QStringLiteral("assets/images/kryptonim_light.png"));
    EXPECT_EQ(&q.fiatCurrency(), fiat("EUR"));
    EXPECT_EQ(q.cryptoCurrency(), c(currency_raw::btc));
}

TEST_F(KryptonimTest, TheOfferOfThePaymentType) {
    struct Case {
        std::optional<PaymentType> asked;
        std::optional<double> payout; // none: no quote
        PaymentType type;
    };
    const Case cases[] = {
        {std::nullopt, 0.01, PaymentType::creditCard},
        {PaymentType::all, 0.01, PaymentType::creditCard},
        {PaymentType::bankTransfer, 0.0105, PaymentType::bankTransfer},
        {PaymentType::creditCard, 0.01, PaymentType::creditCard},
        {PaymentType::applePay, std::nullopt, PaymentType::unknown},
    };
    const auto p = provider();
    for (const Case& k : cases) {
        const std::optional<BuyProvider::Quotes> quotes = quote(*p, k.asked);
        SCOPED_TRACE((k.asked ? paymentTypeName(*k.asked) : QStringLiteral("none")).toStdString());
        ASSERT_EQ(quotes.has_value(), k.payout.has_value());
        if (!quotes)
            continue;
        EXPECT_DOUBLE_EQ(quotes->front()->payout(), *k.payout);
        EXPECT_EQ(quotes->front()->paymentType(), k.type);
    }

    // An offer of a method without a type of its own, and one without limits: the maximum is unlimited.
    QJsonObject unlisted =
        FakeKryptonim::offer(QStringLiteral("blik"), QStringLiteral("100"), QStringLiteral("4"));
    QJsonObject limits = unlisted.value(QStringLiteral("limits")).toObject();
    limits.remove(QStringLiteral("max_amount"));
    unlisted.insert(QStringLiteral("limits"), limits);
    fake.data = {unlisted};
    const std::optional<BuyProvider::Quotes> quotes = quote(*p, std::nullopt);
    ASSERT_TRUE(quotes);
    EXPECT_EQ(quotes->front()->paymentType(), PaymentType::unknown);
    EXPECT_TRUE(std::isinf(*quotes->front()->limits().max));
    EXPECT_DOUBLE_EQ(quotes->front()->rate(), 25);
}

TEST_F(KryptonimTest, SellingOffersNothingAndAsksNothing) {
    const auto p = provider();
    EXPECT_FALSE(quote(*p, std::nullopt, 0.2, false));
    EXPECT_TRUE(methods(*p, false).empty());
    EXPECT_TRUE(fake.requests.isEmpty());
}

TEST_F(KryptonimTest, PaymentMethodsFromAQuoteOfOneHundred) {
    fake.data.append(QJsonObject{{QStringLiteral("amount"), 100}});
    const auto p = provider();
    const std::vector<PaymentMethod> listed = methods(*p);

    ASSERT_EQ(fake.requests.size(), 1);
    EXPECT_EQ(fake.requests[0].body,
              QByteArray(R"({"amount":100.0,"currency":"EUR","converted_currency":"BTC",)"
                         R"("blockchain":"Bitcoin","quote_currency":"EUR"})"));
    const QString icon = QStringLiteral("assets/new-ui/buy_payment_methods/debit_card.svg");
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], PaymentMethod::make(PaymentType::creditCard, QStringLiteral("card"), icon));
    EXPECT_EQ(listed[0].title, QStringLiteral("Credit Card"));
    EXPECT_EQ(listed[1], PaymentMethod::make(PaymentType::bankTransfer, QStringLiteral("bank"), icon));
    EXPECT_EQ(listed[2], PaymentMethod::make(PaymentType::unknown, QStringLiteral("Unknown"), icon));

    fake.data = {};
    EXPECT_TRUE(methods(*p).empty());
    EXPECT_FALSE(quote(*p, std::nullopt));
}

TEST_F(KryptonimTest, ChainNames) {
    CryptoCurrency::Fields token;
    token.title = QStringLiteral("USDC");
    token.fullName = QStringLiteral("USD Coin");
    token.tag = QStringLiteral("SOL");
    const auto solanaToken = std::make_shared<CryptoCurrency>(token);
    token.tag = QStringLiteral("BSC");
    const auto bscToken = std::make_shared<CryptoCurrency>(token);
    const std::pair<CryptoCurrency::Ptr, const char*> cases[] = {
        {solanaToken, "Solana"},
        {bscToken, "USD Coin"},
        {c(currency_raw::usdc), "Ethereum"},
        {c(currency_raw::baseth), "Base"},
        {c(currency_raw::usdcarb), "Arbitrum"},
        {c(currency_raw::usdtpoly), "Polygon"},
        {c(currency_raw::avaxc), "Avalanche"},
        {c(currency_raw::btc), "Bitcoin"},
        {c(currency_raw::ltc), "Litecoin"},
        {c(currency_raw::eth), "Ethereum"},
        {c(currency_raw::sol), "Solana"},
        {c(currency_raw::usdtbsc), "USDT Binance coin"},
        {c(currency_raw::usdttrc20), "Tether"},
        {c(currency_raw::firo), ""},
    };
    for (const auto& [currency, chain] : cases)
        EXPECT_EQ(KryptonimBuyProvider::normalizeBlockChain(*currency), QString::fromLatin1(chain))
            << currency->name().toStdString();

    const auto p = provider();
    runTask(p->fetchQuote(solanaToken, fiat("USD"), 20, true, std::nullopt, std::nullopt));
    ASSERT_EQ(fake.requests.size(), 1);
    EXPECT_EQ(fake.requests[0].body,
              QByteArray(R"({"amount":20.0,"currency":"USD","converted_currency":"USDC",)"
                         R"("blockchain":"Solana","quote_currency":"USD"})"));
}

TEST_F(KryptonimTest, AFailedRequestGivesNothing) {
    const auto p = provider(std::chrono::milliseconds(500));
    const auto nothing = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(quote(*p, std::nullopt));
        EXPECT_TRUE(methods(*p).empty());
    };
    for (const auto hostile : {FakeRampService::Hostile::notJson, FakeRampService::Hostile::missingMembers,
                               FakeRampService::Hostile::huge, FakeRampService::Hostile::stall}) {
        fake.hostile = hostile;
        nothing("hostile");
    }
    fake.hostile = FakeRampService::Hostile::none;
    fake.forcedStatus = 500;
    nothing("status 500");
    fake.forcedStatus.reset();
    // A refused key is read like a success, and its answer has no offers.
    fake.apiKey = QStringLiteral("another key");
    nothing("refused");
    fake.apiKey = kKey;
    fake.stopListening();
    nothing("no service");
}

TEST_F(KryptonimTest, AMalformedAnswerReachesTheCaller) {
    const auto p = provider();
    fake.hostile = FakeRampService::Hostile::otherTypes; // "data" is a text
    EXPECT_THROW(quote(*p, std::nullopt), ServerResponseException);
    EXPECT_THROW(methods(*p), ServerResponseException);
    fake.hostile = FakeRampService::Hostile::none;

    QJsonObject noFees = fake.data[0].toObject();
    noFees.remove(QStringLiteral("fees"));
    QJsonObject noLimits = fake.data[1].toObject();
    noLimits.insert(QStringLiteral("limits"), QStringLiteral("none"));
    fake.data = {noFees, noLimits};
    EXPECT_THROW(quote(*p, std::nullopt), ServerResponseException);
    EXPECT_THROW(quote(*p, PaymentType::bankTransfer), ServerResponseException);
    fake.data = {QStringLiteral("card")};
    EXPECT_THROW(quote(*p, std::nullopt), ServerResponseException);
    EXPECT_THROW(methods(*p), ServerResponseException);
    // Only the chosen offer must be whole.
    fake.data = {noFees,
                 FakeKryptonim::offer(QStringLiteral("bank"), QStringLiteral("50"), QStringLiteral("1"))};
    EXPECT_TRUE(quote(*p, PaymentType::bankTransfer));
}

TEST_F(KryptonimTest, LaunchOpensTheRedirectForm) {
    const auto p = provider();
    const std::shared_ptr<BuyQuote> card = quote(*p, PaymentType::creditCard)->front();
    const std::shared_ptr<BuyQuote> bank = quote(*p, PaymentType::bankTransfer)->front();
    BuyQuote::Values values;
    values.paymentType = PaymentType::all;
    values.provider = p;
    const auto all = std::make_shared<BuyQuote>(values);
    all->setFiatCurrency(*fiat("USD"));
    all->setCryptoCurrency(c(currency_raw::usdcsol));

    runTask(p->launchProvider(nullptr, QStringLiteral("bc1qbuyer"), true, card, 99.99));
    runTask(p->launchProvider(nullptr, QStringLiteral("bc1qbuyer"), true, bank, 150.75));
    runTask(p->launchProvider(nullptr, QStringLiteral("So1anaBuyer"), true, all, 20));

    ASSERT_EQ(browser.opened.size(), 3);
    EXPECT_EQ(browser.opened[0].toEncoded(),
              QByteArray("https://form.kryptonim.test/redirect-form?amount=99&currency=EUR"
                         "&convertedCurrency=BTC&blockchain=Bitcoin&address=bc1qbuyer"
                         "&paymentMethod=card"));
    EXPECT_EQ(browser.opened[1].toEncoded(),
              QByteArray("https://form.kryptonim.test/redirect-form?amount=150&currency=EUR"
                         "&convertedCurrency=BTC&blockchain=Bitcoin&address=bc1qbuyer"
                         "&paymentMethod=bank"));
    EXPECT_EQ(browser.opened[2].toEncoded(),
              QByteArray("https://form.kryptonim.test/redirect-form?amount=20&currency=USD"
                         "&convertedCurrency=USDC&blockchain=Solana&address=So1anaBuyer"
                         "&paymentMethod=all"));
    EXPECT_TRUE(page.alerts.isEmpty());
    EXPECT_EQ(KryptonimBuyProvider::normalizePaymentMethod(PaymentType::debitCard), QStringLiteral("card"));
    EXPECT_EQ(KryptonimBuyProvider::normalizePaymentMethod(PaymentType::applePay),
              QStringLiteral("applepay"));
    EXPECT_EQ(KryptonimBuyProvider::normalizePaymentMethod(PaymentType::unknown), QStringLiteral("unknown"));
}

TEST_F(KryptonimTest, ALaunchThatCannotOpenEndsInTheAlert) {
    browser.opens = false;
    const auto p = provider();
    const std::shared_ptr<BuyQuote> card = quote(*p, std::nullopt)->front();
    EXPECT_NO_THROW(runTask(p->launchProvider(nullptr, QStringLiteral("bc1qbuyer"), true, card, 100)));
    withOpener = false;
    const auto withoutBrowser = provider();
    EXPECT_NO_THROW(
        runTask(withoutBrowser->launchProvider(nullptr, QStringLiteral("bc1qbuyer"), true, card, 100)));

    EXPECT_EQ(browser.opened.size(), 1);
    ASSERT_EQ(page.alerts.size(), 2);
    for (const auto& alert : page.alerts) {
        EXPECT_EQ(alert.title, QStringLiteral("Kryptonim"));
        EXPECT_EQ(alert.message, QStringLiteral("Payment provider is unavailable: Could not launch URL"));
    }
}

} // namespace
} // namespace qv
