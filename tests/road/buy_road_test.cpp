// The road of a purchase through the running application, by object name: a new Bitcoin wallet on the
// Electrum fake opens Buy on its card, chooses buying, takes the 100 USD preset and is shown the quotes of
// the five providers offered for buying, each a local fake over TLS with the application's ramp endpoints
// pointed at them for the run. The best quote is chosen, confirmed and handed over: the platform's browser
// (a recording program named by $BROWSER) is given MoonPay's page for the wallet's own address, signed by
// the ramp-signing service. On a platform that opens no browser (offscreen) the launch ends in MoonPay's
// alert instead.

#include "app_core/app_store.h"
#include "buy/ramp_endpoints.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "ui/new/kit/modal_sheet.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "animations_settled.h"
#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "ramps/fake_dfx.h"
#include "ramps/fake_kryptonim.h"
#include "ramps/fake_moonpay.h"
#include "ramps/fake_onramper.h"
#include "ramps/fake_ramp_signing.h"
#include "ramps/fake_robinhood.h"
#include "road_create_pages.h"
#include "wait_until.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cstdio>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("4826");
const QString kName = QStringLiteral("Buyer");
const QString kSigningKey = QStringLiteral("road-signing-key");
const QString kMoonPayKey = QStringLiteral("road-moonpay-key");
const QString kOnramperKey = QStringLiteral("road-onramper-key");
const QString kKryptonimKey = QStringLiteral("road-kryptonim-key");
const QString kMoonPayPage = QStringLiteral("https://buy.moonpay.test");

// Every shown label's text, in every window.
QStringList shownTexts() {
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QLabel* label : top->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
    return texts;
}

class BuyRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    BuyRoadTest() {
        electrum.setTip(100, QStringLiteral("00"));
        // The platform's browser: a program that writes down each address it is given.
        m_browser = m_dir.filePath(QStringLiteral("browser"));
        m_opened = m_dir.filePath(QStringLiteral("opened"));
        QFile script(m_browser);
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + m_opened.toUtf8() + "\"\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("BROWSER", m_browser.toUtf8());
        qputenv("DEFAULT_BROWSER", m_browser.toUtf8());

        signing.apiKey = kSigningKey;
        signing.moonPayPaymentMethods = test::FakeRampSigning::sampleMoonPayPaymentMethods();
        signing.moonPayBuyPage = kMoonPayPage;
        moonPay.apiKey = kMoonPayKey;
        // 100 USD, less MoonPay's fees, buys the most here.
        moonPay.prices = {{QStringLiteral("btc"), 25000}};
        onramper.apiKey = kOnramperKey;
        // The ramps' and methods' icons come from the fake too, as the page fetches them.
        onramper.paymentTypes = {
            QJsonObject{{"paymentTypeId", "creditcard"}, {"name", "Credit card"}, {"icon", onramper.url() + "/img/cc.svg"}},
            QJsonObject{{"paymentTypeId", "alderwallet"},
                        {"name", "Alder Wallet"},
                        {"icon", onramper.url() + "/img/aw.svg"}}};
        onramper.ramps = {QJsonObject{{"id", "alderpay"},
                                      {"displayName", "Alder Pay"},
                                      {"icons", QJsonObject{{"svg", onramper.url() + "/img/alder.svg"}}}}};
        kryptonim.apiKey = kKryptonimKey;
        kryptonim.partnerId = QStringLiteral("0a1b2c3d");
        kryptonim.data = {test::FakeKryptonim::offer(QStringLiteral("card"), QStringLiteral("100"),
                                                     QStringLiteral("0.0021"))};
        robinhood.applicationId = QStringLiteral("road-application");

        m_endpoints = RampEndpoints::current();
        RampEndpoints local = m_endpoints;
        local.requestTimeout = std::chrono::seconds(10);
        local.rampSigningHost = signing.url();
        local.rampSigningApiKey = kSigningKey;
        local.moonPayApiHost = moonPay.url();
        local.moonPayApiKey = kMoonPayKey;
        local.moonPayBuyHost = kMoonPayPage;
        local.onramperApiHost = onramper.url();
        local.onramperApiKey = kOnramperKey;
        local.onramperHostedPageHost = QStringLiteral("https://buy.onramper.test");
        local.kryptonimApiHost = kryptonim.url();
        local.kryptonimApiKey = kKryptonimKey;
        local.kryptonimPartnerId = kryptonim.partnerId;
        local.kryptonimFormHost = QStringLiteral("https://form.kryptonim.test");
        local.dfxApiHost = dfx.url();
        local.dfxWebAppHost = QStringLiteral("https://app.dfx.test");
        local.robinhoodApiHost = robinhood.url();
        local.robinhoodApplicationId = robinhood.applicationId;
        local.robinhoodAppLinkHost = QStringLiteral("https://applink.robinhood.test");
        RampEndpoints::replace(local);
    }
    ~BuyRoadTest() override { RampEndpoints::replace(m_endpoints); }

    // The addresses the browser program was given so far.
    QStringList opened() const {
        QFile file(m_opened);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    test::FakeElectrumServer electrum;
    test::FakeRampSigning signing;
    test::FakeMoonPay moonPay;
    test::FakeOnramper onramper;
    test::FakeKryptonim kryptonim;
    test::FakeDfx dfx;
    test::FakeRobinhood robinhood;
    AppRoad road{AppRoad::loopbackOptions(QString(), electrum.port())};

private:
    QTemporaryDir m_dir;
    QString m_browser;
    QString m_opened;
    RampEndpoints m_endpoints;
};

TEST_F(BuyRoadTest, BitcoinIsBoughtFromTheBestQuoteOnTheProvidersOwnPage) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));

    // ---- a new Bitcoin wallet, its phrase shown and verified ----
    ASSERT_NO_FATAL_FAILURE(test::createWalletOnTheCreatePages(
        road, QStringLiteral("new_wallet_type_bitcoin_button_key"), kName, QStringLiteral("buy_road_01_phrase")));
    const std::shared_ptr<WalletBase> wallet = serviceRegistry().get<AppStore>()->wallet.get();
    ASSERT_NE(wallet, nullptr);
    const QString address = wallet->walletAddresses().address();

    // ---- Buy on the card: buying or selling asked, buying chosen ----
    ASSERT_TRUE(road.tap(QStringLiteral("balance_card_action_buy")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("buy_sell_selector")));
    ASSERT_TRUE(test::waitForAnimationsToEnd());
    road.shoot(QStringLiteral("buy_road_02_selector"));
    ASSERT_TRUE(road.tap(QStringLiteral("buy_sell_selector_buy")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("buy_sell_amount_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("buy_sell_preset_100")));
    ASSERT_TRUE(test::waitForAnimationsToEnd());
    road.shoot(QStringLiteral("buy_road_03_amounts"));

    // ---- 100 USD: the quotes of the providers that answered, MoonPay's the best ----
    ASSERT_TRUE(road.tap(QStringLiteral("buy_sell_preset_100")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("buy_sell_provider_page"), 30000)) << shownTexts().join(u'|').toStdString();
    ASSERT_TRUE(road.waitFor(QStringLiteral("buy_sell_quotes"), 40000)) << shownTexts().join(u'|').toStdString();
    ASSERT_TRUE(road.waitFor(QStringLiteral("MoonPay"), 10000)) << shownTexts().join(u'|').toStdString();
    std::printf("road: requests: MoonPay %d, signing %d, Onramper %d, Kryptonim %d, DFX %d, Robinhood %d\n",
                int(moonPay.requests.size()), int(signing.requests.size()), int(onramper.requests.size()),
                int(kryptonim.requests.size()), int(dfx.requests.size()), int(robinhood.requests.size()));
    EXPECT_FALSE(moonPay.requests.isEmpty());
    EXPECT_FALSE(onramper.requests.isEmpty());
    EXPECT_FALSE(kryptonim.requests.isEmpty());
    EXPECT_FALSE(robinhood.requests.isEmpty());
    ASSERT_TRUE(test::waitForAnimationsToEnd());
    road.shoot(QStringLiteral("buy_road_04_quotes"));
    const QStringList quotes = shownTexts();
    EXPECT_TRUE(quotes.contains(QStringLiteral("MoonPay"))) << quotes.join(u'|').toStdString();

    // ---- the payment methods: every method offered, all of them chosen again, the quotes asked anew ----
    const int quoteRequests = int(moonPay.requestsTo("/v3/currencies/btc/buy_quote").size());
    ASSERT_TRUE(road.tap(QStringLiteral("payment method")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("buy_sell_payment_method_page")));
    ASSERT_TRUE(test::waitForAnimationsToEnd());
    road.shoot(QStringLiteral("buy_road_04b_methods"));
    ASSERT_TRUE(road.tap(QStringLiteral("All Payment Methods")));
    ASSERT_TRUE(test::waitUntil([&] { return !road.find(QStringLiteral("buy_sell_payment_method_page")); }));
    ASSERT_TRUE(road.waitFor(QStringLiteral("MoonPay"), 30000)) << shownTexts().join(u'|').toStdString();
    std::printf("road: MoonPay quote requests before and after the method was chosen: %d, %d\n", quoteRequests,
                int(moonPay.requestsTo("/v3/currencies/btc/buy_quote").size()));

    // ---- MoonPay chosen: the confirmation, then the hand-over ----
    ASSERT_TRUE(road.tap(QStringLiteral("MoonPay")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("buy_sell_confirmation_page")));
    ASSERT_TRUE(test::waitForAnimationsToEnd());
    road.shoot(QStringLiteral("buy_road_05_confirmation"));
    EXPECT_EQ(road.labelText(QStringLiteral("buy_sell_confirmation_provider")), QStringLiteral("MoonPay"));
    ASSERT_TRUE(road.tap(QStringLiteral("buy_sell_proceed")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("buy_sell_redirecting_page")));
    road.shoot(QStringLiteral("buy_road_06_redirecting"));

    // The signing service signed MoonPay's page for the wallet's address.
    ASSERT_TRUE(test::waitUntil([&] { return signing.requestsTo("/api/moonpay").size() == 1; }, 30000));
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // A platform without a browser: the launch ends in MoonPay's alert, and nothing was opened.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return shownTexts().contains(
                    QStringLiteral("The MoonPay service is currently unavailable: Could not launch URL"));
            },
            30000))
            << shownTexts().join(u'|').toStdString();
        ASSERT_TRUE(road.tap(QStringLiteral("buy_sell_launch_alert_ok")));
        EXPECT_TRUE(opened().isEmpty());
    } else {
        // ---- the browser is given MoonPay's signed page for the wallet's address ----
        ASSERT_TRUE(test::waitUntil([&] { return !opened().isEmpty(); }, 30000))
            << shownTexts().join(u'|').toStdString();
        ASSERT_EQ(opened().size(), 1);
        const QUrl page(opened().front());
        EXPECT_EQ(page.scheme() + QStringLiteral("://") + page.host(), kMoonPayPage);
        const QUrlQuery query(page);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("walletAddress")), address);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("currencyCode")), QStringLiteral("btc"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("baseCurrencyAmount")), QStringLiteral("100.00"));
        EXPECT_FALSE(query.queryItemValue(QStringLiteral("signature")).isEmpty());
        std::printf("road: the browser was given %s\n", qPrintable(page.toString()));
    }
    road.shoot(QStringLiteral("buy_road_07_handed_over"));

    // ---- closed: back on the home ----
    ASSERT_TRUE(road.tap(QStringLiteral("buy_sell_redirect_close")));
    ASSERT_TRUE(test::waitUntil([&] { return !road.find(QStringLiteral("buy_sell_redirecting_page")); }));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    EXPECT_LE(opened().size(), 1);
    EXPECT_TRUE(road.startUpErrors().empty());
}

} // namespace
} // namespace qv
