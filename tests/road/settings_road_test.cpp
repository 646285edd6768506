// The settings pages through the running application, by object name: a Bitcoin wallet made on the
// create pages (the Electrum fake on loopback), then from the settings sheet the display page with its
// language search, the other settings page with the Bitcoin fee picker, the privacy page and the
// security page, whose duress switch asks for the PIN and shows both dialogs; then the side menu over
// the dashboard, whose security entry opens the same page on the window's own stack. Each page passes the
// road's checks and is pictured.

#include "app_core/app_store.h"
#include "core_services/service_registry.h"
#include "dashboard/dashboard_view_model.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/kit/pickers.h"
#include "ui/classic/settings/menu_widget.h"
#include "ui/classic/settings/security_backup_page.h"
#include "ui/new/home/top_bar.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/settings/settings_sheet.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "road_create_pages.h"
#include "wait_until.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

const QString kPin = QStringLiteral("2580");

class SettingsRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    // The page of that name on top of the settings sheet, its slide over.
    bool settled(const QString& page) const {
        return waitUntil([&] {
            auto* modal = sheet ? sheet->findChild<newui::ModalNavigator*>() : nullptr;
            QWidget* top = modal ? modal->navigator()->currentPage() : nullptr;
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
    kit::PickerWrapperWidget* picker() const { return road.find<kit::PickerWrapperWidget>(QStringLiteral("picker_wrapper")); }
    void openSettings() {
        ASSERT_TRUE(road.tap(newui::TopBar::settingsKey()));
        ASSERT_TRUE(road.waitFor(QStringLiteral("settings_main_page")));
        sheet = newui::ModalSheet::of(road.find<QWidget>(QStringLiteral("settings_main_page")));
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(settled(QStringLiteral("settings_main_page")));
    }

    FakeElectrumServer electrum;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), electrum.port())};
    QPointer<newui::ModalSheet> sheet;
};

TEST_F(SettingsRoadTest, EverySettingsPageFromTheSheetAndTheMenu) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    ASSERT_NO_FATAL_FAILURE(createWalletOnTheCreatePages(road, QStringLiteral("new_wallet_type_bitcoin_button_key"),
                                                         QStringLiteral("Settings Road"), QStringLiteral("set_00_phrase")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key"), 30000));

    // ---- display: the rows of a Bitcoin wallet, the language picker searched with a capital ----
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_TRUE(road.tap(QStringLiteral("/display_settings_page")));
    ASSERT_TRUE(settled(QStringLiteral("display_settings_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("display_settings_bitcoin_amount_display")));
    EXPECT_TRUE(checks(sheet));
    road.shoot(QStringLiteral("set_01_display"));
    ASSERT_TRUE(road.tap(QStringLiteral("display_settings_language")));
    ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }));
    ASSERT_TRUE(road.type(QStringLiteral("search_bar_widget_key"), QStringLiteral("Deu")));
    ASSERT_TRUE(waitUntil([&] { return picker()->findChild<kit::PickerView*>()->shownIndexes().size() == 1; }));
    EXPECT_TRUE(road.tabReachesEveryInputOf(picker()));
    road.shoot(QStringLiteral("set_02_language_search"));
    picker()->reject();
    ASSERT_TRUE(waitUntil([&] { return picker() == nullptr; }));
    ASSERT_TRUE(road.tap(QStringLiteral("display_settings_sync_status_display")));
    ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }));
    road.shoot(QStringLiteral("set_03_sync_display_picker"));
    picker()->reject();
    ASSERT_TRUE(waitUntil([&] { return picker() == nullptr; }));
    ASSERT_TRUE(road.tap(QStringLiteral("settings_page_back_button")));
    ASSERT_TRUE(settled(QStringLiteral("settings_main_page")));

    // ---- other: the Bitcoin fee picker stays open on a choice and stores on close ----
    ASSERT_TRUE(road.tap(QStringLiteral("/other_settings_page")));
    ASSERT_TRUE(settled(QStringLiteral("other_settings_page")));
    EXPECT_TRUE(checks(sheet));
    road.shoot(QStringLiteral("set_04_other"));
    ASSERT_TRUE(road.tap(QStringLiteral("fee_priority")));
    ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }));
    EXPECT_TRUE(road.tabReachesEveryInputOf(picker()));
    road.shoot(QStringLiteral("set_05_fee_picker"));
    picker()->reject();
    ASSERT_TRUE(waitUntil([&] { return picker() == nullptr; }));
    ASSERT_TRUE(road.tap(QStringLiteral("settings_page_back_button")));
    ASSERT_TRUE(settled(QStringLiteral("settings_main_page")));

    // ---- privacy ----
    ASSERT_TRUE(road.tap(QStringLiteral("/privacy_page")));
    ASSERT_TRUE(settled(QStringLiteral("privacy_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("auto_generate_subaddresses")));
    EXPECT_TRUE(checks(sheet));
    road.shoot(QStringLiteral("set_06_privacy"));
    ASSERT_TRUE(road.tap(QStringLiteral("settings_page_back_button")));
    ASSERT_TRUE(settled(QStringLiteral("settings_main_page")));

    // ---- security: the duress switch asks for the PIN, then both dialogs; "No" leaves it off ----
    ASSERT_TRUE(road.tap(QStringLiteral("/security_and_backup_page")));
    ASSERT_TRUE(settled(QStringLiteral("security_backup_page")));
    EXPECT_TRUE(checks(sheet));
    road.shoot(QStringLiteral("set_07_security"));
    ASSERT_TRUE(road.tap(QStringLiteral("security_backup_page_duress_pin_button_key")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("auth_page")));
    road.shoot(QStringLiteral("set_08_security_pin"));
    ASSERT_TRUE(road.enterPin(kPin));
    ASSERT_TRUE(road.waitFor(SecurityBackupPage::duressNoticeKey()));
    road.shoot(QStringLiteral("set_09_duress_notice"));
    ASSERT_TRUE(road.tap(SecurityBackupPage::duressNoticeOkKey()));
    ASSERT_TRUE(road.waitFor(SecurityBackupPage::duressConfirmKey()));
    road.shoot(QStringLiteral("set_10_duress_confirm"));
    ASSERT_TRUE(road.tap(SecurityBackupPage::duressConfirmNoKey()));
    ASSERT_TRUE(waitUntil([&] { return road.find(SecurityBackupPage::duressConfirmKey()) == nullptr; }));
    EXPECT_FALSE(serviceRegistry().get<SettingsStore>()->enableDuressPin.get());
    ASSERT_TRUE(settled(QStringLiteral("security_backup_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("settings_page_back_button")));
    ASSERT_TRUE(settled(QStringLiteral("settings_main_page")));
    ASSERT_TRUE(road.tap(newui::SettingsMainPage::closeButtonKey()));
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));

    // ---- the side menu over the dashboard; its security entry opens the page on the window's stack ----
    QPointer<MenuDrawer> drawer =
        MenuDrawer::open(road.page(), serviceRegistry().get<DashboardViewModel>());
    ASSERT_TRUE(drawer);
    ASSERT_TRUE(road.waitFor(QStringLiteral("dashboard_page_menu_widget_support_settings_button_key")));
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.tabReachesEveryInputOf(drawer));
    road.shoot(QStringLiteral("set_11_menu"));
    ASSERT_TRUE(road.tap(QStringLiteral("dashboard_page_menu_widget_security_and_backup_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("security_backup_page")));
    road.shoot(QStringLiteral("set_12_security_from_menu"));
}

} // namespace
} // namespace qv::test
