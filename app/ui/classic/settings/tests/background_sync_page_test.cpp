// The background sync page reached by its route over a real dashboard view model, with the daemon's
// channel answered by the test (or not answered at all, as on this desktop).

#include "ui/classic/settings/background_sync_page.h"
#include "ui/classic/settings/connection_pages_module.h"
#include "ui/classic/settings/settings_cells.h"

#include "app_core/exception_handler.h"
#include "app_core/sync_daemon.h"
#include "settings/settings_enums.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/pickers.h"

#include "alert_language_test_support.h"
#include "dashboard_fixture.h"
#include "kit_themed_test.h"
#include "page_test_support.h"
#include "run_task.h"
#include "wait_until.h"

#include <channels/messenger.h>
#include <channels/method_channel.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

class DeniedPermission final : public NotificationPermission {
public:
    bool isGranted() const override { return false; }
    QCoro::Task<bool> request() override { co_return false; }
};

class BackgroundSyncPageTest : public test::ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        ExceptionHandlerEnvironment handler;
        handler.errorFilePath = errors.filePath(QStringLiteral("error.txt"));
        ExceptionHandler::install(std::move(handler));
        fixture.open(WalletType::bitcoin);
        registry.registerSingleton<AppStore>(fixture.appStore);
        registry.registerSingleton<SettingsStore>(fixture.settings);
        registry.registerFactory<DashboardViewModel>([this] {
            vm = fixture.model();
            return vm;
        });
        std::vector<RouteEntry> routes = connectionPageRoutes();
        routes.push_back(test::blankPageRoute(QStringLiteral("/first")));
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = test::showNavigator(window, *table, {420, 820}, QStringLiteral("/first"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        test::closeWindowAndDialogs(window);
        ExceptionHandler::install({});
    }
    // The daemon's side of the channel answers every call with `answer` and notes the scheduling calls.
    void answerDaemon(const QString& answer) {
        daemonSide.setMethodCallHandler(
            [this, answer](const channels::MethodCall& call, channels::MethodResult result) {
                // The page's question whether a scheduler is there is not one of the calls under test.
                if (call.method != QStringLiteral("getLogs"))
                    calls.append(call);
                result.success(answer);
            });
        fixture.services.syncDaemon = std::make_shared<SyncDaemon>(&messenger);
    }
    BackgroundSyncPage* openPage() {
        navigator->pushNamed(QStringLiteral("/background_sync"));
        auto* page = qobject_cast<BackgroundSyncPage*>(navigator->currentPage());
        if (page &&
            !waitUntil([&] { return page->notificationsCell() && page->notificationsCell()->isVisible(); }))
            return nullptr;
        return page;
    }
    static QString trailing(SettingsPickerCellBase* cell) {
        return cell->findChild<QLabel*>(QStringLiteral("settings_picker_cell_value"))->text();
    }

    QTemporaryDir errors;
    test::DashboardFixture fixture;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;
    std::shared_ptr<DashboardViewModel> vm;
    channels::LocalMessenger messenger;
    channels::MethodChannel daemonSide{QString::fromLatin1(SyncDaemon::channelName), &messenger};
    QList<channels::MethodCall> calls;
};

TEST_F(BackgroundSyncPageTest, TheSwitchAsksTheDaemonForRunsAtTheModesIntervalAndStopsThem) {
    answerDaemon(QStringLiteral("ok"));
    BackgroundSyncPage* page = openPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->enabledCell()->isVisible() && page->modeCell()->isVisible(); }));
    EXPECT_EQ(page->enabledCell()->title(), QStringLiteral("Background sync"));
    EXPECT_EQ(page->modeCell()->title(), QStringLiteral("Background sync mode"));
    EXPECT_EQ(page->notificationsCell()->title(),
              QStringLiteral("Send notifications about new transactions"));
    EXPECT_FALSE(page->enabledCell()->value());
    const SyncMode* mode = fixture.settings->currentSyncMode.get();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(trailing(page->modeCell()), mode->name());
    EXPECT_EQ(page->modeCell()->trailingText(), mode->name());

    page->enabledCell()->switcher()->click();
    ASSERT_TRUE(waitUntil([&] { return page->enabledCell()->value(); }));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].method, QStringLiteral("startBackgroundSync"));
    EXPECT_EQ(calls[0].arguments.toMap().value(QStringLiteral("intervalMinutes")).toInt(),
              int(mode->frequency().count()));

    // A press on the title flips it like the switch.
    QTest::mouseClick(page->enabledCell(), Qt::LeftButton, {}, QPoint(20, page->enabledCell()->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return !page->enabledCell()->value(); }));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[1].method, QStringLiteral("stopBackgroundSync"));
}

TEST_F(BackgroundSyncPageTest, ChoosingDailyStoresItAndAsksForRunsEvery1080Minutes) {
    answerDaemon(QStringLiteral("ok"));
    BackgroundSyncPage* page = openPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->modeCell()->isVisible(); }));
    // A mode chosen elsewhere shows at once.
    reactive::runInAction([&] { fixture.settings->currentSyncMode.set(SyncMode::all().at(0)); });
    EXPECT_EQ(trailing(page->modeCell()), QStringLiteral("Aggressive"));
    kit::PickerView* picker = page->modeCell()->openPicker();
    ASSERT_NE(picker, nullptr);
    const SyncMode* daily = SyncMode::all().at(2);
    ASSERT_EQ(daily->name(), QStringLiteral("Daily"));
    const int row = static_cast<int>(picker->shownIndexes().indexOf(2));
    ASSERT_GE(row, 0);
    picker->chooseRow(row);
    ASSERT_TRUE(waitUntil([&] { return trailing(page->modeCell()) == QStringLiteral("Daily"); }));
    EXPECT_EQ(fixture.settings->currentSyncMode.get(), daily);
    ASSERT_TRUE(waitUntil([&] { return page->enabledCell()->value(); }))
        << "choosing a mode enables the runs";
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].arguments.toMap().value(QStringLiteral("intervalMinutes")).toInt(), 1080);
}

TEST_F(BackgroundSyncPageTest, NotificationsFollowThePermission) {
    struct Case {
        const char* name;
        bool denied;
    };
    for (const Case& c : {Case{"granted", false}, Case{"refused", true}}) {
        SCOPED_TRACE(c.name);
        fixture.prefs->remove(QStringLiteral("background_sync_notifications_enabled"));
        fixture.services.notificationPermission =
            c.denied ? std::shared_ptr<NotificationPermission>(std::make_shared<DeniedPermission>())
                     : std::make_shared<NotificationPermission>();
        BackgroundSyncPage* page = openPage();
        ASSERT_NE(page, nullptr);
        page->notificationsCell()->switcher()->click();
        if (!c.denied) {
            ASSERT_TRUE(waitUntil([&] { return page->notificationsCell()->value(); }));
            EXPECT_EQ(fixture.prefs->getBool(QStringLiteral("background_sync_notifications_enabled")),
                      std::optional<bool>(true));
        } else {
            auto* alert = test::shownWidget<kit::AlertWithOneAction>(BackgroundSyncPage::deniedAlertKey());
            ASSERT_NE(alert, nullptr);
            QStringList texts;
            for (QLabel* label : alert->findChildren<QLabel*>())
                texts << label->text();
            EXPECT_TRUE(texts.contains(QStringLiteral("Error")));
            EXPECT_TRUE(texts.contains(QStringLiteral(
                "Notification permission got permamently denied, please manually enable it in settings")));
            EXPECT_FALSE(page->notificationsCell()->value());
            EXPECT_FALSE(fixture.prefs->containsKey(QStringLiteral("background_sync_notifications_enabled")));
            EXPECT_EQ(test::englishLeftOnTheAlertOf(alert), QStringList()); // open while the language changes
            auto* ok = alert->findChild<QPushButton*>(BackgroundSyncPage::deniedAlertOkKey());
            ASSERT_NE(ok, nullptr);
            ok->click();
            ASSERT_TRUE(waitUntil(
                [&] { return test::shownWidget(BackgroundSyncPage::deniedAlertKey()) == nullptr; }));
        }
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    }
}

// This desktop's daemon channel has no native side: only the notifications row is offered.
TEST_F(BackgroundSyncPageTest, WithoutADaemonOnlyTheNotificationsRowIsShown) {
    fixture.services.syncDaemon = std::make_shared<SyncDaemon>(&messenger);
    BackgroundSyncPage* page = openPage();
    ASSERT_NE(page, nullptr);
    // The channel answers in order: once this question is answered, so is the page's.
    EXPECT_FALSE(test::runTask(fixture.services.syncDaemon->hasNativeSide()));
    EXPECT_FALSE(page->enabledCell()->isVisible());
    EXPECT_FALSE(page->modeCell()->isVisible());
    EXPECT_TRUE(page->notificationsCell()->isVisible());
}

} // namespace
} // namespace qv
