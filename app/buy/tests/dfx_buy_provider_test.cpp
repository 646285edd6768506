// The DFX client against its fake: payment methods from the fiat limits and the asset list, the quote
// request and its answer both ways, what is never asked, hostile answers, and the launch signed in with
// the Bitcoin and Ethereum wallets' real signatures (checked by the fake through the signature oracle),
// its refusals, the device step of a hardware wallet and the alert of every failure.

#include "buy/buy_exceptions.h"
#include "buy/dfx/dfx_buy_provider.h"
#include "settings/fiat_currency.h"

#include "launch_recorder.h"
#include "ramps/fake_dfx.h"
#include "run_task.h"
#include "signing_wallets.h"
#include "test_certificate.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

using test::FakeDfx;
using test::FakeRampService;
using test::runTask;

const QString kWebApp = QStringLiteral("https://app.dfx.test");

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}
const FiatCurrency* fiat(const char* code) {
    return FiatCurrency::tryDeserialize(QString::fromLatin1(code));
}

class DfxProviderTest : public test::SigningWalletsTest {
protected:
    void SetUp() override {
        SigningWalletsTest::SetUp();
        dfx.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
    }

    std::shared_ptr<DFXBuyProvider> provider(std::shared_ptr<WalletBase> wallet,
                                             std::shared_ptr<HardwareWalletViewModel> device = nullptr) {
        BuyProviderContext context;
        context.wallet = std::move(wallet);
        context.hardwareWalletViewModel = std::move(device);
        context.endpoints.dfxApiHost = dfx.url();
        context.endpoints.dfxWebAppHost = kWebApp;
        context.endpoints.requestTimeout = std::chrono::seconds(3);
        context.linkOpener = launch.opener();
        context.ui = launch.ui();
        return std::make_shared<DFXBuyProvider>(std::move(context));
    }
    std::shared_ptr<WalletBase> standIn(WalletType type, const QString& address = QStringLiteral("addr-1"),
                                        std::optional<HardwareWalletType> hardware = std::nullopt) {
        return std::make_shared<test::StandInWallet>(type, address, hardware);
    }
    std::shared_ptr<BuyQuote> quoteFor(DFXBuyProvider& p, CryptoCurrency::Ptr crypto, const char* code,
                                       bool buying) {
        const auto quotes =
            runTask(p.fetchQuote(crypto, fiat(code), 100, buying, std::nullopt, std::nullopt));
        EXPECT_TRUE(quotes && quotes->size() == 1);
        return quotes && !quotes->empty() ? quotes->front() : nullptr;
    }
    QStringList titles(const std::vector<PaymentMethod>& methods) {
        QStringList out;
        for (const auto& m : methods)
            out << m.givenTitle + QLatin1Char('/') + m.title + QLatin1Char('/') +
                       paymentTypeName(m.paymentType);
        return out;
    }
    QList<QByteArray> targets() const {
        QList<QByteArray> out;
        for (const auto& r : dfx.requests)
            out << r.method + ' ' + r.target;
        return out;
    }

    FakeDfx dfx;
    test::LaunchRecorder launch;
};

TEST_F(DfxProviderTest, ServesSixCoinsAgainstEurosAndFrancs) {
    const auto p = provider(standIn(WalletType::bitcoin));
    for (const int raw : {currency_raw::xmr, currency_raw::btc, currency_raw::eth, currency_raw::sol,
                          currency_raw::zano, currency_raw::trx}) {
        EXPECT_TRUE(p->pairs().contains(*c(raw), *fiat("EUR"))) << raw;
        EXPECT_TRUE(p->pairs().contains(*c(raw), *fiat("CHF"))) << raw;
        EXPECT_FALSE(p->pairs().contains(*c(raw), *fiat("USD"))) << raw;
    }
    // Polygon's own coin is tagged with its network, and tokens of Ethereum are left out with it.
    for (const int raw : {currency_raw::maticpoly, currency_raw::usdterc20, currency_raw::ltc})
        EXPECT_FALSE(p->pairs().contains(*c(raw), *fiat("EUR"))) << raw;
    EXPECT_FALSE(p->aggregatesRamps());
    EXPECT_EQ(p->lightIcon(), "assets/images/dfx_light.png");
    EXPECT_EQ(p->darkIcon(), "assets/images/dfx_dark.png");
}

TEST_F(DfxProviderTest, BuyingMethodsComeFromTheFiatLimits) {
    QJsonObject eur = dfx.fiats[0].toObject();
    QJsonObject limits = eur["limits"].toObject();
    limits["Card"] = QJsonObject{{"minVolume", 0}, {"maxVolume", 5000}};   // not offered
    limits["Voucher"] = QJsonObject{{"minVolume", 1}, {"maxVolume", 100}}; // a name DFX does not list
    limits["Twint"] = QJsonObject{{"minVolume", "1"}, {"maxVolume", 100}}; // a number as text: absent
    eur["limits"] = limits;
    dfx.fiats[0] = eur;
    const auto p = provider(standIn(WalletType::bitcoin));

    EXPECT_EQ(
        titles(runTask(p->getAvailablePaymentTypes("EUR", c(currency_raw::btc), true))),
        (QStringList{"Bank/Bank Transfer/bankTransfer", "Instant/SEPA/sepa", "Voucher/Voucher/unknown"}));
    EXPECT_EQ(titles(runTask(p->getAvailablePaymentTypes("CHF", c(currency_raw::btc), true))),
              QStringList{"Bank/Bank Transfer/bankTransfer"});
    // A fiat currency DFX does not list: no methods.
    EXPECT_TRUE(runTask(p->getAvailablePaymentTypes("USD", c(currency_raw::btc), true)).empty());
    ASSERT_EQ(dfx.requests.size(), 3);
    for (const auto& r : dfx.requests) {
        EXPECT_EQ(r.method + ' ' + r.target, "GET /v1/fiat");
        EXPECT_EQ(r.headers.value("accept"), "application/json");
    }
    const PaymentMethod bank =
        runTask(p->getAvailablePaymentTypes("EUR", c(currency_raw::btc), true)).front();
    EXPECT_EQ(bank.givenIconPath, "assets/new-ui/buy_payment_methods/debit_card.svg");
}

TEST_F(DfxProviderTest, SellingMethodsNeedTheAssetItselfToBeSellable) {
    const auto p = provider(standIn(WalletType::ethereum, "0xabc"));
    // The chain's list holds USDT first: ETH is found by its name, in any case.
    dfx.assets["Ethereum"] = QJsonArray{QJsonObject{{"id", 211}, {"dexName", "USDT"}, {"sellable", true}},
                                        QJsonObject{{"id", 207}, {"dexName", "eth"}, {"sellable", true}}};
    EXPECT_EQ(
        titles(runTask(p->getAvailablePaymentTypes("EUR", c(currency_raw::eth), false))),
        (QStringList{"Bank/Bank Transfer/bankTransfer", "Card/Credit Card/creditCard", "Instant/SEPA/sepa"}));
    EXPECT_EQ(dfx.requests.back().target, "/v1/asset?blockchains=Ethereum");

    dfx.assets["Ethereum"] = QJsonArray{QJsonObject{{"id", 207}, {"dexName", "ETH"}, {"sellable", false}}};
    EXPECT_TRUE(runTask(p->getAvailablePaymentTypes("EUR", c(currency_raw::eth), false)).empty());
    // No item of the list is the asset: another coin of the chain is not sold in its place.
    dfx.assets["Ethereum"] = QJsonArray{QJsonObject{{"id", 211}, {"dexName", "USDT"}, {"sellable", true}}};
    EXPECT_TRUE(runTask(p->getAvailablePaymentTypes("EUR", c(currency_raw::eth), false)).empty());
    // A chain DFX lists nothing of.
    dfx.assets.clear();
    EXPECT_TRUE(runTask(p->getAvailablePaymentTypes("EUR", c(currency_raw::eth), false)).empty());
}

TEST_F(DfxProviderTest, BuyQuoteRequestAndAnswer) {
    const auto p = provider(standIn(WalletType::bitcoin));
    const auto quotes = runTask(p->fetchQuote(c(currency_raw::btc), fiat("EUR"), 250, true,
                                              PaymentType::creditCard, QStringLiteral("x")));
    ASSERT_TRUE(quotes);
    ASSERT_EQ(quotes->size(), 1u);
    ASSERT_EQ(targets(),
              (QList<QByteArray>{"GET /v1/fiat", "GET /v1/asset?blockchains=Bitcoin", "PUT /v1/buy/quote"}));
    const auto& put = dfx.requests[2];
    EXPECT_EQ(put.body, R"({"currency":{"id":1},"asset":{"id":113},"amount":250,"targetAmount":0,)"
                        R"("paymentMethod":"Card","discountCode":""})");
    EXPECT_EQ(put.headers.value("accept"), "application/json");
    EXPECT_EQ(put.headers.value("content-type"), "application/json");

    const BuyQuote& q = *quotes->front();
    EXPECT_DOUBLE_EQ(q.rate(), 0.5);
    EXPECT_DOUBLE_EQ(q.feeAmount(), 2.5);
    EXPECT_DOUBLE_EQ(q.networkFee(), 0.75);
    EXPECT_DOUBLE_EQ(q.transactionFee(), 1.75);
    EXPECT_DOUBLE_EQ(q.payout(), 0.004);
    EXPECT_DOUBLE_EQ(*q.limits().min, 25);
    EXPECT_DOUBLE_EQ(*q.limits().max, 50000);
    EXPECT_EQ(q.paymentType(), PaymentType::creditCard);
    EXPECT_EQ(q.recommendations(), std::vector<ProviderRecommendation>{ProviderRecommendation::lowKyc});
    EXPECT_TRUE(q.isBuyAction());
    EXPECT_EQ(q.provider().get(), p.get());
    EXPECT_EQ(q.title(), p->title());
    EXPECT_EQ(q.cryptoCurrency(), c(currency_raw::btc));
    EXPECT_EQ(&q.fiatCurrency(), fiat("EUR"));
    EXPECT_FALSE(q.quoteId() || q.rampId() || q.rampName() || q.customPaymentMethodType());
}

TEST_F(DfxProviderTest, TheMethodAskedForFollowsTheSelectedType) {
    struct Case {
        std::optional<PaymentType> type;
        const char* sent;
    };
    const Case cases[] = {{std::nullopt, "Bank"},
                          {PaymentType::all, "Bank"},
                          {PaymentType::bankTransfer, "Bank"},
                          {PaymentType::creditCard, "Card"},
                          {PaymentType::sepa, "Instant"},
                          {PaymentType::applePay, "applePay"}};
    const auto p = provider(standIn(WalletType::bitcoin));
    for (const Case& k : cases) {
        runTask(p->fetchQuote(c(currency_raw::btc), fiat("CHF"), 99.5, true, k.type, std::nullopt));
        const QJsonObject body = QJsonDocument::fromJson(dfx.requests.back().body).object();
        EXPECT_EQ(body["paymentMethod"].toString(), k.sent);
        EXPECT_EQ(body["currency"].toObject()["id"].toInt(), 2);
        EXPECT_EQ(body["amount"].toDouble(), 99.5);
    }
    // The answer's method names the quote's type; a name DFX does not list is unknown.
    dfx.quote["paymentMethod"] = "Voucher";
    EXPECT_EQ(quoteFor(*p, c(currency_raw::btc), "EUR", true)->paymentType(), PaymentType::unknown);
    dfx.quote["paymentMethod"] = "Instant";
    EXPECT_EQ(quoteFor(*p, c(currency_raw::btc), "EUR", true)->paymentType(), PaymentType::sepa);
}

TEST_F(DfxProviderTest, UsDollarsAreNeverAskedForABuyButASaleGoesOnToTheFiatList) {
    const auto p = provider(standIn(WalletType::bitcoin));
    EXPECT_FALSE(
        runTask(p->fetchQuote(c(currency_raw::btc), fiat("USD"), 100, true, std::nullopt, std::nullopt)));
    EXPECT_TRUE(dfx.requests.isEmpty());
    // DFX lists no dollar: no id, no quote request.
    EXPECT_FALSE(
        runTask(p->fetchQuote(c(currency_raw::btc), fiat("USD"), 0.01, false, std::nullopt, std::nullopt)));
    EXPECT_EQ(targets(), (QList<QByteArray>{"GET /v1/fiat", "GET /v1/asset?blockchains=Bitcoin"}));
}

TEST_F(DfxProviderTest, ASaleIsPricedTheOtherWayRound) {
    const auto p = provider(standIn(WalletType::bitcoin));
    const auto sold = quoteFor(*p, c(currency_raw::btc), "EUR", false);
    ASSERT_TRUE(sold);
    EXPECT_DOUBLE_EQ(sold->rate(), 2.0);
    EXPECT_FALSE(sold->isBuyAction());
    EXPECT_EQ(dfx.requests.back().method + ' ' + dfx.requests.back().target, "PUT /v1/sell/quote");

    dfx.quote.remove("exchangeRate");
    dfx.quote.remove("maxVolume");
    const auto unpriced = quoteFor(*p, c(currency_raw::btc), "EUR", false);
    ASSERT_TRUE(unpriced);
    EXPECT_TRUE(std::isinf(unpriced->rate()) && unpriced->rate() > 0);
    EXPECT_TRUE(std::isinf(*unpriced->limits().max));
    EXPECT_TRUE(unpriced->topLeftSubTitle().contains(QLatin1String("Infinity")))
        << unpriced->topLeftSubTitle().toStdString();
    // Buying without a rate: 0, and no subtitle.
    EXPECT_DOUBLE_EQ(quoteFor(*p, c(currency_raw::btc), "EUR", true)->rate(), 0.0);
}

TEST_F(DfxProviderTest, AnAssetListWithoutTheAssetGivesNoQuote) {
    dfx.assets["Bitcoin"] =
        QJsonArray{QJsonObject{{"id", 400}, {"dexName", "WBTC"}}, QJsonObject{{"id", 401}, {"name", "BTC"}}};
    const auto p = provider(standIn(WalletType::bitcoin));
    EXPECT_FALSE(
        runTask(p->fetchQuote(c(currency_raw::btc), fiat("EUR"), 100, true, std::nullopt, std::nullopt)));
    EXPECT_EQ(targets(), (QList<QByteArray>{"GET /v1/fiat", "GET /v1/asset?blockchains=Bitcoin"}));
}

TEST_F(DfxProviderTest, RefusedAndMalformedAnswersGiveNoQuote) {
    const auto p = provider(standIn(WalletType::bitcoin));
    const FakeDfx::Answer answers[] = {
        FakeRampService::answer(400, QJsonObject{{"message", "Amount too low"}}),
        {500, "<html>down</html>"},
        {200, "[1,2]"},
        {200, "not json"},
        FakeRampService::answer(200, QJsonObject{{"exchangeRate", 1}, {"fees", "none"}}),
        FakeRampService::answer(200, QJsonObject{{"exchangeRate", 1}}),
    };
    for (const auto& a : answers) {
        dfx.quoteAnswer = a;
        EXPECT_FALSE(
            runTask(p->fetchQuote(c(currency_raw::btc), fiat("EUR"), 100, true, std::nullopt, std::nullopt)))
            << a.body.toStdString();
    }
    // A fiat id that is not a whole number is never sent.
    dfx.quoteAnswer.reset();
    QJsonObject eur = dfx.fiats[0].toObject();
    eur["id"] = "1";
    dfx.fiats[0] = eur;
    dfx.requests.clear();
    EXPECT_FALSE(
        runTask(p->fetchQuote(c(currency_raw::btc), fiat("EUR"), 100, true, std::nullopt, std::nullopt)));
    EXPECT_EQ(dfx.requests.size(), 2);
}

TEST_F(DfxProviderTest, HostileAnswersGiveNoQuoteAndNoMethods) {
    for (const auto hostile : {FakeRampService::Hostile::notJson, FakeRampService::Hostile::otherTypes,
                               FakeRampService::Hostile::missingMembers, FakeRampService::Hostile::huge,
                               FakeRampService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        dfx.hostile = hostile;
        BuyProviderContext context;
        context.wallet = standIn(WalletType::bitcoin);
        context.endpoints.dfxApiHost = dfx.url();
        context.endpoints.requestTimeout = std::chrono::milliseconds(400);
        const auto p = std::make_shared<DFXBuyProvider>(context);
        EXPECT_FALSE(
            runTask(p->fetchQuote(c(currency_raw::btc), fiat("EUR"), 100, true, std::nullopt, std::nullopt)));
        EXPECT_TRUE(runTask(p->getAvailablePaymentTypes("EUR", c(currency_raw::btc), true)).empty());
        EXPECT_TRUE(runTask(p->getAvailablePaymentTypes("EUR", c(currency_raw::btc), false)).empty());
    }
}

TEST_F(DfxProviderTest, TheSignInMessageIsTheFixedTextAndTheAddress) {
    EXPECT_EQ(DFXBuyProvider::getSignMessage(QStringLiteral("bc1qexample")),
              "By_signing_this_message,_you_confirm_that_you_are_the_sole_owner_of_the_provided_Blockchain_"
              "address._Your_ID:_bc1qexample");
}

TEST_F(DfxProviderTest, TheBitcoinAndEthereumWalletsSignInAndOpenTheWebApplication) {
    struct Case {
        std::shared_ptr<WalletBase> wallet;
        CryptoCurrency::Ptr crypto;
        bool buying;
        double amount;
        QString expected; // with the address for %1
    };
    auto bitcoin = bitcoinWallet();
    auto ethereum = ethereumWallet();
    const Case cases[] = {
        {bitcoin, c(currency_raw::btc), true, 250,
         kWebApp +
             "/buy?session=session-1&lang=en&asset-out=BTC&blockchain=Bitcoin&asset-in=EUR&amount-in=250.0"},
        {ethereum, c(currency_raw::eth), false, 0.05,
         kWebApp +
             "/sell?session=session-2&lang=en&asset-out=EUR&blockchain=Ethereum&asset-in=ETH&amount-in=0.05"},
    };
    for (const Case& k : cases) {
        const QString address = k.wallet->walletAddresses().address();
        SCOPED_TRACE(address.toStdString());
        const auto p = provider(k.wallet);
        const auto quote = quoteFor(*p, k.crypto, "EUR", k.buying);
        ASSERT_TRUE(quote);
        dfx.requests.clear();
        runTask(p->launchProvider(nullptr, address, k.buying, quote, k.amount));

        ASSERT_EQ(dfx.requests.size(), 1);
        const auto& signIn = dfx.requests.front();
        EXPECT_EQ(signIn.method + ' ' + signIn.target, "POST /v1/auth");
        EXPECT_EQ(signIn.headers.value("content-type"), "application/json");
        EXPECT_FALSE(signIn.headers.contains("accept"));
        const QJsonObject body = QJsonDocument::fromJson(signIn.body).object();
        EXPECT_EQ(body.keys(), (QStringList{"address", "signature", "wallet"}));
        EXPECT_TRUE(signIn.body.startsWith(R"({"wallet":"QovaWallet","address":")" + address.toUtf8() +
                                           R"(","signature":")"));
        EXPECT_EQ(dfx.verdicts.back(), "ok");
        ASSERT_EQ(launch.opened.size(), 1u);
        EXPECT_EQ(launch.opened.front().toEncoded(), k.expected.toUtf8());
        EXPECT_TRUE(launch.alerts.empty()) << launch.alerts.front().message.toStdString();
        launch.opened.clear();
    }
}

TEST_F(DfxProviderTest, RefusedSignInsEndInTheAlert) {
    auto ethereum = ethereumWallet();
    const QString address = ethereum->walletAddresses().address();
    // The Ethereum key's signature of another text: the fake's oracle refuses it.
    const QString otherSignature =
        runTask(ethereum->signMessage(QStringLiteral("another text"), std::nullopt));
    auto forger = std::make_shared<test::StandInWallet>(WalletType::ethereum, address);
    forger->signature = [otherSignature](const QString&) { return otherSignature; };

    struct Case {
        std::optional<FakeDfx::Answer> answer; // none: the fake checks the signature
        const char* shown;
    };
    const Case cases[] = {
        {std::nullopt, "Failed to sign up. The wallet type must match the selected currency"},
        {FakeRampService::answer(403, QJsonObject{}), "Service unavailable in your country"},
        {FakeRampService::answer(403, QJsonObject{{"message", "Blocked region"}}), "Blocked region"},
        {FakeRampService::answer(400, QJsonObject{{"message", "address must match"}}),
         "Failed to sign up. The wallet type must match the selected currency"},
        {FakeRampService::answer(400, QJsonObject{{"message", "Too many attempts"}}),
         "Failed to sign up. Too many attempts"},
        {FakeRampService::answer(500, QJsonObject{}), "Failed to sign up. Unknown error: 500"},
        {FakeRampService::answer(201, QJsonObject{{"token", "t"}}), "DFX answered no session token"},
    };
    const auto p = provider(forger);
    const auto quote = quoteFor(*p, c(currency_raw::eth), "EUR", true);
    ASSERT_TRUE(quote);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.shown);
        dfx.authAnswer = k.answer;
        launch.alerts.clear();
        runTask(p->launchProvider(nullptr, address, true, quote, 100));
        ASSERT_EQ(launch.alerts.size(), 1u);
        EXPECT_EQ(launch.alerts.front().title, p->title());
        EXPECT_EQ(launch.alerts.front().message,
                  QStringLiteral("Provider currently unavailable.: ") + k.shown);
    }
    EXPECT_EQ(dfx.verdicts.size(), 1);
    EXPECT_NE(dfx.verdicts.front(), "ok");

    // The Bitcoin wallet's signature for another of its addresses is refused for this one.
    auto bitcoin = bitcoinWallet();
    const QString own = bitcoin->walletAddresses().address();
    const QString forOwn = runTask(bitcoin->signMessage(DFXBuyProvider::getSignMessage(own), own));
    auto bitcoinForger = std::make_shared<test::StandInWallet>(WalletType::bitcoin, QStringLiteral("bc1qq"));
    bitcoinForger->signature = [forOwn](const QString&) { return forOwn; };
    dfx.authAnswer.reset();
    launch.alerts.clear();
    const auto q = provider(bitcoinForger);
    runTask(q->launchProvider(nullptr, QStringLiteral("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh"), true,
                              quote, 100));
    ASSERT_EQ(launch.alerts.size(), 1u);
    EXPECT_EQ(launch.alerts.front().message, "Provider currently unavailable.: Failed to sign up. The wallet "
                                             "type must match the selected currency");
    ASSERT_EQ(dfx.verdicts.size(), 2);
    EXPECT_NE(dfx.verdicts.back(), "ok");
    EXPECT_TRUE(launch.opened.empty());
}

TEST_F(DfxProviderTest, HostileSignInAnswersEndInTheAlert) {
    auto bitcoin = bitcoinWallet();
    auto quote = std::make_shared<BuyQuote>(BuyQuote::Values{});
    quote->setCryptoCurrency(c(currency_raw::btc));
    quote->setFiatCurrency(*fiat("EUR"));
    for (const auto hostile : {FakeRampService::Hostile::notJson, FakeRampService::Hostile::otherTypes,
                               FakeRampService::Hostile::missingMembers, FakeRampService::Hostile::huge,
                               FakeRampService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        dfx.hostile = hostile;
        launch.alerts.clear();
        BuyProviderContext context;
        context.wallet = bitcoin;
        context.endpoints.dfxApiHost = dfx.url();
        context.endpoints.dfxWebAppHost = kWebApp;
        context.endpoints.requestTimeout = std::chrono::milliseconds(400);
        context.linkOpener = launch.opener();
        context.ui = launch.ui();
        runTask(std::make_shared<DFXBuyProvider>(context)->launchProvider(
            nullptr, bitcoin->walletAddresses().address(), true, quote, 100));
        ASSERT_EQ(launch.alerts.size(), 1u);
        EXPECT_TRUE(launch.alerts.front().message.startsWith("Provider currently unavailable.: "));
    }
    EXPECT_TRUE(launch.opened.empty());
}

TEST_F(DfxProviderTest, WalletsThatCannotSignAndABrowserThatCannotOpenEndInTheAlert) {
    for (const WalletType type : {WalletType::dogecoin, WalletType::zcash, WalletType::nano}) {
        launch.alerts.clear();
        const auto p = provider(standIn(type));
        auto quote = std::make_shared<BuyQuote>(BuyQuote::Values{});
        quote->setCryptoCurrency(c(currency_raw::btc));
        quote->setFiatCurrency(*fiat("EUR"));
        runTask(p->launchProvider(nullptr, "addr-1", true, quote, 100));
        ASSERT_EQ(launch.alerts.size(), 1u);
        EXPECT_EQ(launch.alerts.front().message,
                  "Provider currently unavailable.: WalletType is not available for DFX " +
                      enumToString(type));
    }
    EXPECT_TRUE(dfx.requests.isEmpty());

    launch.canOpen = false;
    launch.alerts.clear();
    auto bitcoin = bitcoinWallet();
    const auto p = provider(bitcoin);
    const auto quote = quoteFor(*p, c(currency_raw::btc), "EUR", true);
    ASSERT_TRUE(quote);
    runTask(p->launchProvider(nullptr, bitcoin->walletAddresses().address(), true, quote, 100));
    ASSERT_EQ(launch.alerts.size(), 1u);
    EXPECT_EQ(launch.alerts.front().message, "Provider currently unavailable.: Could not launch URL");
    EXPECT_EQ(launch.opened.size(), 1u);
}

TEST_F(DfxProviderTest, AHardwareWalletLaunchesOnlyWithItsDeviceSetUp) {
    const auto device = std::make_shared<test::FakeDevice>();
    auto wallet =
        std::make_shared<test::StandInWallet>(WalletType::bitcoin, "bc1qdevice", HardwareWalletType::ledger);
    auto quote = std::make_shared<BuyQuote>(BuyQuote::Values{});
    quote->setCryptoCurrency(c(currency_raw::btc));
    quote->setFiatCurrency(*fiat("EUR"));
    dfx.authAnswer = FakeRampService::answer(201, QJsonObject{{"accessToken", "device-session"}});

    // The page closes without a device: nothing more happens.
    runTask(provider(wallet, device)->launchProvider(nullptr, "bc1qdevice", true, quote, 100));
    ASSERT_EQ(launch.devicePages.size(), 1u);
    EXPECT_EQ(launch.devicePages.front().walletType, WalletType::bitcoin);
    EXPECT_EQ(launch.devicePages.front().hardwareWalletType, HardwareWalletType::ledger);
    EXPECT_FALSE(launch.devicePages.front().allowChangeWallet || launch.devicePages.front().isReconnect);
    EXPECT_TRUE(dfx.requests.isEmpty() && launch.alerts.empty() && launch.opened.empty() &&
                device->setUp.empty());
    EXPECT_TRUE(wallet->signed_.empty());

    // A device connected on the page: set up there, the page closed, then signed and opened.
    launch.onDevicePage = [&](const ConnectDevicePageParams& params, QObject* page) {
        device->connected = true;
        params.onConnectDevice(page, {});
    };
    runTask(provider(wallet, device)->launchProvider(nullptr, "bc1qdevice", true, quote, 100));
    EXPECT_EQ(device->setUp.size(), 1u);
    EXPECT_EQ(launch.closedPages, std::vector<QObject*>{&launch.devicePage});
    ASSERT_EQ(wallet->signed_.size(), 1u);
    EXPECT_EQ(wallet->signed_.front().second, std::optional<QString>("bc1qdevice"));
    EXPECT_EQ(launch.opened.size(), 1u);

    // Connected already: set up without the page.
    launch.onDevicePage = nullptr;
    runTask(provider(wallet, device)->launchProvider(nullptr, "bc1qdevice", true, quote, 100));
    EXPECT_EQ(launch.devicePages.size(), 2u);
    EXPECT_EQ(device->setUp.size(), 2u);
    EXPECT_EQ(launch.opened.size(), 2u);
}

} // namespace
} // namespace qv
