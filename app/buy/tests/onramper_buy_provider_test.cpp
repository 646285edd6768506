#include "buy/onramper_buy_provider.h"

#include "buy/buy_exceptions.h"
#include "core/tron_token.h"
#include "qstring_printer.h"
#include "ramps/fake_onramper.h"
#include "ramps/fake_ramp_signing.h"
#include "run_task.h"
#include "settings/fiat_currency.h"
#include "test_certificate.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

using test::FakeOnramper;
using test::FakeRampService;
using test::FakeRampSigning;
using test::runTask;

const QString kApiKey = QStringLiteral("pk_onramper_test_51");
const QString kSigningKey = QStringLiteral("signing-key-77");
const QString kPageHost = QStringLiteral("https://pages.onramper.test");

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

const FiatCurrency* eur() {
    return &FiatCurrency::deserialize(QStringLiteral("EUR"));
}

class OnramperTest : public ::testing::Test {
protected:
    void SetUp() override {
        const test::TestCertificate& certificate = test::loopbackCertificate();
        api.useTls(certificate.certificate, certificate.key);
        signing.useTls(certificate.certificate, certificate.key);
        api.apiKey = kApiKey;
        signing.apiKey = kSigningKey;
        OnRamperBuyProvider::forgetOnrampMetadata();
    }
    void TearDown() override { OnRamperBuyProvider::forgetOnrampMetadata(); }

    std::shared_ptr<OnRamperBuyProvider>
    provider(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        BuyProviderContext context;
        context.endpoints.onramperApiHost = api.url();
        context.endpoints.onramperHostedPageHost = kPageHost;
        context.endpoints.onramperApiKey = kApiKey;
        context.endpoints.rampSigningHost = signing.url();
        context.endpoints.rampSigningApiKey = kSigningKey;
        context.endpoints.requestTimeout = timeout;
        if (withBrowser)
            context.linkOpener = std::make_shared<LinkOpener>(LinkOpener{[this](const QUrl& url) {
                opened << url;
                return browserOpens;
            }});
        context.ui = std::make_shared<BuyLaunchUi>();
        context.ui->pageColors = [this](QWidget*) { return colors; };
        return std::make_shared<OnRamperBuyProvider>(context);
    }
    std::optional<BuyProvider::Quotes> quotes(OnRamperBuyProvider& p, bool isBuyAction = true,
                                              std::optional<PaymentType> type = PaymentType::creditCard,
                                              std::optional<QString> custom = std::nullopt,
                                              CryptoCurrency::Ptr crypto = c(currency_raw::xmr)) {
        return runTask(p.fetchQuote(crypto, eur(), 200, isBuyAction, type, custom));
    }
    QByteArray lastQuoteTarget() const {
        for (auto it = api.requests.rbegin(); it != api.requests.rend(); ++it)
            if (it->target.startsWith("/quotes/"))
                return it->target;
        return {};
    }

    FakeOnramper api;
    FakeRampSigning signing;
    QList<QUrl> opened;
    bool browserOpens = true;
    bool withBrowser = true;
    BuyPageColors colors{0xff1e88e5, 0xff121212, 0xffe3e3e3, 0x80c4c4c4, 0xff1f1f1f};
};

// ---- requests ----

TEST_F(OnramperTest, QuoteAndPaymentTypeRequestsNameThePairInTheDirectionsOrder) {
    const auto p = provider();
    ASSERT_TRUE(quotes(*p, true));
    ASSERT_TRUE(quotes(*p, false, PaymentType::all));
    EXPECT_TRUE(
        runTask(p->getAvailablePaymentTypes(QStringLiteral("EUR"), c(currency_raw::xmr), true)).size());
    EXPECT_TRUE(
        runTask(p->getAvailablePaymentTypes(QStringLiteral("EUR"), c(currency_raw::xmr), false)).size());

    ASSERT_EQ(api.requests.size(), 7);
    EXPECT_EQ(
        api.requests[0].target,
        QByteArray("/quotes/EUR/XMR_MONERO?amount=200.0&paymentMethod=creditcard&clientName=QovaWallet"));
    EXPECT_EQ(api.requests[1].target, QByteArray("/supported/onramps/all"));
    EXPECT_EQ(api.requests[2].target,
              QByteArray("/quotes/XMR_MONERO/EUR?amount=200.0&clientName=QovaWallet&type=sell"));
    EXPECT_EQ(api.requests[3].target,
              QByteArray("/supported/payment-types/eur?type=buy&destination=xmr_monero"));
    EXPECT_EQ(api.requests[4].target, QByteArray("/supported/defaults/all?type=buy"));
    EXPECT_EQ(api.requests[5].target,
              QByteArray("/supported/payment-types/xmr_monero?type=sell&destination=eur"));
    EXPECT_EQ(api.requests[6].target, QByteArray("/supported/defaults/all?type=sell"));
    for (const test::FakeHttpRequest& request : api.requests) {
        EXPECT_EQ(request.method, QByteArray("GET"));
        EXPECT_EQ(request.headers.value("authorization"), kApiKey.toUtf8());
        EXPECT_EQ(request.headers.value("accept"), QByteArray("application/json"));
    }
}

TEST_F(OnramperTest, TheQuoteRequestNamesTheSelectedMethodByOnrampersId) {
    struct Case {
        std::optional<PaymentType> type;
        std::optional<QString> custom;
        QByteArray query;
    };
    const Case cases[] = {
        {PaymentType::all, std::nullopt, "amount=200.0&clientName=QovaWallet"},
        {PaymentType::unknown, QStringLiteral("Alder-Wallet"),
         "amount=200.0&paymentMethod=Alder-Wallet&clientName=QovaWallet"},
        {PaymentType::unknown, std::nullopt, "amount=200.0&clientName=QovaWallet"},
        {PaymentType::paypal, std::nullopt, "amount=200.0&clientName=QovaWallet"},
        {PaymentType::sepa, QStringLiteral("ignored"),
         "amount=200.0&paymentMethod=sepabanktransfer&clientName=QovaWallet"},
        {PaymentType::achInstant, std::nullopt, "amount=200.0&paymentMethod=iach&clientName=QovaWallet"},
        {PaymentType::pixPay, std::nullopt, "amount=200.0&paymentMethod=pix&clientName=QovaWallet"},
        {std::nullopt, std::nullopt, "amount=200.0&clientName=QovaWallet"},
    };
    const auto p = provider();
    for (const Case& k : cases) {
        quotes(*p, true, k.type, k.custom);
        EXPECT_EQ(lastQuoteTarget(), "/quotes/EUR/XMR_MONERO?" + k.query) << k.query.constData();
    }
}

TEST_F(OnramperTest, CurrencyIdsTakeTheirNetworksSuffix) {
    TronToken::Args eosOnTron;
    eosOnTron.contractAddress = QStringLiteral("TEosContract");
    eosOnTron.name = QStringLiteral("EOS on Tron");
    eosOnTron.symbol = QStringLiteral("EOS");
    TronToken::Args otherOnTron = eosOnTron;
    otherOnTron.contractAddress = QStringLiteral("TAbcContract");
    otherOnTron.symbol = QStringLiteral("ABC");
    struct Case {
        CryptoCurrency::Ptr currency;
        QString quoteId;
        QString paymentTypeId;
        QString pageId;
    };
    const Case cases[] = {
        {c(currency_raw::btc), "BTC", "btc", "BTC"},
        {c(currency_raw::eth), "ETH", "eth", "ETH"},
        {c(currency_raw::sol), "SOL", "sol", "SOL"},
        {c(currency_raw::xmr), "XMR_MONERO", "xmr_monero", "XMR_monero"},
        {c(currency_raw::bch), "BCH_BITCOINCASH", "bch_bitcoincash", "BCH_bitcoincash"},
        {c(currency_raw::firo), "FIRO_FIRO", "firo_firo", "FIRO_firo"}, // no full name: the title
        {c(currency_raw::usdterc20), "USDT_ETHEREUM", "usdt_ethereum", "USDT_ethereum"},
        {c(currency_raw::usdtpoly), "USDT_POLYGON", "usdt_polygon", "USDT_polygon"},
        {c(currency_raw::usdtbsc), "USDT_BSC", "usdt_bsc", "USDT_bsc"},
        {c(currency_raw::usdttrc20), "USDT_TRON", "usdt_tron", "USDT_tron"},
        {c(currency_raw::arbeth), "ETH_ARBITRUM", "eth_arbitrum", "ETH_arbitrum"},
        {c(currency_raw::baseth), "ETH_BASE", "eth_base", "ETH_base"}, // only the main table's Ether has none
        {c(currency_raw::zaddr), "ZZEC_ZCASH", "zzec_zcash", "ZZEC_zcash"},
        {c(currency_raw::eos), "EOS_EOSIO", "eos_eosio", "EOS_eosio"},
        {std::make_shared<TronToken>(eosOnTron), "EOS_EOSIO", "eos_eosio", "EOS_eosio"},
        {std::make_shared<TronToken>(otherOnTron), "ABC_TRON", "abc_tron", "ABC_tron"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(OnRamperBuyProvider::quoteCryptoId(*k.currency), k.quoteId);
        EXPECT_EQ(OnRamperBuyProvider::paymentTypeCryptoId(*k.currency), k.paymentTypeId);
        EXPECT_EQ(OnRamperBuyProvider::pageCryptoId(*k.currency), k.pageId);
    }
}

// ---- payment types ----

TEST_F(OnramperTest, PaymentTypesAreTheServicesListInItsOrder) {
    api.paymentTypes = QJsonArray{
        QJsonObject{{"paymentTypeId", "CreditCard"}, {"name", "Cards"}, {"icon", "https://img.test/cc.svg"}},
        QJsonObject{
            {"paymentTypeId", "alderwallet"}, {"name", "Alder Wallet"}, {"icon", "https://img.test/aw.svg"}},
        QJsonObject{{"description", QJsonValue::Null}},
    };
    const std::vector<PaymentMethod> methods =
        runTask(provider()->getAvailablePaymentTypes(QStringLiteral("EUR"), c(currency_raw::btc), true));
    ASSERT_EQ(methods.size(), 3u);
    EXPECT_EQ(methods[0].paymentType, PaymentType::creditCard);
    EXPECT_EQ(methods[0].title, QStringLiteral("Credit Card"));
    EXPECT_EQ(methods[0].givenTitle, QStringLiteral("Cards"));
    EXPECT_EQ(methods[0].customPaymentMethodType, QStringLiteral("CreditCard"));
    EXPECT_EQ(methods[1].paymentType, PaymentType::unknown);
    EXPECT_EQ(methods[1].title, QStringLiteral("Alder Wallet"));
    EXPECT_EQ(methods[1].darkIconPath, QStringLiteral("https://img.test/aw.svg"));
    EXPECT_EQ(methods[1].customPaymentMethodType, QStringLiteral("alderwallet"));
    EXPECT_EQ(methods[2].title, QStringLiteral("Unknown"));
    EXPECT_EQ(methods[2].givenIconPath, QStringLiteral("assets/new-ui/buy_payment_methods/debit_card.svg"));
    EXPECT_EQ(methods[2].customPaymentMethodType, std::nullopt);
}

TEST_F(OnramperTest, AnUnusablePaymentTypeListIsEmpty) {
    const auto p = provider();
    const auto methods = [&] {
        return runTask(p->getAvailablePaymentTypes(QStringLiteral("EUR"), c(currency_raw::btc), true));
    };
    api.paymentTypesStatus = 404;
    EXPECT_TRUE(methods().empty());
    api.paymentTypesStatus.reset();
    const QJsonArray bad[] = {
        {QJsonObject{{"paymentTypeId", "creditcard"}}, QStringLiteral("not an object")},
        {QJsonObject{{"paymentTypeId", 7}}},
        {QJsonObject{{"name", true}}},
        {QJsonObject{{"icon", QJsonArray{}}}},
        {QJsonObject{{"description", 3}}},
    };
    for (const QJsonArray& list : bad) {
        api.paymentTypes = list;
        EXPECT_TRUE(methods().empty()) << QJsonDocument(list).toJson().constData();
    }
}

// ---- quotes ----

TEST_F(OnramperTest, QuoteEntriesBecomeQuotesOfTheirRamps) {
    api.quotes = R"([
        {"ramp":"alderpay","paymentMethod":"creditcard","errors":[{"type":"LimitMismatch"}]},
        {"ramp":"ghostramp","paymentMethod":"creditcard","rate":1},
        {"ramp":"alderpay","paymentMethod":"CreditCard","rate":64000,"networkFee":1.005,"transactionFee":2,
         "payout":"0.003","quoteId":"q-7","recommendations":["LowKyc","BEST RATE","Fastest","SuccessRate"],
         "availablePaymentMethods":["card",{"details":"none"},{"details":{"limits":{}}},
            {"details":{"limits":{"zz_first":{"min":19.6,"max":20000.4},"aa_second":{"min":1,"max":2}}}},
            {"details":{"limits":{"later":{"min":5,"max":6}}}}]},
        {"ramp":"brightramp","paymentMethod":"paypal","errors":null,"rate":63000}
    ])";
    const auto p = provider();
    const std::optional<BuyProvider::Quotes> got =
        quotes(*p, true, PaymentType::unknown, QStringLiteral("alderwallet"));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 2u);

    const BuyQuote& alder = *got->at(0);
    EXPECT_EQ(alder.title(), QStringLiteral("Alder Pay"));
    EXPECT_EQ(alder.rampId(), QStringLiteral("alderpay"));
    EXPECT_EQ(alder.rampIconPath(), QStringLiteral("https://img.test/alder.svg"));
    EXPECT_EQ(alder.lightIconPath(), QStringLiteral("https://img.test/alder.svg"));
    EXPECT_DOUBLE_EQ(alder.rate(), 64000);
    EXPECT_DOUBLE_EQ(alder.networkFee(), 1.005);
    // 3.005 is just under three cents and a half: its two-decimal text reads 3.00.
    EXPECT_EQ(alder.feeAmount(), 3.0);
    EXPECT_DOUBLE_EQ(alder.payout(), 0.003);
    EXPECT_EQ(alder.quoteId(), QStringLiteral("q-7"));
    EXPECT_EQ(alder.recommendations(), (std::vector<ProviderRecommendation>{
                                           ProviderRecommendation::lowKyc, ProviderRecommendation::bestRate,
                                           ProviderRecommendation::successRate}));
    // The first limits in the answer's order, not in the order of their names.
    EXPECT_EQ(alder.limits().min, 20.0);
    EXPECT_EQ(alder.limits().max, 20000.0);
    EXPECT_EQ(alder.paymentType(), PaymentType::creditCard);
    EXPECT_EQ(alder.customPaymentMethodType(), QStringLiteral("alderwallet"));
    EXPECT_TRUE(alder.isBuyAction());
    EXPECT_EQ(alder.provider(), p);
    EXPECT_EQ(&alder.fiatCurrency(), eur());
    EXPECT_EQ(alder.cryptoCurrency(), c(currency_raw::xmr));

    const BuyQuote& bright = *got->at(1);
    EXPECT_EQ(bright.title(), QStringLiteral("Bright Ramp"));
    EXPECT_EQ(bright.paymentType(), PaymentType::unknown);
    EXPECT_EQ(bright.limits().min, 0.0);
    EXPECT_EQ(bright.limits().max, std::numeric_limits<double>::infinity());
    EXPECT_EQ(bright.feeAmount(), 0.0);
    EXPECT_EQ(bright.quoteId(), QString());
    EXPECT_TRUE(bright.recommendations().empty());
}

TEST_F(OnramperTest, NoUsableEntryMeansNoQuoteNotAnEmptyList) {
    const QByteArray bodies[] = {
        "[]",
        R"([{"ramp":"ghostramp","paymentMethod":"creditcard"},{"paymentMethod":"creditcard"}])",
        R"([{"ramp":"alderpay","paymentMethod":"creditcard","errors":{"a":1}}])",
        // One malformed entry loses the request's quotes.
        R"([{"ramp":"alderpay","paymentMethod":"creditcard"},{"ramp":"alderpay","paymentMethod":5}])",
        R"([{"ramp":"alderpay","paymentMethod":"creditcard"},"entry"])",
        R"([{"ramp":7,"paymentMethod":"creditcard"}])",
        R"([{"ramp":"alderpay","paymentMethod":"creditcard","recommendations":"BEST RATE"}])",
        R"({"message":"not a list"})",
    };
    const auto p = provider();
    for (const QByteArray& body : bodies) {
        api.quotes = body;
        EXPECT_EQ(quotes(*p), std::nullopt) << body.constData();
    }
    api.quotesStatus = 400;
    api.quotes = FakeOnramper().quotes;
    EXPECT_EQ(quotes(*p), std::nullopt);
}

TEST_F(OnramperTest, RampListIsLoadedOnceAndAgainAfterAFailedLoad) {
    const auto p = provider();
    api.rampsStatus = 503;
    EXPECT_EQ(quotes(*p), std::nullopt); // no ramp has metadata
    EXPECT_EQ(api.rampListRequests(), 1);
    api.rampsStatus.reset();
    api.ramps =
        QJsonArray{QJsonObject{{"id", "alderpay"}, {"displayName", "Alder Pay"}, {"icons", QJsonObject{}}}};
    EXPECT_EQ(quotes(*p), std::nullopt); // an item without its icon fails the whole list
    EXPECT_EQ(api.rampListRequests(), 2);
    api.ramps = FakeOnramper().ramps;
    ASSERT_TRUE(quotes(*p));
    EXPECT_EQ(api.rampListRequests(), 3);
    // Kept for the process: another provider object does not ask again.
    ASSERT_TRUE(quotes(*provider()));
    ASSERT_TRUE(quotes(*p, false));
    EXPECT_EQ(api.rampListRequests(), 3);
    EXPECT_EQ(runTask(p->getOnrampMetadata()).at(QStringLiteral("brightramp")).displayName,
              QStringLiteral("Bright Ramp"));
}

// ---- launch ----

TEST_F(OnramperTest, TheHostedPageIsOpenedSignedWithTheChosenRamp) {
    const auto p = provider();
    const std::optional<BuyProvider::Quotes> buy = quotes(*p, true, PaymentType::creditCard);
    ASSERT_TRUE(buy);
    signing.onramperNetworkWallets = QStringLiteral("xmr:47xmrAddress,btc:bc1qkept");
    runTask(p->launchProvider(nullptr, QStringLiteral("47xmrAddress"), true, buy->front(), 200));

    ASSERT_EQ(signing.requests.size(), 1);
    const test::FakeHttpRequest& request = signing.requests[0];
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(FakeRampService::pathOf(request), QByteArray("/api/onramper/v2"));
    EXPECT_EQ(request.headers.value("x-api-key"), kSigningKey.toUtf8());
    EXPECT_EQ(request.headers.value("content-type"), QByteArray("application/json"));
    EXPECT_EQ(
        request.body,
        QByteArray(R"({"fields":{"apiKey":"pk_onramper_test_51","networkWallets":"xmr:47xmrAddress"}})"));

    const QString signature = FakeRampSigning::onramperSignature(
        signing.onramperSecret, QStringLiteral("apiKey=pk_onramper_test_51&networkWallets=xmr:47xmrAddress"));
    ASSERT_EQ(opened.size(), 1);
    // The signature's own "networkWallets" takes the place of the one there; the rest follows in the
    // signing service's order.
    EXPECT_EQ(
        opened[0].toString(QUrl::FullyEncoded),
        QStringLiteral("https://pages.onramper.test?apiKey=pk_onramper_test_51"
                       "&networkWallets=xmr%3A47xmrAddress%2Cbtc%3Abc1qkept&txnType=buy&txnFiat=EUR&"
                       "txnCrypto=XMR_monero&txnAmount=200.0"
                       "&skipTransactionScreen=true&txnPaymentMethod=creditcard&txnOnramp=alderpay"
                       "&supportSwap=false&primaryColor=1e88e5&secondaryColor=121212&containerColor=121212"
                       "&primaryTextColor=e3e3e3&secondaryTextColor=80c4c4c4&cardColor=1f1f1f&signature=") +
            signature + QStringLiteral("&keyVersion=1&endUserIpHash=ip-hash-2f9c"));

    // Selling a token of Ethereum, with a method the table does not know and a scheme without the
    // optional colours.
    api.quotes = R"([{"ramp":"brightramp","paymentMethod":"alderwallet","rate":1}])";
    signing.onramperNetworkWallets.reset();
    colors.onSurfaceVariant.reset();
    colors.surfaceContainer.reset();
    const std::optional<BuyProvider::Quotes> sell =
        quotes(*p, false, PaymentType::all, std::nullopt, c(currency_raw::usdterc20));
    ASSERT_TRUE(sell);
    runTask(p->launchProvider(nullptr, QStringLiteral("0xAbC1"), false, sell->front(), 12.5));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].toString(QUrl::FullyEncoded),
              QStringLiteral(
                  "https://pages.onramper.test?apiKey=pk_onramper_test_51&networkWallets=ethereum%3A0xAbC1"
                  "&txnType=sell&txnFiat=EUR&txnCrypto=USDT_ethereum&txnAmount=12.5"
                  "&skipTransactionScreen=true&txnOnramp=brightramp&supportSwap=false"
                  "&primaryColor=1e88e5&secondaryColor=121212&containerColor=121212"
                  "&primaryTextColor=e3e3e3&secondaryTextColor=e3e3e3&cardColor=121212&signature=") +
                  FakeRampSigning::onramperSignature(
                      signing.onramperSecret,
                      QStringLiteral("apiKey=pk_onramper_test_51&networkWallets=ethereum:0xAbC1")) +
                  QStringLiteral("&keyVersion=1&endUserIpHash=ip-hash-2f9c"));
}

TEST_F(OnramperTest, ALaunchThatCannotBeSignedOrOpenedThrowsAndOpensNothing) {
    const auto p = provider();
    const std::optional<BuyProvider::Quotes> got = quotes(*p);
    ASSERT_TRUE(got);
    const auto launch = [&](OnRamperBuyProvider& provider) {
        return runTask(
            provider.launchProvider(nullptr, QStringLiteral("47xmrAddress"), true, got->front(), 200));
    };

    signing.onramperStatus = 503;
    try {
        launch(*p);
        ADD_FAILURE();
    } catch (const OnramperSignatureException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("OnramperSignatureException: Provider currently unavailable. Status: 503 "
                                 "signing backend down"));
    }
    signing.onramperStatus.reset();
    signing.apiKey = QStringLiteral("another key");
    EXPECT_THROW(launch(*p), OnramperSignatureException);
    signing.apiKey = kSigningKey;
    EXPECT_TRUE(opened.isEmpty());

    browserOpens = false;
    try {
        launch(*p);
        ADD_FAILURE();
    } catch (const BuySellLaunchException& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Could not launch URL https://pages.onramper.test?apiKey=***&networkWallets=")))
            << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(kApiKey));
    }
    withBrowser = false;
    EXPECT_THROW(launch(*provider()), BuySellLaunchException);
}

TEST(OnramperColors, OpaqueColoursAreSixDigitsTranslucentOnesKeepTheirAlpha) {
    EXPECT_EQ(OnRamperBuyProvider::getColorStr(0xff1e88e5), QStringLiteral("1e88e5"));
    EXPECT_EQ(OnRamperBuyProvider::getColorStr(0xff000000), QStringLiteral("000000"));
    EXPECT_EQ(OnRamperBuyProvider::getColorStr(0x801e88e5), QStringLiteral("801e88e5"));
    // Neither a low alpha nor a red of ff loses a digit.
    EXPECT_EQ(OnRamperBuyProvider::getColorStr(0x0a123456), QStringLiteral("0a123456"));
    EXPECT_EQ(OnRamperBuyProvider::getColorStr(0x00ffffff), QStringLiteral("00ffffff"));
}

// ---- hostile answers ----

TEST_F(OnramperTest, HostileAnswersGiveNoQuoteNoMethodsAndAFailedLaunch) {
    const auto good = provider();
    const std::optional<BuyProvider::Quotes> got = quotes(*good);
    ASSERT_TRUE(got);
    const FakeRampService::Hostile switches[] = {
        FakeRampService::Hostile::notJson, FakeRampService::Hostile::otherTypes,
        FakeRampService::Hostile::missingMembers, FakeRampService::Hostile::huge,
        FakeRampService::Hostile::stall};
    for (const FakeRampService::Hostile hostile : switches) {
        OnRamperBuyProvider::forgetOnrampMetadata();
        const auto p = provider(std::chrono::milliseconds(400));
        api.hostile = hostile;
        EXPECT_EQ(quotes(*p), std::nullopt);
        EXPECT_TRUE(
            runTask(p->getAvailablePaymentTypes(QStringLiteral("EUR"), c(currency_raw::xmr), true)).empty());
        api.hostile = FakeRampService::Hostile::none;
        signing.hostile = hostile;
        EXPECT_ANY_THROW(
            runTask(p->launchProvider(nullptr, QStringLiteral("47xmrAddress"), true, got->front(), 200)));
        signing.hostile = FakeRampService::Hostile::none;
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(OnramperTest, ServesEveryPairInBothDirections) {
    const auto p = provider();
    EXPECT_TRUE(p->aggregatesRamps());
    EXPECT_EQ(p->toString(), QStringLiteral("Onramper"));
    EXPECT_TRUE(p->pairs().contains(*c(currency_raw::xmr), *eur()));
    EXPECT_TRUE(p->pairs().contains(*c(currency_raw::usdtpoly), FiatCurrency::usd()));
    EXPECT_EQ(&p->pairs(), &provider()->pairs());
}

} // namespace
} // namespace qv
