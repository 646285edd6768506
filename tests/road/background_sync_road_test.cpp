// The background sync page through the running application, by object name: a Bitcoin wallet made on
// the create pages (the Electrum fake on loopback), then "/background_sync" on the window's stack. On
// this desktop nothing schedules the runs: the page offers the notifications switch alone, which turns on
// (no permission is needed here). With a scheduler answering the channel, as on a platform that has one,
// the page offers the sync switch and the mode picker too: choosing "Hourly" stores it and asks for runs
// every 60 minutes, and the switch stops them. Each view passes the road's checks and is pictured.

#include "app_core/sync_daemon.h"
#include "core_services/native_utils.h"
#include "core_services/service_registry.h"
#include "dashboard/dashboard_view_model.h"
#include "settings/settings_enums.h"
#include "settings/settings_store.h"
#include "ui/classic/kit/pickers.h"
#include "ui/classic/settings/background_sync_page.h"
#include "ui/classic/settings/settings_cells.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "road_create_pages.h"
#include "wait_until.h"

#include <channels/messenger.h>
#include <channels/method_channel.h>
#include <prefs/preferences.h>

#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

const QString kPin = QStringLiteral("2580");

class BackgroundSyncRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }
    // The shell's messenger, as the program has one: it answers no background-sync channel.
    void SetUp() override { setAppMessenger(&messenger); }
    void TearDown() override {
        road.stop();
        setAppMessenger(nullptr);
    }

    kit::PickerWrapperWidget* picker() const {
        return road.find<kit::PickerWrapperWidget>(QStringLiteral("picker_wrapper"));
    }

    channels::LocalMessenger messenger;
    FakeElectrumServer electrum;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), electrum.port())};
};

TEST_F(BackgroundSyncRoadTest, NotificationsHereAndTheScheduleWhereASchedulerAnswers) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    ASSERT_NO_FATAL_FAILURE(
        createWalletOnTheCreatePages(road, QStringLiteral("new_wallet_type_bitcoin_button_key"),
                                     QStringLiteral("Background Road"), QStringLiteral("bgs_00_phrase")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key"), 30000));

    // ---- this desktop: nothing schedules runs, so only the notifications switch is offered ----
    road.navigator()->pushNamed(QStringLiteral("/background_sync"));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("background_sync_page")));
    auto* page = qobject_cast<BackgroundSyncPage*>(road.page());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(road.imagesFound());
    ASSERT_TRUE(road.tap(QStringLiteral("background_sync_notifications")));
    ASSERT_TRUE(waitUntil([&] { return page->notificationsCell()->value(); }));
    EXPECT_EQ(serviceRegistry().get<qvprefs::Preferences>()->getBool(
                  QStringLiteral("background_sync_notifications_enabled")),
              std::optional<bool>(true));
    EXPECT_FALSE(page->enabledCell()->isVisible());
    EXPECT_FALSE(page->modeCell()->isVisible());
    road.shoot(QStringLiteral("bgs_01_desktop"));
    ASSERT_TRUE(road.tap(QStringLiteral("back_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));

    // ---- with a scheduler behind the channel (as a platform that has one): the whole page ----
    QStringList asked;
    channels::MethodChannel scheduler(QString::fromLatin1(SyncDaemon::channelName), &messenger);
    scheduler.setMethodCallHandler([&](const channels::MethodCall& call, channels::MethodResult result) {
        if (call.method == QStringLiteral("startBackgroundSync"))
            asked << call.method + QLatin1Char(' ') +
                         call.arguments.toMap().value(QStringLiteral("intervalMinutes")).toString();
        else if (call.method != QStringLiteral("getLogs"))
            asked << call.method;
        result.success(call.method == QStringLiteral("getLogs") ? QVariant(QStringLiteral("{}"))
                                                                : QVariant(QStringLiteral("ok")));
    });
    road.navigator()->pushNamed(QStringLiteral("/background_sync"));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("background_sync_page")));
    page = qobject_cast<BackgroundSyncPage*>(road.page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(road.waitFor(QStringLiteral("background_sync_mode")));
    EXPECT_TRUE(road.tabReachesEveryInput());
    road.shoot(QStringLiteral("bgs_02_scheduled"));

    ASSERT_TRUE(road.tap(QStringLiteral("background_sync_mode")));
    ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }));
    EXPECT_TRUE(road.tabReachesEveryInputOf(picker()));
    road.shoot(QStringLiteral("bgs_03_mode_picker"));
    auto* view = picker()->findChild<kit::PickerView*>();
    ASSERT_NE(view, nullptr);
    const int row = static_cast<int>(view->shownIndexes().indexOf(1));
    ASSERT_GE(row, 0) << "Hourly is offered unless it is the mode already";
    view->chooseRow(row);
    ASSERT_TRUE(waitUntil([&] { return picker() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return page->modeCell()->trailingText() == QStringLiteral("Hourly"); }));
    EXPECT_EQ(serviceRegistry().get<SettingsStore>()->currentSyncMode.get(), SyncMode::all().at(1));
    ASSERT_TRUE(waitUntil([&] { return page->enabledCell()->value(); }))
        << "choosing a mode schedules the runs";
    EXPECT_EQ(asked, QStringList{QStringLiteral("startBackgroundSync 60")});
    road.shoot(QStringLiteral("bgs_04_hourly_on"));

    ASSERT_TRUE(road.tap(QStringLiteral("background_sync_enabled")));
    ASSERT_TRUE(waitUntil([&] { return !page->enabledCell()->value(); }));
    EXPECT_EQ(asked.last(), QStringLiteral("stopBackgroundSync"));
    ASSERT_TRUE(road.tap(QStringLiteral("back_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
}

} // namespace
} // namespace qv::test
