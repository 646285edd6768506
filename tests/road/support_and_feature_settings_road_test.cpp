// The silent-payment settings and log and the support pages through the running application, by object
// name: a Bitcoin wallet made on the create pages (the Electrum fake on loopback), then from the
// settings sheet's wallet page the silent-payment settings with the log the wallet's scanner writes,
// and from the side menu over the dashboard the support hub and its link list, in the dark and the light theme;
// and over a Litecoin wallet the MWEB settings, its log page before any log exists and its node page.
// Each page passes the road's checks and is pictured.

#include "app_core/app_store.h"
#include "settings/material_theme.h"
#include "settings/theme_store.h"
#include "core_services/service_registry.h"
#include "dashboard/dashboard_view_model.h"
#include "ui/classic/kit/file_dialogs.h"
#include "ui/classic/settings/feature_settings_pages.h"
#include "ui/classic/settings/menu_widget.h"
#include "ui/classic/settings/settings_cells.h"
#include "ui/classic/app_core/app_root.h"
#include "ui/new/home/top_bar.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/settings/settings_sheet.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "road_create_pages.h"
#include "wait_until.h"

#include <atomic_file/atomic_file.h>

#include <QDir>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

const QString kPin = QStringLiteral("2580");

class SupportAndFeatureSettingsRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    QWidget* sheetTop() const {
        auto* modal = sheet ? sheet->findChild<newui::ModalNavigator*>() : nullptr;
        return modal ? modal->navigator()->currentPage() : nullptr;
    }
    bool settled(const QString& page) const {
        return waitUntil([&] {
            auto* modal = sheet ? sheet->findChild<newui::ModalNavigator*>() : nullptr;
            QWidget* top = sheetTop();
            return top && (top->objectName() == page || top->findChild<QWidget*>(page)) && top->isVisible() &&
                   !modal->isSliding();
        });
    }
    ::testing::AssertionResult checks(QWidget* top) const {
        if (auto r = road.noSidewaysOverflow(); !r)
            return r;
        if (auto r = road.imagesFound(); !r)
            return r;
        return road.tabReachesEveryInputOf(top);
    }
    ::testing::AssertionResult pageChecks() const {
        if (auto r = road.noSidewaysOverflow(); !r)
            return r;
        if (auto r = road.imagesFound(); !r)
            return r;
        if (auto r = road.backOnPushedPage(); !r)
            return r;
        return road.tabReachesEveryInput();
    }

    FakeElectrumServer electrum;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), electrum.port())};
    QPointer<newui::ModalSheet> sheet;
};

TEST_F(SupportAndFeatureSettingsRoadTest, SilentPaymentSettingsAndLogThenTheSupportPages) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    ASSERT_NO_FATAL_FAILURE(createWalletOnTheCreatePages(road, QStringLiteral("new_wallet_type_bitcoin_button_key"),
                                                         QStringLiteral("Support Road"), QStringLiteral("sup_00_phrase")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key"), 30000));

    // The scanner's log in the application directory, longer than the page shows.
    const QString log = QDir(road.appDir()).filePath(QStringLiteral("logs/debug.log"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(log).absolutePath()));
    QByteArray lines;
    for (int i = 0; lines.size() < 25000; ++i)
        lines += QByteArrayLiteral("[Scanning] block ") + QByteArray::number(800000 + i) + " checked\n";
    lines += "[Scanning] last line\n";
    qvfile::writeFileAtomically(log, lines);

    // ---- silent payments from the settings sheet ----
    ASSERT_TRUE(road.tap(newui::TopBar::settingsKey()));
    ASSERT_TRUE(road.waitFor(QStringLiteral("settings_main_page")));
    sheet = newui::ModalSheet::of(road.find<QWidget>(QStringLiteral("settings_main_page")));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(settled(QStringLiteral("settings_main_page")));
    ASSERT_TRUE(road.tap(newui::SettingsMainPage::walletTypeRowKey()));
    ASSERT_TRUE(settled(QStringLiteral("wallet_settings_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("/silent_payments_settings")));
    ASSERT_TRUE(settled(QStringLiteral("silent_payments_settings_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("silent_payments_always_scan")));
    EXPECT_TRUE(checks(sheet));
    road.shoot(QStringLiteral("sup_01_silent_payments_settings"));

    ASSERT_TRUE(road.tap(QStringLiteral("silent_payments_logs")));
    ASSERT_TRUE(settled(QStringLiteral("silent_payments_log_page")));
    auto* logPage = qobject_cast<FeatureLogPage*>(sheetTop());
    ASSERT_TRUE(logPage);
    ASSERT_TRUE(waitUntil([&] { return !logPage->isLoading(); }));
    EXPECT_TRUE(logPage->shownText().endsWith(QLatin1String("[Scanning] last line\n")));
    EXPECT_EQ(logPage->shownText().size(), 10000);
    EXPECT_TRUE(checks(sheet));
    road.shoot(QStringLiteral("sup_02_silent_payments_log"));

    // The export, as the user picks a place in the save dialog: the whole file.
    auto dialogs = std::make_shared<kit::ScriptedFileDialogs>();
    dialogs->answers = {dir.filePath(QStringLiteral("exported.log"))};
    kit::setFileDialogs(dialogs);
    ASSERT_TRUE(road.tap(QStringLiteral("export_logs_button")));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(dir.filePath(QStringLiteral("exported.log"))); }));
    EXPECT_EQ(qvfile::readWholeFile(dir.filePath(QStringLiteral("exported.log"))), lines);
    kit::setFileDialogs(nullptr);
    ASSERT_TRUE(road.tap(QStringLiteral("back_button")));
    ASSERT_TRUE(settled(QStringLiteral("silent_payments_settings_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("settings_page_back_button")));
    ASSERT_TRUE(settled(QStringLiteral("wallet_settings_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("wallet_settings_page_back")));
    ASSERT_TRUE(settled(QStringLiteral("settings_main_page")));
    ASSERT_TRUE(road.tap(newui::SettingsMainPage::closeButtonKey()));
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));

    // ---- the support hub from the side menu, then its links ----
    QPointer<MenuDrawer> drawer = MenuDrawer::open(road.page(), serviceRegistry().get<DashboardViewModel>());
    ASSERT_TRUE(drawer);
    ASSERT_TRUE(road.tap(QStringLiteral("dashboard_page_menu_widget_support_settings_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("support_page")));
    EXPECT_TRUE(pageChecks());
    road.shoot(QStringLiteral("sup_03_support_hub"));
    ASSERT_TRUE(road.tap(QStringLiteral("support_other_links_tile")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("support_other_links_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("support_link_16")));
    EXPECT_TRUE(pageChecks());
    road.shoot(QStringLiteral("sup_04_support_links"));

    // ---- the same links in the light theme: the light icons of the themed entries ----
    ASSERT_TRUE(road.tap(QStringLiteral("back_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("support_page")));
    serviceRegistry().get<AppStore>()->themeStore->setTheme(ThemeList::lightTheme());
    ASSERT_TRUE(road.tap(QStringLiteral("support_other_links_tile")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("support_other_links_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("support_link_16")));
    EXPECT_TRUE(pageChecks());
    road.shoot(QStringLiteral("sup_05_support_links_light"));
    ASSERT_TRUE(road.tap(QStringLiteral("back_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("support_page")));
    road.shoot(QStringLiteral("sup_06_support_hub_light"));
}

TEST_F(SupportAndFeatureSettingsRoadTest, MwebSettingsAndItsLogOverALitecoinWallet) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    ASSERT_NO_FATAL_FAILURE(createWalletOnTheCreatePages(road, QStringLiteral("new_wallet_type_litecoin_button_key"),
                                                         QStringLiteral("Mweb Road"), QStringLiteral("mweb_00_phrase")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key"), 30000));

    // The dashboard offers no MWEB entry yet (its MWEB flag is always off), so the route is pushed on the
    // window's own stack, where the home card will open it.
    road.navigator()->pushNamed(QStringLiteral("/mweb_settings"));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("mweb_settings_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("mweb_enable")));
    EXPECT_FALSE(road.find<SettingsSwitcherCell>(QStringLiteral("mweb_enable"))->value())
        << "a new wallet starts with MWEB off";
    EXPECT_TRUE(pageChecks());
    road.shoot(QStringLiteral("mweb_01_settings"));

    // No daemon has run: no log yet.
    QFile::remove(QDir(road.appDir()).filePath(QStringLiteral("logs/debug.log")));
    ASSERT_TRUE(road.tap(QStringLiteral("mweb_logs")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("mweb_logs_page")));
    auto* logPage = qobject_cast<FeatureLogPage*>(road.page());
    ASSERT_TRUE(logPage);
    ASSERT_TRUE(waitUntil([&] { return !logPage->isLoading(); }));
    EXPECT_EQ(road.labelText(QStringLiteral("log_empty")), "No logs found");
    EXPECT_TRUE(pageChecks());
    road.shoot(QStringLiteral("mweb_02_no_logs"));
    ASSERT_TRUE(road.tap(QStringLiteral("back_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("mweb_settings_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("mweb_node")));
    // The node page is another page's own: here only reached.
    ASSERT_TRUE(road.waitFor(QStringLiteral("mweb_node_page")));
    road.shoot(QStringLiteral("mweb_03_node"));
}

} // namespace
} // namespace qv::test
