#include "ui/classic/app_core/app_root.h"
#include "ui/classic/routing/present_qr_scanner.h"

#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/theme_provider.h"

#include "app_core/app_reactions.h"
#include "app_core/deep_link_view_model.h"
#include "app_core/exception_handler.h"
#include "auth/auth_service.h"
#include "auth/reset_service.h"
#include "core/app_database.h"
#include "core/app_directory.h"
#include "core/qova_exception.h"
#include "core/qt_timer_scheduler.h"
#include "core/wallet_base.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core_services/hardware/connect_device_params.h"
#include "core_services/service_registry.h"
#include "core_services/socket_health_logger.h"
#include "hardware/view_models/ledger_view_model.h"
#include "secrets/encrypt.h"
#include "secrets/key_service.h"
#include "secrets/secure_storage.h"
#include "secrets/secure_storage_key.h"
#include "settings/settings_store.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/kit/base_unit.h"

#include "alert_language_test_support.h"
#include "alert_test_support.h"
#include "app_directory_scope.h"
#include "proxy_doubles.h"
#include "run_task.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include <securestore/memory_secure_store.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QCoroTimer>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <sys/stat.h>

namespace qv {
namespace {

// A root applies its theme to the whole application; the tests after it start from the light one.
void resetAppliedTheme() {
    ThemeStore light([] { return ThemeBrightness::light; });
    kit::ThemeProvider provider(light);
}

TEST(FirstRouteName, FollowsTheAuthenticationStateAndTheBuiltinTor) {
    struct Case {
        AuthenticationState state;
        bool tor;
        const char* route;
    };
    const Case cases[] = {
        {AuthenticationState::uninitialized, false, "/welcome"},
        {AuthenticationState::uninitialized, true, "/welcome"},
        {AuthenticationState::installed, false, "/login"},
        {AuthenticationState::installed, true, "/start_tor"},
        {AuthenticationState::allowed, false, "/login"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstRouteName(c.state, c.tor), QString::fromLatin1(c.route)) << c.route;
}

class AppRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::nameAppDirectory(dir.filePath(QStringLiteral("wallet"))));
        // Delayed reactions run on the event loop, as the program's own start sets up.
        m_previousScheduler = reactive::setDefaultScheduler(&m_scheduler);
    }
    void TearDown() override {
        // What the test's last changes started waits for a turn of the loop (an error report, the
        // reactions to the current wallet): it ends here, with the window gone, before its storage goes.
        EXPECT_TRUE(test::passTimersOf(0));
        if (std::shared_ptr<qvbox::BoxStore> store = appBoxStore())
            store->closeAll();
        closeAppDatabase();
        test::leaveAppDirectory();
        resetAppliedTheme();
        reactive::setDefaultScheduler(m_previousScheduler);
    }

    AppRunOptions options(std::vector<StartUpStep>* steps) {
        AppRunOptions o;
        o.startUp.secureStorage = secure;
        o.startUp.torOptions.cacheDirectory = dir.filePath(QStringLiteral("tor-cache"));
        o.startUp.onStep = [steps](StartUpStep s) { steps->push_back(s); };
        o.onStartUpError = [this](QString error, QString trace) -> QCoro::Task<> {
            reported.push_back(error + QLatin1Char('|') + trace);
            co_return;
        };
        return o;
    }

    QTemporaryDir dir;
    qvsecure::MemorySecureStore* backend = new qvsecure::MemorySecureStore;
    std::shared_ptr<SecureStorage> secure = std::shared_ptr<SecureStorage>(backend);
    std::vector<QString> reported;
    QtTimerScheduler m_scheduler;
    reactive::Scheduler* m_previousScheduler = nullptr;
};

// The launch page shows at once; once storage is ready the root navigator replaces it on the first
// route of a new install, and the next start of an installation opens on the login route.
TEST_F(AppRootTest, ShowsTheFirstRouteAfterStartUpAndTheInstalledRouteNextTime) {
    QMainWindow window;
    std::vector<StartUpStep> steps;
    QCoro::Task<> run = runApp(&window, options(&steps));
    ASSERT_NE(window.centralWidget(), nullptr);
    EXPECT_EQ(window.centralWidget()->objectName(), QStringLiteral("first_page"));
    test::runTask(std::move(run));

    // The root comes once start-up has run through.
    EXPECT_NE(std::find(steps.begin(), steps.end(), StartUpStep::bootstrapOffline), steps.end());
    auto* root = qobject_cast<AppRoot*>(window.centralWidget());
    ASSERT_NE(root, nullptr);
    RootNavigator* navigator = root->navigator();
    EXPECT_EQ(navigator->objectName(), QStringLiteral("root_navigator"));
    EXPECT_EQ(root->firstRoute(), QStringLiteral("/welcome"));
    EXPECT_EQ(navigator->depth(), 1);
    // "/welcome" is the first-start welcome page.
    EXPECT_EQ(navigator->currentPage()->objectName(), QStringLiteral("create_pin_welcome_page"));
    EXPECT_TRUE(reported.empty());
    // Every page stands below the amount display settings, which follow the app's settings store.
    const newui::BaseUnit* unit = newui::BaseUnit::of(navigator->currentPage());
    ASSERT_NE(unit, nullptr);
    const std::shared_ptr<SettingsStore> settings = serviceRegistry().get<SettingsStore>();
    const BitcoinAmountDisplayMode* initial = settings->displayAmountsInSatoshi.get();
    EXPECT_EQ(unit->state().bitcoinAmountDisplayMode, initial);
    for (const BitcoinAmountDisplayMode* mode : {&BitcoinAmountDisplayMode::sats(), initial}) {
        settings->displayAmountsInSatoshi.set(mode);
        EXPECT_EQ(unit->state().bitcoinAmountDisplayMode, mode);
    }

    // An installation with a wallet.
    auto preferences = qvprefs::Preferences::open(dir.filePath(QStringLiteral("wallet/preferences.json")));
    preferences->setString(QStringLiteral("current_wallet_name"), QStringLiteral("Main"));
    preferences->setBool(QStringLiteral("is_new_install"), false);
    preferences.reset();
    appBoxStore()->closeAll();
    closeAppDatabase();

    QMainWindow again;
    steps.clear();
    test::runTask(runApp(&again, options(&steps)));
    auto* second = qobject_cast<AppRoot*>(again.centralWidget());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->navigator()->depth(), 1);
    EXPECT_EQ(second->firstRoute(), QStringLiteral("/login"));
    // "/login" is the PIN page.
    EXPECT_EQ(second->navigator()->currentPage()->objectName(), QStringLiteral("auth_page"));
    EXPECT_TRUE(reported.empty());
}

// A theme change in the running window fades the old look out over 200 ms of the animation's own clock;
// the page beneath takes the pointer all along, and nothing is left over the window afterwards.
TEST_F(AppRootTest, AThemeChangeFadesOverTheWindowAndLeavesThePageUsable) {
    QMainWindow window;
    window.resize(400, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<StartUpStep> steps;
    test::runTask(runApp(&window, options(&steps)));
    auto* root = qobject_cast<AppRoot*>(window.centralWidget());
    ASSERT_NE(root, nullptr);
    QWidget* page = root->navigator()->currentPage();
    ASSERT_NE(page, nullptr);
    const auto fade = [&window] { return window.findChild<QWidget*>(QStringLiteral("theme_change_fade")); };
    const auto pageTakesThePointer = [&window, page] {
        QWidget* hit = window.childAt(window.rect().center());
        return hit && (hit == page || page->isAncestorOf(hit));
    };
    ASSERT_TRUE(test::waitUntil(pageTakesThePointer));
    EXPECT_EQ(fade(), nullptr);

    const std::shared_ptr<ThemeStore> themes = serviceRegistry().get<ThemeStore>();
    const MaterialTheme before = themes->currentTheme.get();
    themes->setTheme(before.isDark() ? ThemeList::lightTheme() : ThemeList::darkTheme());
    ASSERT_NE(fade(), nullptr);
    EXPECT_EQ(fade()->geometry(), window.rect());
    auto* animation = fade()->findChild<QVariantAnimation*>(QStringLiteral("theme_change_animation"));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration(), 200);
    animation->pause();
    const QString shots = qEnvironmentVariable("SHOTS_DIR");
    for (const int ms : {100, 199}) {
        animation->setCurrentTime(ms);
        EXPECT_NE(fade(), nullptr) << ms;
        EXPECT_TRUE(pageTakesThePointer()) << ms;
    }
    if (!shots.isEmpty()) {
        animation->setCurrentTime(100);
        QDir().mkpath(shots);
        EXPECT_TRUE(window.grab().save(QDir(shots).filePath(QStringLiteral("app_theme_change_mid_fade.png"))));
    }

    animation->setCurrentTime(200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(fade(), nullptr);
    EXPECT_TRUE(pageTakesThePointer());
    EXPECT_EQ(root->navigator()->currentPage(), page);
    if (!shots.isEmpty()) {
        EXPECT_TRUE(window.grab().save(QDir(shots).filePath(QStringLiteral("app_theme_change_after_fade.png"))));
    }
    themes->setTheme(before);
}

// A wallet that opens only with its device: the start-up reaction leaves the device page alone on the
// stack, in reconnect mode (no way back, the wallet list offered).
TEST_F(AppRootTest, AWalletThatNeedsItsDeviceGetsTheDevicePageAlone) {
    QMainWindow window;
    std::vector<StartUpStep> steps;
    test::runTask(runApp(&window, options(&steps)));
    auto* root = qobject_cast<AppRoot*>(window.centralWidget());
    ASSERT_NE(root, nullptr);
    const std::function<QCoro::Task<>()> open = appReactions().environment().openDeviceConnection;
    ASSERT_TRUE(open);
    test::runTask(open());
    RootNavigator* navigator = root->navigator();
    ASSERT_TRUE(
        test::waitUntil([&] { return navigator->currentRouteName() == QStringLiteral("/device/connect"); }));
    EXPECT_EQ(navigator->depth(), 1);
    auto* page = qobject_cast<kit::BasePage*>(navigator->currentPage());
    ASSERT_NE(page, nullptr);
    page->ensureBuilt();
    EXPECT_EQ(page->objectName(), QStringLiteral("connect_device_page"));
    EXPECT_EQ(page->backButton(), nullptr);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("connect_device_page_wallets_button")), nullptr);
    EXPECT_FALSE(navigator->maybePop());
}

// Once the device page connected a Ledger at start-up, the wallet opens over it: the Ledger's
// connection is the Monero library's, "Proceed on your device" shows while it opens, a refusal on the
// device asks to try again, and the opened wallet leaves the dashboard alone on the stack.
TEST_F(AppRootTest, TheDevicePagesLedgerOpensTheWalletAfterARetryThenTheDashboard) {
    QMainWindow window;
    window.resize(400, 800);
    window.show();
    std::vector<StartUpStep> steps;
    test::runTask(runApp(&window, options(&steps)));
    auto* root = qobject_cast<AppRoot*>(window.centralWidget());
    ASSERT_NE(root, nullptr);
    int loads = 0;
    AppReactionEnvironment environment = appReactions().environment();
    // The second load opens once the test lets it.
    bool letOpen = false;
    environment.loadCurrentWallet = [&loads, &letOpen]() -> QCoro::Task<> {
        if (++loads == 1)
            throw QovaException(QStringLiteral("Ledger device: UNKNOWN_ERROR (0x6985)"));
        while (!letOpen)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    };
    appReactions().setEnvironment(environment);
    test::runTask(environment.openDeviceConnection());
    RootNavigator* navigator = root->navigator();
    ASSERT_TRUE(
        test::waitUntil([&] { return navigator->currentRouteName() == QStringLiteral("/device/connect"); }));
    const auto* params = std::any_cast<ConnectDevicePageParams>(&navigator->currentRoute()->arguments);
    ASSERT_NE(params, nullptr);
    ASSERT_TRUE(params->onConnectDevice);
    // Written to SHOTS_DIR when one is given (start_up_device_<what>.png).
    const QString shots = qEnvironmentVariable("SHOTS_DIR");
    const auto picture = [&](const char* name) {
        QCoreApplication::processEvents();
        const QPixmap grabbed = window.grab();
        EXPECT_FALSE(grabbed.isNull()) << name;
        if (!shots.isEmpty()) {
            const QString file =
                QDir(shots).filePath(QStringLiteral("start_up_device_%1.png").arg(QLatin1String(name)));
            EXPECT_TRUE(grabbed.save(file)) << name;
        }
    };

    // A view model that is not a Ledger's is named in the error; its button closes it.
    params->onConnectDevice(navigator->currentPage(), std::any());
    ASSERT_TRUE(
        test::waitUntil([&] { return test::findAlert(window, "unexpected_device_error_alert") != nullptr; }));
    auto* unexpected = test::findAlert(window, "unexpected_device_error_alert")
                           ->findChild<QLabel*>(QStringLiteral("alert_content"));
    ASSERT_NE(unexpected, nullptr);
    EXPECT_EQ(
        unexpected->text(),
        QStringLiteral("Unexpected Error while trying to connect to the device (UnexpectedViewModel: none)"));
    picture("unexpected_error");
    EXPECT_TRUE(test::alertFollowsALanguageChange(
        window, "unexpected_device_error_alert")); // open while the language changes
    ASSERT_TRUE(test::pressAlertButton(window, "unexpected_device_error_alert", "try_again"));
    ASSERT_TRUE(
        test::waitUntil([&] { return test::findAlert(window, "unexpected_device_error_alert") == nullptr; }));
    EXPECT_EQ(loads, 0);

    const auto ledger = std::make_shared<LedgerViewModel>();
    test::moneroDouble()->relayedLedgers.clear();

    params->onConnectDevice(navigator->currentPage(),
                            std::any(std::static_pointer_cast<HardwareWalletViewModel>(ledger)));
    ASSERT_TRUE(test::waitUntil([&] { return test::findAlert(window, "ledger_retry_alert") != nullptr; }));
    EXPECT_NE(test::findAlert(window, "proceed_on_device_alert"), nullptr);
    EXPECT_EQ(test::moneroDouble()->relayedLedgers.size(), 1U);
    EXPECT_TRUE(ledger->isBusy);
    auto* message =
        test::findAlert(window, "ledger_retry_alert")->findChild<QLabel*>(QStringLiteral("alert_content"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Transaction rejected on device"));
    picture("ledger_error");
    // Open while the language changes: its buttons follow; the device's message stays as it came.
    QStringList left = test::englishLeftOnTheAlertOf(test::findAlert(window, "ledger_retry_alert"));
    left.removeIf([](const QString& shown) { return shown.startsWith(QStringLiteral("alert_content: ")); });
    EXPECT_EQ(left, QStringList());
    ASSERT_TRUE(test::pressAlertButton(window, "ledger_retry_alert", "try_again"));

    // Opening again: only "Proceed on your device" is shown.
    ASSERT_TRUE(test::waitUntil([&] { return loads == 2; }));
    ASSERT_TRUE(test::waitUntil([&] { return test::findAlert(window, "ledger_retry_alert") == nullptr; }));
    ASSERT_NE(test::findAlert(window, "proceed_on_device_alert"), nullptr);
    EXPECT_TRUE(ledger->isBusy);
    picture("proceed_on_device");
    EXPECT_TRUE(test::alertFollowsALanguageChange(
        window, "proceed_on_device_alert")); // open while the language changes
    letOpen = true;
    ASSERT_TRUE(
        test::waitUntil([&] { return navigator->currentRouteName() == QStringLiteral("/dashboard"); }));
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_FALSE(ledger->isBusy);
    EXPECT_TRUE(test::waitUntil([&] {
        return test::findAlert(window, "proceed_on_device_alert") == nullptr &&
               test::findAlert(window, "ledger_retry_alert") == nullptr;
    }));
    EXPECT_TRUE(reported.empty());
}

// Only Dogecoin and Monero are built in here, through the proxy double over the wallet engine double.
class RegisterDogecoinDouble : public ::testing::Environment {
public:
    void SetUp() override { test::registerProxyDoubles({WalletType::dogecoin, WalletType::monero}); }
};
[[maybe_unused]] const auto* const registered =
    ::testing::AddGlobalTestEnvironment(new RegisterDogecoinDouble);

// The stored wallet opens while the login page asks for the PIN, and is the current one once the user is
// let in.
TEST_F(AppRootTest, AStoredWalletOpensUnderTheLoginPageAndIsCurrentAfterThePin) {
    {
        QMainWindow first;
        std::vector<StartUpStep> steps;
        test::runTask(runApp(&first, options(&steps)));
        EXPECT_TRUE(appBoxStore()->isAdapterRegistered(21)) << "the seed store's records stay readable";
    }
    auto record = std::make_shared<WalletInfo>();
    record->name = QStringLiteral("Main");
    record->type = WalletType::dogecoin;
    record->id = WalletBase::idFor(record->name, record->type);
    record->save();
    // The registry keeps the stores of the first start in this process, as the application keeps its own.
    const auto registryPreferences = serviceRegistry().get<qvprefs::Preferences>();
    registryPreferences->setString(QStringLiteral("current_wallet_name"), QStringLiteral("Main"));
    registryPreferences->setInt(QStringLiteral("current_wallet_type"), serializeToInt(WalletType::dogecoin));
    test::runTask(KeyService(*serviceRegistry().get<SecureStorage>())
                      .saveWalletPassword(QStringLiteral("stored password"), QStringLiteral("Main")));
    test::WalletEngineDouble::writeWalletFile(
        QStringLiteral("Main"), WalletType::dogecoin, QStringLiteral("stored password"),
        test::DoubleWallet::Contents{test::newDoublePhrase(), {}, {}, {}});
    auto preferences = qvprefs::Preferences::open(dir.filePath(QStringLiteral("wallet/preferences.json")));
    preferences->setString(QStringLiteral("current_wallet_name"), QStringLiteral("Main"));
    preferences->setInt(QStringLiteral("current_wallet_type"), serializeToInt(WalletType::dogecoin));
    preferences->setBool(QStringLiteral("is_new_install"), false);
    preferences.reset();
    appBoxStore()->closeAll();
    closeAppDatabase();

    QMainWindow window;
    std::vector<StartUpStep> steps;
    test::runTask(runApp(&window, options(&steps)));
    auto* root = qobject_cast<AppRoot*>(window.centralWidget());
    ASSERT_NE(root, nullptr);
    const std::shared_ptr<AppStore> appStore = serviceRegistry().get<AppStore>();
    const std::shared_ptr<AuthenticationStore> authentication = serviceRegistry().get<AuthenticationStore>();
    ASSERT_TRUE(test::waitUntil([&] { return appStore->wallet.get() != nullptr; }))
        << appReactions().startUpWalletLoadingError().value_or(QStringLiteral("no error")).toStdString();
    EXPECT_EQ(appStore->wallet.get()->walletInfo()->name, QStringLiteral("Main"));
    EXPECT_EQ(authentication->state.get(), AuthenticationState::installed);
    EXPECT_EQ(root->navigator()->currentPage()->objectName(), QStringLiteral("auth_page"));

    const std::shared_ptr<WalletBase> opened = appStore->wallet.get();
    authentication->allowed();
    EXPECT_TRUE(
        test::waitUntil([&] { return root->navigator()->currentPage()->objectName() != "auth_page"; }));
    EXPECT_EQ(appStore->wallet.get(), opened);
    EXPECT_TRUE(reported.empty());
    // The dashboard of the opened wallet, not the notice that it cannot be shown.
    QWidget* page = root->navigator()->currentPage();
    EXPECT_EQ(root->navigator()->currentRouteName(), QStringLiteral("/dashboard"));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("new_dashboard_error")), nullptr) << [] {
        QFile file(ExceptionHandler::errorFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("no error file");
    }();

    // The registry's stores live on in the process: the tests after this one start anew.
    authentication->state.set(AuthenticationState::uninitialized);
    appStore->wallet.set(nullptr);
    registryPreferences->remove(QStringLiteral("current_wallet_name"));
    registryPreferences->remove(QStringLiteral("current_wallet_type"));
}

// A failing start-up replaces the screen with the error page and still reports the error once.
TEST_F(AppRootTest, FailedStartUpShowsTheErrorPage) {
    test::runTask(
        secure->write(SecureStorageKey::transactionDescriptionsBoxKey, QStringLiteral("not a key")));
    QMainWindow window;
    std::vector<StartUpStep> steps;
    test::runTask(runApp(&window, options(&steps)));

    ASSERT_NE(window.centralWidget(), nullptr);
    EXPECT_EQ(window.centralWidget()->objectName(), QStringLiteral("top_level_error_page"));
    EXPECT_EQ(window.findChild<Navigator*>(), nullptr);
    auto* error = window.findChild<QLabel*>(QStringLiteral("top_level_error_text"));
    auto* trace = window.findChild<QLabel*>(QStringLiteral("top_level_stack_trace"));
    ASSERT_NE(error, nullptr);
    ASSERT_NE(trace, nullptr);
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Error:\n"))) << error->text().toStdString();
    EXPECT_GT(error->text().size(), QStringLiteral("Error:\n").size());
    EXPECT_EQ(trace->text(), QStringLiteral("Stack trace:\n#0 startUp (encryptionKey)"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.front(), error->text().mid(QStringLiteral("Error:\n").size()) +
                                    QStringLiteral("|#0 startUp (encryptionKey)"));
}

// Without a reachable key store the error page says in plain words what is missing and why the wallet
// needs it, then the technical cause.
TEST_F(AppRootTest, AMissingKeyringIsExplainedBeforeItsTechnicalCause) {
    backend->setUnavailable(true);
    QMainWindow window;
    std::vector<StartUpStep> steps;
    test::runTask(runApp(&window, options(&steps)));
    auto* error = window.findChild<QLabel*>(QStringLiteral("top_level_error_text"));
    ASSERT_NE(error, nullptr);
    const QString text = error->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error:\nThe system keyring is missing or locked.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("keeps its keys"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\nTechnical cause: the secure store is unavailable")))
        << text.toStdString();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(reported.front().startsWith(QStringLiteral("The system keyring is missing or locked.")));
}

// The window comes back at the next start with the size and place it was left in, carrying the
// product mark; a stored size below the minimum is raised to it.
TEST_F(AppRootTest, TheWindowIsRestoredAtTheNextStart) {
    std::vector<StartUpStep> steps;
    const auto start = [&](QMainWindow& window) {
        window.setObjectName(QStringLiteral("main_window"));
        window.resize(500, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        test::runTask(runApp(&window, options(&steps)));
        ASSERT_NE(qobject_cast<AppRoot*>(window.centralWidget()), nullptr);
    };
    const auto end = [](QMainWindow& window) {
        window.close();
        appBoxStore()->closeAll();
        closeAppDatabase();
    };
    {
        QMainWindow window;
        start(window);
        EXPECT_FALSE(window.windowIcon().isNull());
        window.setGeometry(QRect(40, 0, 640, 720));
        end(window);
    }
    {
        QMainWindow window;
        start(window);
        EXPECT_EQ(window.size(), QSize(640, 720));
        EXPECT_EQ(window.geometry().x(), 40);
        // Shrunk below the minimum by hand in the preferences: the next start opens at the minimum.
        window.setMinimumSize(0, 0);
        window.setGeometry(QRect(40, 0, 300, 400));
        end(window);
    }
    {
        QMainWindow window;
        start(window);
        EXPECT_EQ(window.size(), QSize(500, 700));
        window.setGeometry(QRect(60, 0, 620, 710));
        window.showMaximized();
        ASSERT_TRUE(test::waitUntil([&] { return window.isMaximized(); }));
        end(window);
    }
    // Maximised again, and back at its own size when it is no longer.
    QMainWindow window;
    start(window);
    EXPECT_TRUE(window.isMaximized());
    window.showNormal();
    ASSERT_TRUE(test::waitUntil([&] { return !window.isMaximized(); }));
    EXPECT_EQ(window.size(), QSize(620, 710));
    EXPECT_TRUE(reported.empty());
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Nothing the application writes is readable by other users: not after a first start, and not what
// an earlier version left open.
TEST_F(AppRootTest, EveryFileIsOwnerOnlyAndEveryDirectory0700AfterAStart) {
    const QString app = dir.filePath(QStringLiteral("wallet"));
    std::vector<StartUpStep> steps;
    {
        QMainWindow window;
        test::runTask(runApp(&window, options(&steps)));
        ASSERT_NE(qobject_cast<AppRoot*>(window.centralWidget()), nullptr) << reported.front().toStdString();
    }
    const auto check = [&app] {
        EXPECT_EQ(modeOf(app), 0700);
        QDirIterator it(app, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QFileInfo entry(it.next());
            if (entry.isDir()) {
                EXPECT_EQ(modeOf(entry.filePath()), 0700) << entry.filePath().toStdString();
            } else if (entry.isFile()) {
                ++files;
                EXPECT_EQ(modeOf(entry.filePath()) & 077, 0) << entry.filePath().toStdString();
            }
        }
        EXPECT_GT(files, 2); // the database, the preferences and the boxes at least
    };
    check();

    appBoxStore()->closeAll();
    closeAppDatabase();
    ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), 0755), 0);
    for (const char* name : {"qova.db", "preferences.json", "contacts.box"})
        ASSERT_EQ(::chmod(QFile::encodeName(app + QLatin1Char('/') + QLatin1String(name)).constData(), 0644),
                  0)
            << name;
    QMainWindow again;
    test::runTask(runApp(&again, options(&steps)));
    check();
}

// A preferences file that cannot be read is no sign of a new installation when wallets are on the
// disk: the PIN and the two-factor entries stay, and the user learns once what became of the file.
TEST_F(AppRootTest, ADamagedPreferencesFileWithWalletsOnDiskKeepsEveryKeyringEntryAndShowsTheNotice) {
    std::vector<StartUpStep> steps;
    {
        QMainWindow window;
        test::runTask(runApp(&window, options(&steps)));
    }
    auto wallet = WalletInfo::external(
        WalletBase::idFor(QStringLiteral("Main"), WalletType::bitcoin), QStringLiteral("Main"),
        WalletType::bitcoin, false, 0, QDateTime::currentDateTime(),
        pathForWalletDir(QStringLiteral("Main"), WalletType::bitcoin),
        pathForWallet(QStringLiteral("Main"), WalletType::bitcoin), std::nullopt);
    wallet->address = QStringLiteral("address");
    wallet->save();
    for (const QString& key : ResetService::authenticationKeys())
        test::runTask(secure->write(key, QStringLiteral("kept ") + key));
    const QMap<QString, QString> before = test::runTask(secure->readAll());
    appBoxStore()->closeAll();
    closeAppDatabase();

    const QString prefsFile = dir.filePath(QStringLiteral("wallet/preferences.json"));
    QFile damaged(prefsFile);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{\"format\": 1, \"values\": {\"current_wallet_na");
    damaged.close();

    QMainWindow again;
    again.show();
    test::runTask(runApp(&again, options(&steps)));
    ASSERT_NE(qobject_cast<AppRoot*>(again.centralWidget()), nullptr);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(test::runTask(secure->readAll()), before);
    EXPECT_EQ(WalletInfo::getAll().size(), 1);

    const QStringList asideFiles = QDir(dir.filePath(QStringLiteral("wallet")))
                                       .entryList({QStringLiteral("preferences.json.corrupt-*")});
    ASSERT_EQ(asideFiles.size(), 1);
    QDialog* notice = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        notice = again.findChild<QDialog*>(QStringLiteral("damaged_preferences_notice"));
        return notice && notice->isVisible();
    }));
    bool named = false;
    for (const QLabel* label : notice->findChildren<QLabel*>())
        named = named || label->text().contains(asideFiles.front());
    EXPECT_TRUE(named);
    auto* ok = notice->findChild<QPushButton*>(QStringLiteral("damaged_preferences_notice_ok_button"));
    ASSERT_NE(ok, nullptr);
    ok->click();
    EXPECT_TRUE(test::waitUntil([&] { return !notice || !notice->isVisible(); }));

    // Once: the next start reads the new file and says nothing.
    appBoxStore()->closeAll();
    closeAppDatabase();
    QMainWindow third;
    third.show();
    test::runTask(runApp(&third, options(&steps)));
    QCoreApplication::processEvents();
    EXPECT_EQ(third.findChild<QDialog*>(QStringLiteral("damaged_preferences_notice")), nullptr);
    EXPECT_EQ(test::runTask(secure->readAll()), before);
}

// Whether a PIN exists is read from the key store: truncated or deleted preferences beside a stored PIN
// open on the login page, where the old PIN lets the user in, and no new PIN can be set over it.
TEST_F(AppRootTest, DamagedOrDeletedPreferencesBesideAStoredPinOpenOnTheLoginPage) {
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "truncated");
        std::vector<StartUpStep> steps;
        {
            QMainWindow first;
            test::runTask(runApp(&first, options(&steps)));
        }
        auto record = std::make_shared<WalletInfo>();
        record->name = QStringLiteral("Main");
        record->type = WalletType::dogecoin;
        record->id = WalletBase::idFor(record->name, record->type);
        record->save();
        SecureStorage& registrySecure = *serviceRegistry().get<SecureStorage>();
        test::runTask(KeyService(registrySecure)
                          .saveWalletPassword(QStringLiteral("stored password"), QStringLiteral("Main")));
        test::WalletEngineDouble::writeWalletFile(
            QStringLiteral("Main"), WalletType::dogecoin, QStringLiteral("stored password"),
            test::DoubleWallet::Contents{test::newDoublePhrase(), {}, {}, {}});
        const QString pinHash = test::runTask(hashPinCode(QStringLiteral("1234")));
        test::runTask(secure->write(SecureStorageKey::pinCodePassword, pinHash));
        test::runTask(registrySecure.write(SecureStorageKey::pinCodePassword, pinHash));
        // The registry keeps the first start's preferences store in this process; the loader reads it.
        const auto registryPreferences = serviceRegistry().get<qvprefs::Preferences>();
        registryPreferences->setString(QStringLiteral("current_wallet_name"), QStringLiteral("Main"));
        registryPreferences->setInt(QStringLiteral("current_wallet_type"),
                                    serializeToInt(WalletType::dogecoin));
        appBoxStore()->closeAll();
        closeAppDatabase();

        const QString prefsFile = dir.filePath(QStringLiteral("wallet/preferences.json"));
        if (deleted) {
            ASSERT_TRUE(QFile::remove(prefsFile));
        } else {
            QFile damaged(prefsFile);
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            damaged.write("{\"format\": 1, \"values\": {\"current_wallet_na");
        }

        QMainWindow again;
        test::runTask(runApp(&again, options(&steps)));
        auto* root = qobject_cast<AppRoot*>(again.centralWidget());
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(reported.empty());
        EXPECT_EQ(root->firstRoute(), QStringLiteral("/login"));
        EXPECT_EQ(root->navigator()->currentPage()->objectName(), QStringLiteral("auth_page"));
        EXPECT_EQ(test::runTask(secure->read(SecureStorageKey::pinCodePassword)), pinHash);
        // The recovered name is stored for the next start.
        EXPECT_EQ(qvprefs::Preferences::open(prefsFile)->getString(QStringLiteral("current_wallet_name")),
                  QStringLiteral("Main"));

        const std::shared_ptr<AppStore> appStore = serviceRegistry().get<AppStore>();
        ASSERT_TRUE(test::waitUntil([&] { return appStore->wallet.get() != nullptr; }));
        const std::shared_ptr<AuthService> auth = serviceRegistry().get<AuthService>();
        EXPECT_THROW(test::runTask(auth->setPassword(QStringLiteral("9999"))), QovaException);
        EXPECT_EQ(test::runTask(auth->attemptPin(QStringLiteral("9999"))).outcome,
                  PinAttempt::Outcome::wrongPin);
        EXPECT_EQ(test::runTask(auth->attemptPin(QStringLiteral("1234"))).outcome,
                  PinAttempt::Outcome::accepted);

        // The registry's stores live on in the process: the next round starts anew.
        serviceRegistry().get<AuthenticationStore>()->state.set(AuthenticationState::uninitialized);
        appStore->wallet.set(nullptr);
        registryPreferences->remove(QStringLiteral("current_wallet_name"));
        registryPreferences->remove(QStringLiteral("current_wallet_type"));
        appBoxStore()->closeAll();
        closeAppDatabase();
        ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("wallet"))).removeRecursively());
        for (const QString& key : test::runTask(secure->readAll()).keys())
            test::runTask(secure->remove(key));
        for (const QString& key : test::runTask(registrySecure.readAll()).keys())
            test::runTask(registrySecure.remove(key));
    }
}

// Preferences that name a wallet with no database, or an empty one, stop the start with the file's
// name; nothing is created over it.
TEST_F(AppRootTest, AMissingOrEmptyDatabaseOfAnInstallationIsAStartUpErrorNamingTheFile) {
    std::vector<StartUpStep> steps;
    {
        QMainWindow window;
        test::runTask(runApp(&window, options(&steps)));
    }
    auto preferences = qvprefs::Preferences::open(dir.filePath(QStringLiteral("wallet/preferences.json")));
    preferences->setString(QStringLiteral("current_wallet_name"), QStringLiteral("Main"));
    preferences.reset();
    const QString database = dir.filePath(QStringLiteral("wallet/qova.db"));
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty" : "missing");
        appBoxStore()->closeAll();
        closeAppDatabase();
        QFile::remove(database);
        if (empty) {
            QFile file(database);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        reported.clear();
        QMainWindow window;
        test::runTask(runApp(&window, options(&steps)));
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_TRUE(reported.front().contains(database)) << reported.front().toStdString();
        EXPECT_TRUE(reported.front().endsWith(QStringLiteral("|#0 startUp (database)")))
            << reported.front().toStdString();
        EXPECT_EQ(window.centralWidget()->objectName(), QStringLiteral("top_level_error_page"));
        EXPECT_EQ(QFileInfo::exists(database), empty);
        EXPECT_EQ(QFileInfo(database).size(), 0);
    }
}

// Takes the "mailto:" links that the application asks the platform to open, so that no mail client
// starts.
class MailCatcher : public QObject {
    Q_OBJECT
public:
    MailCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "open"); }
    ~MailCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// A shown window after a start-up that started the app-wide reactions.
class AppRootRunningTest : public AppRootTest {
protected:
    void SetUp() override {
        AppRootTest::SetUp();
        window.resize(420, 800);
        std::vector<StartUpStep> steps;
        test::runTask(runApp(&window, options(&steps)));
        ASSERT_NE(std::find(steps.begin(), steps.end(), StartUpStep::bootstrapOnline), steps.end());
        root = qobject_cast<AppRoot*>(window.centralWidget());
        ASSERT_NE(root, nullptr);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        // The registry's stores live on in the process: the tests after this one start anew.
        authentication()->state.set(AuthenticationState::uninitialized);
        serviceRegistry().get<AppStore>()->wallet.set(nullptr);
        AppRootTest::TearDown();
    }
    static std::shared_ptr<AuthenticationStore> authentication() {
        return serviceRegistry().get<AuthenticationStore>();
    }
    void press(const char* alertName, const char* buttonName) {
        ASSERT_TRUE(test::pressAlertButton(window, alertName, buttonName));
    }

    QMainWindow window;
    AppRoot* root = nullptr;
};

// The reactions drive this run's root navigator: a login replaces the stack with the dashboard, and the
// link holder is then told that a pending link may open its page. The link holder lives as long as the
// process and stays ready after a login, so the test needs a process of its own, as ctest gives it.
TEST_F(AppRootRunningTest, LoginReplacesTheStackWithTheDashboardAndReadiesLinks) {
    const std::shared_ptr<LinkViewModel> links = serviceRegistry().get<LinkViewModel>();
    ASSERT_FALSE(links->isReadyToOpenPage());
    RootNavigator* navigator = root->navigator();
    navigator->pushNamed(QStringLiteral("/settings"));
    ASSERT_EQ(navigator->depth(), 2);

    authentication()->allowed();
    EXPECT_TRUE(test::waitUntil([&] { return links->isReadyToOpenPage(); }));
    EXPECT_EQ(navigator->depth(), 1);
    // The dashboard route's page, here with no wallet current: it waits for one.
    EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/dashboard"));
    EXPECT_EQ(navigator->currentPage()->objectName(), QStringLiteral("new_dashboard_page_key"));
}

// Right after a new installation's PIN the biometric page comes up; with no biometric method on this
// machine it moves on by itself to the wallet set-up page, in its place, and stores nothing.
TEST_F(AppRootRunningTest, TheBiometricPageMovesOnToTheWalletSetUpByItself) {
    RootNavigator* navigator = root->navigator();
    const int depth = navigator->depth();
    navigator->pushNamed(QStringLiteral("/welcome_biometrics"));
    EXPECT_TRUE(test::waitUntil([&] {
        return navigator->currentPage() &&
               navigator->currentPage()->objectName() == QStringLiteral("welcome_page");
    }));
    EXPECT_EQ(navigator->depth(), depth + 1);
    EXPECT_EQ(test::runTask(secure->read(SecureStorageKey::allowBiometricalAuthentication)), std::nullopt);
}

// The error sink's pop-ups appear over the root; the copy pop-up copies, and the report offer hands
// the error file to the mail client, with the current wallet's type in the record.
TEST_F(AppRootRunningTest, ErrorPopupsAppearOverTheRootAndTheReportGoesToTheMailClient) {
    const QString text = QStringLiteral("Node answered 502");
    QGuiApplication::clipboard()->clear();
    QCoro::Task<> shown = ExceptionHandler::showError(text);
    press("error_copy_alert", "error_copy_button");
    test::runTask(std::move(shown));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);

    serviceRegistry().get<AppStore>()->wallet.set(
        std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("Main"), WalletType::bitcoin),
                                           nullptr, WalletType::bitcoin, std::nullopt));
    MailCatcher mail;
    test::runTask(ExceptionHandler::resetLastPopupDate());
    ErrorDetails details;
    details.exception = QStringLiteral("Unexpected answer from the test");
    QCoro::Task<> reported = ExceptionHandler::onError(details);
    press("error_report_alert", "error_report_send_button");
    test::runTask(std::move(reported));

    ASSERT_TRUE(test::waitUntil([&] { return !mail.opened.isEmpty(); }));
    const QUrl url = mail.opened.front();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(QUrlQuery(url)
                    .queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                    .contains(ExceptionHandler::errorFilePath()));
    QFile file(ExceptionHandler::errorFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("Unexpected answer from the test")));
    EXPECT_TRUE(written.contains(QStringLiteral("WalletType: bitcoin")));
    EXPECT_TRUE(ExceptionHandler::errorFilePath().startsWith(dir.path()))
        << ExceptionHandler::errorFilePath().toStdString();
}

constexpr qint64 kMinute = 60000;
constexpr qint64 kStart = 1'800'000'000'000; // a fixed wall-clock time

// Pages that are plain widgets under their route names: the gate is checked by the routes it pushes.
PageRoute namedRoute(const RouteSettings& settings) {
    PageRoute route;
    route.name = settings.name;
    route.arguments = settings.arguments;
    route.builder = [](QWidget* parent) { return new QWidget(parent); };
    return route;
}

// The page on top, as a PIN page hands itself to its caller.
class TopPage final : public AuthPageHandle {
public:
    explicit TopPage(Navigator& navigator) : m_navigator(navigator) {}
    void replaceWith(const QString& route, std::any arguments) override {
        m_navigator.pushReplacementNamed(route, std::move(arguments));
    }
    QCoro::Task<> pop() override {
        m_navigator.pop();
        co_return;
    }

private:
    Navigator& m_navigator;
};

// A root over stores of the test's own, with a PIN service on a clock of the test's own.
class AppRootGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        openAppDatabase(dir.filePath(QStringLiteral("qova.db")));
        SettingsEnvironment environment;
        environment.preferences = preferences.get();
        environment.secureStorage = secure.get();
        services.settingsStore = test::runTask(SettingsStore::load(std::move(environment)));
        services.themeStore = std::make_shared<ThemeStore>([this] { return platform; });
        services.themeStore->loadThemePreferences(*preferences);
        services.authenticationStore = std::make_shared<AuthenticationStore>();
        services.appStore = std::make_shared<AppStore>(services.authenticationStore, services.settingsStore,
                                                       services.themeStore);
        reset =
            std::make_shared<ResetService>(*secure, *services.authenticationStore, *services.settingsStore);
        AuthServiceEnvironment auth; // no wipe target: nothing here deletes files
        auth.nowMs = [this] { return nowMs; };
        services.authService =
            std::make_shared<AuthService>(*secure, *preferences, *services.settingsStore,
                                          *services.authenticationStore, *reset, std::move(auth));
        services.gateHooks.stopUnattendedWork = [this] { ++stops; };
        services.gateHooks.resumeWork = [this] { ++resumes; };
        services.settingsStore->pinTimeOutDuration.set(PinCodeRequiredDuration::tenMinutes);
        services.authService->saveLastAuthTime();
        EXPECT_TRUE(test::drainPostedEvents());
    }
    void TearDown() override {
        root.reset();
        resetAppliedTheme();
        closeAppDatabase();
    }

    AppRoot& makeRoot() {
        root = std::make_unique<AppRoot>(services, new RootNavigator(&namedRoute));
        EXPECT_TRUE(test::drainPostedEvents()); // the gate's first question is answered
        return *root;
    }
    RootNavigator& navigator() const { return *root->navigator(); }
    QString top() const { return navigator().currentRouteName().value_or(QString()); }
    static void changeState(Qt::ApplicationState state) { emit qGuiApp->applicationStateChanged(state); }
    // Comes back to the application at `ms` and waits until the gate has its answer.
    void resumeAt(qint64 ms) {
        nowMs = ms;
        changeState(Qt::ApplicationActive);
        EXPECT_TRUE(test::drainPostedEvents());
    }
    // The PIN page on top reports whether the PIN was right.
    void reportPin(bool accepted) {
        const auto* completion = std::any_cast<AuthPageCompletion>(&navigator().currentRoute()->arguments);
        ASSERT_NE(completion, nullptr) << top().toStdString();
        TopPage page(navigator());
        AuthPageCompletion copy = *completion;
        copy(accepted, page);
        EXPECT_TRUE(test::drainPostedEvents());
    }

    QTemporaryDir dir;
    std::unique_ptr<qvprefs::Preferences> preferences = qvprefs::Preferences::inMemory();
    std::shared_ptr<SecureStorage> secure = std::shared_ptr<SecureStorage>(new qvsecure::MemorySecureStore);
    AppRootServices services;
    std::shared_ptr<ResetService> reset;
    std::unique_ptr<AppRoot> root;
    qint64 nowMs = kStart;
    ThemeBrightness platform = ThemeBrightness::light;
    int stops = 0;
    int resumes = 0;
};

// Leaving the application pauses the gate once; coming back after the time-out shows exactly one
// non-closable PIN page, before it none; rebuilds in between add no second page.
TEST_F(AppRootGateTest, AsksOnResumeAfterTheTimeOutOnlyAndOnlyOnce) {
    services.authenticationStore->allowed();
    AppRoot& app = makeRoot();
    EXPECT_EQ(navigator().depth(), 1);
    EXPECT_FALSE(app.gate().authRequired());

    changeState(Qt::ApplicationInactive);
    changeState(Qt::ApplicationHidden);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(app.gate().inactive.get());
    resumeAt(kStart + 10 * kMinute - 1000);
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(navigator().depth(), 1);
    EXPECT_FALSE(app.gate().inactive.get());

    changeState(Qt::ApplicationInactive);
    resumeAt(kStart + 10 * kMinute);
    changeState(Qt::ApplicationActive); // already active: no second resume
    EXPECT_EQ(resumes, 2);
    ASSERT_EQ(top(), QStringLiteral("/auth_not_closable"));
    EXPECT_EQ(navigator().depth(), 2);
    // The root rebuilds on the theme, the built-in Tor and the authentication state; the page stays one.
    services.themeStore->setTheme(ThemeList::lightTheme());
    services.settingsStore->currentBuiltinTor.set(true);
    services.authenticationStore->allowed();
    changeState(Qt::ApplicationInactive);
    resumeAt(kStart + 20 * kMinute);
    EXPECT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(navigator().depth(), 2);

    reportPin(false);
    EXPECT_EQ(top(), QStringLiteral("/auth_not_closable"));
    reportPin(true);
    EXPECT_EQ(navigator().depth(), 1);
    EXPECT_FALSE(app.gate().inactive.get());
}

// While the camera scanner is open (its permission prompt pauses the application) a pause changes
// nothing; once it has closed, a pause counts again.
TEST_F(AppRootGateTest, PauseWhileTheScannerIsOpenChangesNothing) {
    services.authenticationStore->allowed();
    AppRoot& app = makeRoot();
    setScanPageBuilder([](bool, bool, QWidget* parent) { return new QWidget(parent); });
    auto scan = presentQRScanner(navigator());
    changeState(Qt::ApplicationInactive);
    EXPECT_EQ(stops, 0);
    EXPECT_FALSE(app.gate().inactive.get());
    changeState(Qt::ApplicationActive);
    navigator().pop();
    EXPECT_EQ(test::runTask(std::move(scan)), std::nullopt);
    setScanPageBuilder({});

    changeState(Qt::ApplicationInactive);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(app.gate().inactive.get());
}

// Coming back to the application records the current Electrum-family wallet's socket health.
TEST_F(AppRootGateTest, ResumeChecksTheCurrentWalletsSocketHealth) {
    services.authenticationStore->allowed();
    auto wallet =
        std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("Main"), WalletType::bitcoin),
                                           nullptr, WalletType::bitcoin, std::nullopt);
    services.appStore->wallet.set(wallet);
    makeRoot();
    SocketHealthLogger::instance().clearLogs();
    changeState(Qt::ApplicationInactive);
    resumeAt(kStart + 1000);
    ASSERT_TRUE(test::waitUntil([] { return SocketHealthLogger::instance().logs().size() == 2; }));
    EXPECT_EQ(SocketHealthLogger::instance().logs()[0].trigger, QStringLiteral("app_resume"));
    EXPECT_EQ(SocketHealthLogger::instance().logs()[1].trigger,
              QStringLiteral("app_resume_socket_health_check"));
    EXPECT_EQ(resumes, 1);
    services.appStore->wallet.set(nullptr);
    SocketHealthLogger::instance().clearLogs();
}

// Once the user is let in again, a theme that follows the platform catches up with its appearance.
TEST_F(AppRootGateTest, UnlockingAppliesThePlatformsAppearanceWhenTheThemeFollowsIt) {
    services.themeStore->setThemeMode(ThemeMode::system);
    ASSERT_TRUE(services.themeStore->currentTheme.get().isLight());
    services.authenticationStore->allowed();
    makeRoot();
    changeState(Qt::ApplicationInactive);
    resumeAt(kStart + 30 * kMinute);
    ASSERT_EQ(top(), QStringLiteral("/auth_not_closable"));
    platform = ThemeBrightness::dark;
    reportPin(true);
    EXPECT_TRUE(services.themeStore->currentTheme.get().isLight()); // not before 100 ms
    EXPECT_TRUE(test::waitUntil([&] { return services.themeStore->currentTheme.get().isDark(); }));
}

TEST_F(AppRootGateTest, BeforeTheUserIsLetInAResumeShowsNoPinPage) {
    services.authenticationStore->installed();
    makeRoot();
    changeState(Qt::ApplicationInactive);
    resumeAt(kStart + 60 * kMinute);
    EXPECT_EQ(navigator().depth(), 1);
    EXPECT_EQ(top(), QStringLiteral("/login"));
}

// The first route follows every rebuild while the stack stays as it is.
TEST_F(AppRootGateTest, RebuildsFollowTheStateTheBuiltinTorAndTheTheme) {
    AppRoot& app = makeRoot();
    EXPECT_EQ(app.firstRoute(), QStringLiteral("/welcome"));
    EXPECT_EQ(top(), QStringLiteral("/welcome"));
    const int rebuilds = app.rebuildCount();

    services.settingsStore->currentBuiltinTor.set(true);
    EXPECT_EQ(app.firstRoute(), QStringLiteral("/welcome")); // a first start ignores Tor
    services.authenticationStore->installed();
    EXPECT_EQ(app.firstRoute(), QStringLiteral("/start_tor"));
    services.settingsStore->currentBuiltinTor.set(false);
    EXPECT_EQ(app.firstRoute(), QStringLiteral("/login"));
    const int beforeTheme = app.rebuildCount();
    services.themeStore->setTheme(
        MaterialTheme::black(services.themeStore->currentTheme.get().accentColor(), true));
    EXPECT_GT(app.rebuildCount(), beforeTheme);
    EXPECT_GT(beforeTheme, rebuilds);
    EXPECT_EQ(navigator().depth(), 1);
    EXPECT_EQ(top(), QStringLiteral("/welcome"));
}

// Pushes and pops move the app-wide store's current route; a replacement does not, a push that
// removes the routes below does.
TEST_F(AppRootGateTest, RouteObserverKeepsTheCurrentRoute) {
    makeRoot();
    auto currentRoute = [this] { return services.appStore->currentRouteName.get().value_or(QString()); };

    navigator().pushNamed(QStringLiteral("/dashboard"));
    EXPECT_EQ(currentRoute(), QStringLiteral("/dashboard"));
    navigator().pushNamed(QStringLiteral("/settings"));
    EXPECT_EQ(currentRoute(), QStringLiteral("/settings"));
    navigator().pushReplacementNamed(QStringLiteral("/seed"));
    EXPECT_EQ(currentRoute(), QStringLiteral("/settings"));
    navigator().pop();
    EXPECT_EQ(currentRoute(), QStringLiteral("/dashboard"));
    // A rebuild swaps in a new observer; it goes on all the same.
    services.settingsStore->currentBuiltinTor.set(true);
    navigator().replaceAll(QStringLiteral("/welcome"));
    EXPECT_EQ(currentRoute(), QStringLiteral("/welcome"));
    EXPECT_EQ(navigator().depth(), 1);
}

TEST(TopLevelErrorPage, ShowsTheErrorAndTheTraceInAScrollingColumn) {
    std::unique_ptr<QWidget> page(
        makeTopLevelErrorPage(QStringLiteral("disk full"), QStringLiteral("#0 main")));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("top_level_error_text"))->text(),
              QStringLiteral("Error:\ndisk full"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("top_level_stack_trace"))->text(),
              QStringLiteral("Stack trace:\n#0 main"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("top_level_error_text"))->font().pointSize(), 22);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("top_level_stack_trace"))->font().pointSize(), 16);
}

} // namespace
} // namespace qv

#include "app_root_test.moc"
