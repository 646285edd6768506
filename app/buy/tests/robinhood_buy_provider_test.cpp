// The Robinhood Connect client against its fake and the ramp-signing fake: the supported assets and their
// cache, the quote request and its answer, what is never asked, hostile answers, and the app link opened
// with the connect id that the signing fake gives for the Bitcoin and Ethereum wallets' real signatures
// (checked through the signature oracle); the alert of every failure, and the device step.

#include "buy/buy_exceptions.h"
#include "buy/robinhood/robinhood_buy_provider.h"
#include "settings/fiat_currency.h"

#include "launch_recorder.h"
#include "ramps/fake_ramp_signing.h"
#include "ramps/fake_robinhood.h"
#include "run_task.h"
#include "signing_wallets.h"
#include "test_certificate.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

using test::FakeRampService;
using test::FakeRampSigning;
using test::FakeRobinhood;
using test::runTask;

const QString kAppId = QStringLiteral("rh-app-7f3a");
const QString kSigningKey = QStringLiteral("signing-key-55");
const QString kAppLink = QStringLiteral("https://applink.robinhood.test");
// 2026-12-31 08:00:00.499 UTC: the whole second it rounds to.
constexpr qint64 kNowMs = 1798704000499;
constexpr qint64 kValidUntil = 1798704000 + 10;

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}
const FiatCurrency* usd() {
    return &FiatCurrency::usd();
}

class RobinhoodProviderTest : public test::SigningWalletsTest {
protected:
    void SetUp() override {
        SigningWalletsTest::SetUp();
        for (FakeRampService* fake : std::initializer_list<FakeRampService*>{&robinhood, &signing})
            fake->useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        robinhood.applicationId = kAppId;
        signing.apiKey = kSigningKey;
        signing.robinhoodApplicationId = kAppId;
        RobinhoodBuyProvider::clearSupportedCrypto();
    }
    void TearDown() override {
        RobinhoodBuyProvider::clearSupportedCrypto();
        SigningWalletsTest::TearDown();
    }

    std::shared_ptr<RobinhoodBuyProvider>
    provider(std::shared_ptr<WalletBase> wallet, std::shared_ptr<HardwareWalletViewModel> device = nullptr,
             std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
        BuyProviderContext context;
        context.wallet = std::move(wallet);
        context.hardwareWalletViewModel = std::move(device);
        context.endpoints.robinhoodApiHost = robinhood.url();
        context.endpoints.robinhoodAppLinkHost = kAppLink;
        context.endpoints.robinhoodApplicationId = kAppId;
        context.endpoints.rampSigningHost = signing.url();
        context.endpoints.rampSigningApiKey = kSigningKey;
        context.endpoints.requestTimeout = timeout;
        context.linkOpener = launch.opener();
        context.ui = launch.ui();
        auto made = std::make_shared<RobinhoodBuyProvider>(std::move(context));
        made->now = [] { return kNowMs; };
        return made;
    }
    std::shared_ptr<test::StandInWallet> standIn(WalletType type,
                                                 const QString& address = QStringLiteral("addr-1"),
                                                 std::optional<HardwareWalletType> hardware = std::nullopt) {
        return std::make_shared<test::StandInWallet>(type, address, hardware);
    }
    std::optional<BuyProvider::Quotes> quote(RobinhoodBuyProvider& p, CryptoCurrency::Ptr crypto,
                                             double amount = 200,
                                             std::optional<PaymentType> type = std::nullopt) {
        return runTask(p.fetchQuote(std::move(crypto), usd(), amount, true, type, std::nullopt));
    }
    QList<QByteArray> targets() const {
        QList<QByteArray> out;
        for (const auto& r : robinhood.requests)
            out << r.target;
        return out;
    }

    FakeRobinhood robinhood;
    FakeRampSigning signing;
    test::LaunchRecorder launch;
};

TEST_F(RobinhoodProviderTest, BuysInUsDollarsOnly) {
    const auto p = provider(standIn(WalletType::bitcoin));
    EXPECT_TRUE(p->pairs().contains(*c(currency_raw::btc), FiatCurrency::usd()));
    EXPECT_TRUE(p->pairs().contains(*c(currency_raw::xmr), FiatCurrency::usd()));
    EXPECT_FALSE(p->pairs().contains(*c(currency_raw::btc), *FiatCurrency::tryDeserialize("EUR")));
    EXPECT_EQ(p->title(), "Robinhood Connect");
    EXPECT_EQ(p->lightIcon(), "assets/images/robinhood_light.png");
    EXPECT_EQ(p->darkIcon(), "assets/images/robinhood_dark.png");
    EXPECT_TRUE(runTask(p->getAvailablePaymentTypes("USD", c(currency_raw::btc), true)).empty());
}

TEST_F(RobinhoodProviderTest, QuoteRequestsAndTheirAnswer) {
    const auto p = provider(standIn(WalletType::bitcoin));
    const auto quotes = quote(*p, c(currency_raw::btc));
    ASSERT_TRUE(quotes);
    ASSERT_EQ(quotes->size(), 1u);
    const QByteArray app = "applicationId=" + kAppId.toUtf8();
    ASSERT_EQ(targets(), (QList<QByteArray>{"/catpay/v1/supported_currencies/?" + app,
                                            "/catpay/v1/BTC/quote/?" + app +
                                                "&fiatCode=USD&assetCode=BTC&fiatAmount=200.0"}));
    for (const auto& r : robinhood.requests)
        EXPECT_EQ(r.headers.value("accept"), "application/json");

    const BuyQuote& q = *quotes->front();
    EXPECT_DOUBLE_EQ(q.rate(), 64250.12);
    EXPECT_DOUBLE_EQ(q.payout(), 0.00305);
    EXPECT_DOUBLE_EQ(q.networkFee(), 1.004);
    EXPECT_DOUBLE_EQ(q.transactionFee(), 0.25);
    EXPECT_DOUBLE_EQ(q.feeAmount(), 1.25);
    EXPECT_DOUBLE_EQ(*q.limits().min, 0);
    EXPECT_TRUE(std::isinf(*q.limits().max));
    EXPECT_TRUE(q.recommendations().empty());
    EXPECT_EQ(q.paymentType(), PaymentType::debitCard);
    EXPECT_EQ(q.provider().get(), p.get());
    EXPECT_EQ(q.cryptoCurrency(), c(currency_raw::btc));
    EXPECT_EQ(&q.fiatCurrency(), usd());

    struct Case {
        std::optional<PaymentType> type;
        const char* method; // none: no parameter
    };
    const Case cases[] = {{std::nullopt, nullptr},
                          {PaymentType::all, nullptr},
                          {PaymentType::bankTransfer, "bank_transfer"},
                          {PaymentType::creditCard, "debit_card"},
                          {PaymentType::debitCard, "debit_card"}};
    for (const Case& k : cases) {
        ASSERT_TRUE(quote(*p, c(currency_raw::btc), 99.99, k.type));
        const QByteArray base =
            "/catpay/v1/BTC/quote/?" + app + "&fiatCode=USD&assetCode=BTC&fiatAmount=99.99";
        EXPECT_EQ(robinhood.requests.back().target, k.method ? base + "&paymentMethod=" + k.method : base);
    }
    // The asset list was asked once.
    EXPECT_EQ(robinhood.requests.size(), 2 + 5);
}

TEST_F(RobinhoodProviderTest, TheAnswersMethodNamesTheQuotesType) {
    const auto p = provider(standIn(WalletType::bitcoin));
    for (const auto& [method, type] :
         {std::pair{"bank_transfer", PaymentType::bankTransfer},
          std::pair{"debit_card", PaymentType::debitCard}, std::pair{"card", PaymentType::unknown}}) {
        robinhood.quote["paymentMethod"] = method;
        const auto quotes = quote(*p, c(currency_raw::btc));
        ASSERT_TRUE(quotes);
        EXPECT_EQ(quotes->front()->paymentType(), type) << method;
    }
}

TEST_F(RobinhoodProviderTest, TheSupportedAssetsDecideWhatIsAsked) {
    robinhood.assetCodes = {"BTC", "AVAX", "NOTACOIN", "LTC"};
    const auto p = provider(standIn(WalletType::bitcoin));
    // Robinhood's AVAX is the table's AVAXC; an unknown code is skipped.
    ASSERT_TRUE(quote(*p, c(currency_raw::avaxc)));
    EXPECT_EQ(RobinhoodBuyProvider::supportedCrypto(),
              (std::vector<CryptoCurrency::Ptr>{c(currency_raw::btc), c(currency_raw::avaxc),
                                                c(currency_raw::ltc)}));
    EXPECT_TRUE(robinhood.requests.back().target.startsWith("/catpay/v1/AVAX/quote/?"));
    // Not listed: nothing asked.
    const int asked = robinhood.requests.size();
    EXPECT_FALSE(quote(*p, c(currency_raw::xmr)));
    // A method Robinhood does not take: nothing asked either.
    EXPECT_FALSE(quote(*p, c(currency_raw::btc), 200, PaymentType::applePay));
    EXPECT_EQ(robinhood.requests.size(), asked);

    // An empty list lets every currency through, and the next quote asks again.
    RobinhoodBuyProvider::clearSupportedCrypto();
    robinhood.assetsStatus = 503;
    ASSERT_TRUE(quote(*p, c(currency_raw::xmr)));
    EXPECT_TRUE(RobinhoodBuyProvider::supportedCrypto().empty());
    ASSERT_TRUE(quote(*p, c(currency_raw::xmr)));
    int listAsks = 0;
    for (const auto& target : targets())
        listAsks += target.startsWith("/catpay/v1/supported_currencies/") ? 1 : 0;
    EXPECT_EQ(listAsks, 3);
}

TEST_F(RobinhoodProviderTest, RefusedAndHostileAnswersGiveNoQuote) {
    const FakeRampService::Answer answers[] = {
        FakeRampService::answer(400, QJsonObject{{"message", "Amount too small"}}),
        FakeRampService::answer(500, QJsonObject{}),
        {200, "not json"},
        {200, "[]"},
        FakeRampService::answer(200, QJsonObject{{"price", 1}, {"networkFee", 0.5}, {"processingFee", QJsonObject()}}),
    };
    {
        const auto p = provider(standIn(WalletType::bitcoin));
        for (const auto& a : answers) {
            robinhood.quoteAnswer = a;
            EXPECT_FALSE(quote(*p, c(currency_raw::btc))) << a.body.toStdString();
        }
    }
    robinhood.quoteAnswer.reset();
    for (const auto hostile : {FakeRampService::Hostile::notJson, FakeRampService::Hostile::otherTypes,
                               FakeRampService::Hostile::missingMembers, FakeRampService::Hostile::huge,
                               FakeRampService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        RobinhoodBuyProvider::clearSupportedCrypto();
        robinhood.hostile = hostile;
        const auto p = provider(standIn(WalletType::bitcoin), nullptr, std::chrono::milliseconds(400));
        EXPECT_FALSE(quote(*p, c(currency_raw::btc)));
        EXPECT_TRUE(RobinhoodBuyProvider::supportedCrypto().empty());
    }
}

TEST_F(RobinhoodProviderTest, TheBitcoinAndEthereumWalletsOpenTheAppLinkWithAConnectId) {
    struct Case {
        std::shared_ptr<WalletBase> wallet;
        const char* network;
    };
    const Case cases[] = {{bitcoinWallet(), "BITCOIN"}, {ethereumWallet(), "ETHEREUM"}};
    int connects = 0;
    for (const Case& k : cases) {
        const QString address = k.wallet->walletAddresses().address();
        SCOPED_TRACE(address.toStdString());
        const auto p = provider(k.wallet);
        // The address given is not used: the wallet's own is.
        runTask(p->launchProvider(nullptr, QStringLiteral("ignored"), true, nullptr, 200));
        ++connects;

        ASSERT_EQ(signing.requests.size(), connects);
        const auto& asked = signing.requests.back();
        EXPECT_EQ(asked.method + ' ' + asked.target, "POST /api/robinhood");
        EXPECT_EQ(asked.headers.value("content-type"), "application/json");
        EXPECT_TRUE(asked.body.startsWith(R"({"valid_until":)" + QByteArray::number(kValidUntil) +
                                          R"(,"wallet":")" + address.toUtf8() + R"(","signature":")"))
            << asked.body.toStdString();
        EXPECT_EQ(signing.robinhoodVerdicts.back(), "ok");
        EXPECT_TRUE(robinhood.requests.isEmpty());

        ASSERT_EQ(launch.opened.size(), 1u);
        const QString expected = kAppLink + "/u/connect?applicationId=" + kAppId + "&connectId=connect-" +
                                 QString::number(connects) + "&walletAddress=" + address +
                                 "&userIdentifier=" + address + "&supportedNetworks=" + k.network;
        EXPECT_EQ(launch.opened.front().toEncoded(), expected.toUtf8());
        EXPECT_TRUE(launch.alerts.empty()) << launch.alerts.front().message.toStdString();
        launch.opened.clear();
    }
}

TEST_F(RobinhoodProviderTest, TheNetworkIsTheWalletCurrencysFullName) {
    signing.robinhoodAnswer = FakeRampService::answer(200, QJsonObject{{"connectId", "c-ltc"}});
    for (const auto& [type, network] :
         {std::pair{WalletType::litecoin, "LITECOIN"}, std::pair{WalletType::bitcoinCash, "BITCOIN_CASH"},
          std::pair{WalletType::tron, "TRON"}}) {
        launch.opened.clear();
        auto wallet = standIn(type, QStringLiteral("addr-9"));
        runTask(provider(wallet)->launchProvider(nullptr, QString(), true, nullptr, 50));
        ASSERT_EQ(launch.opened.size(), 1u) << network;
        EXPECT_EQ(launch.opened.front().toEncoded(),
                  (kAppLink + "/u/connect?applicationId=" + kAppId +
                   "&connectId=c-ltc&walletAddress=addr-9&userIdentifier=addr-9&supportedNetworks=" + network)
                      .toUtf8());
        // The message signed is the application id and the second of its end.
        ASSERT_EQ(wallet->signed_.size(), 1u);
        EXPECT_EQ(wallet->signed_.front().first, kAppId + ":" + QString::number(kValidUntil));
        const bool withAddress = type != WalletType::tron;
        EXPECT_EQ(wallet->signed_.front().second,
                  withAddress ? std::optional<QString>("addr-9") : std::optional<QString>());
    }
}

TEST_F(RobinhoodProviderTest, FailedLaunchesEndInTheAlert) {
    auto ethereum = ethereumWallet();
    const QString address = ethereum->walletAddresses().address();
    const QString otherSignature =
        runTask(ethereum->signMessage(QStringLiteral("another text"), std::nullopt));
    auto forger = standIn(WalletType::ethereum, address);
    forger->signature = [otherSignature](const QString&) { return otherSignature; };

    struct Case {
        std::shared_ptr<WalletBase> wallet;
        std::optional<FakeRampService::Answer> answer;
        bool canOpen;
        QString shown;
    };
    const Case cases[] = {
        {standIn(WalletType::monero), std::nullopt, true,
         "Wallet Type monero is not available for Robinhood"},
        {standIn(WalletType::zcash), std::nullopt, true, "Wallet Type zcash is not available for Robinhood"},
        {forger, std::nullopt, true, "Provider currently unavailable. Status: 401"},
        {ethereum, FakeRampService::answer(503, QJsonObject{}), true, "Provider currently unavailable. Status: 503"},
        {ethereum, std::nullopt, false, "Could not launch URL"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.shown.toStdString());
        signing.robinhoodAnswer = k.answer;
        launch.canOpen = k.canOpen;
        launch.alerts.clear();
        runTask(provider(k.wallet)->launchProvider(nullptr, address, true, nullptr, 200));
        ASSERT_EQ(launch.alerts.size(), 1u);
        EXPECT_EQ(launch.alerts.front().title, "Robinhood Connect");
        EXPECT_EQ(launch.alerts.front().message, "Provider currently unavailable.: " + k.shown);
    }
    // The wallets that cannot sign asked no server.
    EXPECT_EQ(signing.requests.size(), 3);
    EXPECT_NE(signing.robinhoodVerdicts.front(), "ok");
    EXPECT_TRUE(robinhood.requests.isEmpty());
}

TEST_F(RobinhoodProviderTest, HostileSigningAnswersEndInTheAlert) {
    auto bitcoin = bitcoinWallet();
    for (const auto hostile : {FakeRampService::Hostile::notJson, FakeRampService::Hostile::otherTypes,
                               FakeRampService::Hostile::missingMembers, FakeRampService::Hostile::huge,
                               FakeRampService::Hostile::stall}) {
        SCOPED_TRACE(int(hostile));
        signing.hostile = hostile;
        launch.alerts.clear();
        runTask(provider(bitcoin, nullptr, std::chrono::milliseconds(400))
                    ->launchProvider(nullptr, QString(), true, nullptr, 200));
        ASSERT_EQ(launch.alerts.size(), 1u);
        EXPECT_TRUE(launch.alerts.front().message.startsWith("Provider currently unavailable.: "));
    }
    EXPECT_TRUE(launch.opened.empty());
}

TEST_F(RobinhoodProviderTest, AHardwareWalletsDeviceComesFirstAndItsFailureReachesTheCaller) {
    signing.robinhoodAnswer = FakeRampService::answer(200, QJsonObject{{"connectId", "c-hw"}});
    const auto device = std::make_shared<test::FakeDevice>();
    auto wallet = standIn(WalletType::ethereum, "0xdevice", HardwareWalletType::trezor);

    runTask(provider(wallet, device)->launchProvider(nullptr, QString(), true, nullptr, 200));
    ASSERT_EQ(launch.devicePages.size(), 1u);
    EXPECT_EQ(launch.devicePages.front().hardwareWalletType, HardwareWalletType::trezor);
    EXPECT_TRUE(signing.requests.isEmpty() && launch.opened.empty() && launch.alerts.empty());

    device->connected = true;
    runTask(provider(wallet, device)->launchProvider(nullptr, QString(), true, nullptr, 200));
    EXPECT_EQ(device->setUp.size(), 1u);
    EXPECT_EQ(launch.opened.size(), 1u);

    device->failSetUp = true;
    EXPECT_THROW(runTask(provider(wallet, device)->launchProvider(nullptr, QString(), true, nullptr, 200)),
                 std::runtime_error);
    EXPECT_EQ(launch.opened.size(), 1u);
    EXPECT_TRUE(launch.alerts.empty());
}

} // namespace
} // namespace qv
