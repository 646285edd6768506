// The navigation bar's NanoGPT entry through the running application, over a new Bitcoin wallet (the
// Electrum fake on loopback), with the AI chat served by a loopback HTTPS site: the page opens over the
// dashboard and shows the site, its back button returns to the tab it was opened from; with outside
// requests disabled, and with Tor enabled, the page shows its message and the site is asked nothing.

#include "core_services/qova_tor_instance.h"
#include "corvane/corvane_config.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/corvane/hosted_web_content.h"
#include "ui/classic/corvane/nano_gpt_page.h"
#include "ui/new/home/new_dashboard.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "http/fake_http_server.h"
#include "road_create_pages.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("2580");

class ChatSite : public test::FakeHttpServer {
public:
    int asked = 0;

protected:
    void handle(const test::FakeHttpRequest&, Respond respond, QTcpSocket*) override {
        ++asked;
        respond(200, "text/html; charset=utf-8",
                "<!doctype html><html><head><title>Loopback chat</title></head>"
                "<body style='font:18px sans-serif;margin:24px'><h2>Loopback chat</h2>"
                "<p>Ask anything.</p><textarea rows='3' style='width:90%'></textarea></body></html>");
    }
};

// Tor switched on but not yet carrying traffic: the wallet's requests still go direct.
class EnabledTor : public QovaTorInstance {
public:
    int port() const override { return -1; }
    bool started() const override { return false; }
    bool bootstrapped() const override { return false; }
    bool enabled() const override { return true; }
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<> stop() override { co_return; }
    QString className() const override { return QStringLiteral("EnabledTor"); }
};

class NanoGptRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }
    void SetUp() override {
        before = CorvaneConfig::current();
        const test::TestCertificate& tls = test::loopbackCertificate();
        site.useTls(tls.certificate, tls.key);
        HostedWebContent::trustCertificateForTests(tls.certificate);
        CorvaneConfig config = before;
        config.aiChatHost = QStringLiteral("chat.test:%1").arg(site.port());
        CorvaneConfig::replace(config);
    }
    void TearDown() override { CorvaneConfig::replace(before); }

    // Taps the entry and waits for the page over the dashboard.
    NanoGptPage* openChat() {
        if (!road.tap(QStringLiteral("dashboard_page_charts_action_button_key")) ||
            !road.waitFor(QStringLiteral("nano_gpt_page")))
            return nullptr;
        return road.find<NanoGptPage>(QStringLiteral("nano_gpt_page"));
    }
    ::testing::AssertionResult back() {
        if (auto r = road.tap(NanoGptPage::backKey()); !r)
            return r;
        if (!test::waitUntil([&] { return !road.find(QStringLiteral("nano_gpt_page")); }))
            return ::testing::AssertionFailure() << "the page stayed";
        return road.waitForPage(QStringLiteral("new_dashboard_page_key"));
    }

    CorvaneConfig before;
    ChatSite site;
    test::FakeElectrumServer electrum;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), electrum.port())};
};

TEST_F(NanoGptRoadTest, TheChatEntryOpensTheSiteOrSaysWhyNot) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_bitcoin_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(
        road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), QStringLiteral("Road")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));
    ASSERT_NO_FATAL_FAILURE(test::showAndVerifyPhrase(road, QString()));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    auto* dashboard = road.find<newui::NewDashboard>(newui::NewDashboard::key());
    ASSERT_NE(dashboard, nullptr);
    const int tab = dashboard->selectedTab();

    // The site, in place of the no-route page.
    NanoGptPage* page = openChat();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(road.find(QStringLiteral("no_route_page")));
    ASSERT_NE(page->content(), nullptr);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return !page->content()->loading() &&
                   page->content()->view()->page()->title() == QStringLiteral("Loopback chat");
        },
        30000));
    EXPECT_FALSE(page->content()->failed());
    EXPECT_EQ(road.labelText(NanoGptPage::titleKey()), QStringLiteral("NanoGPT"));
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.tabReachesEveryInput());
    // The picture once the view has drawn the site's heading.
    test::waitUntil([&] {
        const QImage drawn = page->content()->grab().toImage();
        for (int y = 20; y < std::min(drawn.height(), 120); ++y)
            for (int x = 20; x < std::min(drawn.width(), 300); ++x)
                if (qGray(drawn.pixel(x, y)) < 100)
                    return true;
        return false;
    });
    road.shoot(QStringLiteral("nano_gpt_01_site"));
    ASSERT_TRUE(back());
    EXPECT_EQ(dashboard->selectedTab(), tab);
    const int asked = site.asked;
    EXPECT_GE(asked, 1);

    // Outside requests disabled: the message, in English in both languages, and nothing asked.
    const auto settings = serviceRegistry().get<SettingsStore>();
    reactive::runInAction([&] { settings->fiatApiMode.set(&FiatApiMode::disabled()); });
    page = openChat();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->content(), nullptr);
    EXPECT_EQ(road.labelText(NanoGptPage::messageKey()),
              QStringLiteral("NanoGPT is unavailable while external API access is disabled in privacy settings."));
    EXPECT_TRUE(road.tabReachesEveryInput());
    road.shoot(QStringLiteral("nano_gpt_02_disabled"));
    ASSERT_TRUE(back());
    reactive::runInAction([&] { settings->fiatApiMode.set(&FiatApiMode::enabled()); });

    // Tor enabled: its message, and nothing asked.
    const QovaTorInstancePtr tor = sharedTorInstance();
    setSharedTorInstance(std::make_shared<EnabledTor>());
    page = openChat();
    setSharedTorInstance(tor);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->content(), nullptr);
    EXPECT_EQ(road.labelText(NanoGptPage::messageKey()),
              QStringLiteral("NanoGPT is unavailable while Tor is enabled: embedded pages do not use the wallet "
                             "proxy."));
    road.shoot(QStringLiteral("nano_gpt_03_tor"));
    ASSERT_TRUE(back());
    EXPECT_EQ(site.asked, asked);
    EXPECT_EQ(dashboard->selectedTab(), tab);
    road.stop();
}

} // namespace
} // namespace qv
