#include "alert_language_test_support.h"
#include "app_directory_scope.h"
#include "auth_page_handle_support.h"
#include "file_search.h"
#include "kit_test_support.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"

#include "app_core/app_reactions.h"
#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "app_core/exception_handler.h"
#include "app_core/registry_setup.h"
#include "auth/auth_ban.h"
#include "auth/auth_registrations.h"
#include "auth/auth_service.h"
#include "auth/auth_view_model.h"
#include "auth/reset_service.h"
#include "core/app_database.h"
#include "core/app_directory.h"
#include "secrets/encrypt.h"
#include "ui/classic/auth/auth_flow_routes.h"
#include "ui/classic/auth/auth_page.h"
#include "ui/classic/auth/auth_pin_routes.h"
#include "ui/classic/auth/auth_routes.h"
#include "ui/classic/auth/pin_code_widget.h"
#include "ui/classic/auth/setup_pin_code_page.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/routing/navigator.h"

#include "run_task.h"
#include "settings/preferences_key.h"
#include "stub_wallet.h"

#include <biometrics/local_authentication.h>
#include <securestore/memory_secure_store.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

const QString kPinEntry = QStringLiteral("PIN_CODE_PASSWORD");

// The widget of that object name in any open window (pages, alerts and message bars).
template <class T = QWidget> T* find(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (top->objectName() == name && qobject_cast<T*>(top))
            return qobject_cast<T*>(top);
        for (T* w : top->findChildren<T*>(name)) {
            if (w->isVisible())
                return w;
        }
    }
    return nullptr;
}

// Whether a message bar with exactly this text is shown.
bool barShown(const QString& text) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (QLabel* bar : top->findChildren<QLabel*>()) {
            if (bar->isVisible() && bar->text() == text &&
                (bar->objectName() == QStringLiteral("message_bar") ||
                 bar->objectName() == QStringLiteral("auth_page_host_bar")))
                return true;
        }
    }
    return false;
}

class PinPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Every file the services may write or wipe lies in this test's own directory.
        ASSERT_TRUE(test::useAppDirectory(dir.filePath(QStringLiteral("app"))));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("app"))));
        openAppDatabase(dir.filePath(QStringLiteral("app/qova.db")));
        RegistrySetupArgs args;
        args.secureStorage = secure;
        args.modules = {authModule()};
        const QString preferencesFile = dir.filePath(QStringLiteral("app/preferences.json"));
        args.openPreferences = [preferencesFile]() -> QCoro::Task<std::shared_ptr<qvprefs::Preferences>> {
            co_return std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::open(preferencesFile));
        };
        test::runTask(setup.setup(args));

        navigator =
            new Navigator([this](const RouteSettings& settings) { return table.createRoute(settings); });
        window.setCentralWidget(navigator);
        window.resize(500, 800);
        window.show();
    }

    void TearDown() override {
        test::closeWindowAndDialogs(window);
        closeAppDatabase();
        test::leaveAppDirectory();
    }

    PinCodeWidget* keypad() { return find<PinCodeWidget>(QStringLiteral("pin_code_widget")); }

    void click(const QString& name) {
        QPushButton* button = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (button = find<QPushButton>(name)) != nullptr; }))
            << name.toStdString();
        button->click();
    }
    void clickDigits(const QString& digits) {
        for (QChar d : digits)
            click(PinCodeWidget::digitKey(d.digitValue()));
    }
    void typeDigits(const QString& digits) {
        PinCodeWidget* pad = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (pad = keypad()) != nullptr; }));
        // The keypad takes the keyboard focus by itself once shown.
        // The offscreen platform has no window manager to give the window its activation back once an
        // alert is gone; do what one would.
        if (!QApplication::activeWindow() && !QApplication::activeModalWidget())
            QApplication::setActiveWindow(&window);
        ASSERT_TRUE(waitUntil([&] { return pad->hasFocus(); }));
        QTest::keyClicks(QApplication::focusWidget(), digits);
    }

    std::optional<QString> storedPin() const {
        const auto& entries = backend->entries();
        return entries.contains(kPinEntry) ? std::optional<QString>(entries.value(kPinEntry)) : std::nullopt;
    }
    bool storedPinIs(const QString& pin) const {
        const std::optional<QString> stored = storedPin();
        return stored && test::runTask(verifyPinCode(pin, *stored));
    }
    QString noRouteText() {
        auto* text = find<QLabel>(QStringLiteral("no_route_text"));
        return text ? text->text() : QString();
    }

    QTemporaryDir dir;
    qvsecure::MemorySecureStore* backend = new qvsecure::MemorySecureStore;
    std::shared_ptr<SecureStorage> secure = std::shared_ptr<SecureStorage>(backend);
    ServiceRegistry registry;
    RegistrySetup setup{registry};
    RouteTable table{registry, authRoutes()};
    QMainWindow window;
    Navigator* navigator = nullptr;
};

// The PIN page's keypad asks in the new language when the language changes while it is open.
TEST_F(PinPagesTest, TheOpenPinPageFollowsALanguageChange) {
    navigator->pushNamed(QStringLiteral("/auth"), AuthPageCompletion([](bool, AuthPageHandle&) {}));
    ASSERT_TRUE(waitUntil([&] { return keypad() != nullptr && keypad()->isVisible(); }));
    EXPECT_EQ(keypad()->title(), S::base().enter_your_pin());
    EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*navigator->currentPage()), QStringList());
    EXPECT_EQ(keypad()->title(), l10n::pseudoTable().enter_your_pin());
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(PinPagesTest, FirstRunSetsThePinTypedOnTheKeypadAndOnTheKeyboard) {
    navigator->pushNamed(QStringLiteral("/welcome"));
    // The welcome page of a first run cannot be left by going back.
    EXPECT_FALSE(navigator->maybePop());
    click(CreatePinWelcomePage::setPinButtonKey());
    ASSERT_TRUE(waitUntil([&] { return keypad() != nullptr; }));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(keypad()->title(), PinCodeWidget::defaultTitle());

    clickDigits(QStringLiteral("2580"));
    EXPECT_EQ(keypad()->title(), SetupPinCodePage::repeatTitle());
    EXPECT_EQ(keypad()->enteredLength(), 0);
    typeDigits(QStringLiteral("2580"));

    click(SetupPinCodePage::successButtonKey());
    // The first run goes on to the biometric screen, whose route is not among the authentication routes.
    ASSERT_TRUE(
        waitUntil([&] { return noRouteText() == routerNoRoute(QStringLiteral("/welcome_biometrics")); }));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_TRUE(storedPinIs(QStringLiteral("2580")));
    EXPECT_NE(storedPin(), QStringLiteral("2580"));
    EXPECT_EQ(registry.get<SettingsStore>()->pinCodeLength.get(), 4);
    // Setting the PIN counts as an authentication.
    EXPECT_FALSE(test::runTask(registry.get<AuthService>()->requireAuth()));
}

TEST_F(PinPagesTest, DifferentEntriesStoreNothingAndSixDigitsBecomeTheLength) {
    navigator->pushNamed(QStringLiteral("/setup_pin_code"));
    ASSERT_TRUE(waitUntil([&] { return keypad() != nullptr; }));
    clickDigits(QStringLiteral("12"));
    click(QStringLiteral("pin_code_length_switcher"));
    auto* dots = find<PinCodeDots>(QStringLiteral("pin_code_dots"));
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->total(), 6);
    EXPECT_EQ(dots->filled(), 0);

    typeDigits(QStringLiteral("123456"));
    typeDigits(QStringLiteral("654321"));
    ASSERT_TRUE(
        waitUntil([&] { return find<QPushButton>(QStringLiteral("alert_ok_button_key")) != nullptr; }));
    auto* message = find<QLabel>(QStringLiteral("alert_content"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("PIN is incorrect"));
    EXPECT_EQ(test::englishLeftOnTheAlertOf(find<QPushButton>(QStringLiteral("alert_ok_button_key"))),
              QStringList()); // open while the language changes
    click(QStringLiteral("alert_ok_button_key"));
    EXPECT_EQ(keypad()->title(), PinCodeWidget::defaultTitle());
    EXPECT_FALSE(storedPin().has_value());

    typeDigits(QStringLiteral("246810"));
    EXPECT_EQ(keypad()->pinLength(), 6);
    typeDigits(QStringLiteral("246810"));
    click(SetupPinCodePage::successButtonKey());
    ASSERT_TRUE(waitUntil([&] { return storedPinIs(QStringLiteral("246810")); }));
    EXPECT_EQ(registry.get<SettingsStore>()->pinCodeLength.get(), 6);

    // The PIN page then asks for six digits.
    navigator->pushNamed(QStringLiteral("/login"));
    ASSERT_TRUE(waitUntil([&] { return find<AuthPage>(QStringLiteral("auth_page")) != nullptr; }));
    EXPECT_EQ(find<AuthPage>(QStringLiteral("auth_page"))->pinCode()->pinLength(), 6);
}

// Tab goes from the entry to the length switch and then through the keys as they read; Return presses
// the key that Tab reached.
TEST_F(PinPagesTest, TabReadsTheKeypadInOrderAndReturnPressesTheKey) {
    kit::DesktopKeys::install(&window);
    navigator->pushNamed(QStringLiteral("/setup_pin_code"));
    PinCodeWidget* pad = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (pad = keypad()) != nullptr; }));
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(waitUntil([&] { return pad->hasFocus(); }));
    QStringList reached;
    for (int i = 0; i < 13; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    QStringList expected{QStringLiteral("pin_code_length_switcher")};
    for (int digit : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0})
        expected << PinCodeWidget::digitKey(digit);
    expected << QStringLiteral("pin_code_delete_button") << QStringLiteral("pin_code_widget");
    EXPECT_EQ(reached, expected);
    for (int i = 0; i < 3; ++i) // to the 2
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), PinCodeWidget::digitKey(2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7")); // digits still type from a key
    EXPECT_EQ(pad->enteredLength(), 2);
}

// Switching the length while the PIN is asked again drops the first entry: the set-up starts over and
// says so, and the PIN stored is the one entered twice afterwards.
TEST_F(PinPagesTest, ALengthSwitchDuringTheRepeatRestartsTheSetUp) {
    navigator->pushNamed(QStringLiteral("/setup_pin_code"));
    ASSERT_TRUE(waitUntil([&] { return keypad() != nullptr; }));
    clickDigits(QStringLiteral("1111"));
    ASSERT_EQ(keypad()->title(), SetupPinCodePage::repeatTitle());
    clickDigits(QStringLiteral("11"));
    click(QStringLiteral("pin_code_length_switcher"));
    EXPECT_EQ(keypad()->title(), PinCodeWidget::defaultTitle());
    EXPECT_EQ(keypad()->pinLength(), 6);
    EXPECT_EQ(keypad()->enteredLength(), 0);
    auto* page = find<SetupPinCodePage>(QStringLiteral("setup_pin_code_page"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->viewModel().originalPinCode().isEmpty());
    EXPECT_TRUE(page->viewModel().repeatedPinCode().isEmpty());

    // The next six digits are the first entry again, the six after them its repeat.
    clickDigits(QStringLiteral("135790"));
    EXPECT_EQ(keypad()->title(), SetupPinCodePage::repeatTitle());
    clickDigits(QStringLiteral("135790"));
    click(SetupPinCodePage::successButtonKey());
    ASSERT_TRUE(waitUntil([&] { return storedPinIs(QStringLiteral("135790")); }));
    EXPECT_EQ(registry.get<SettingsStore>()->pinCodeLength.get(), 6);
}

// The failure bar of the PIN page keeps clear of every key of the keypad, which the user still needs.
TEST_F(PinPagesTest, TheFailureBarCoversNoKeyOfTheKeypad) {
    test::runTask(registry.get<AuthService>()->setPassword(QStringLiteral("1357")));
    for (const QSize size : {QSize(500, 700), QSize(500, 800), QSize(1200, 850)}) {
        SCOPED_TRACE(size.height());
        window.resize(size);
        navigator->pushNamed(QStringLiteral("/auth"), AuthPageCompletion([](bool, AuthPageHandle&) {}));
        ASSERT_TRUE(waitUntil([&] { return keypad() != nullptr && keypad()->isVisible(); }));
        QApplication::processEvents();
        clickDigits(QStringLiteral("0000"));
        const QString text = AuthPage::failureText(QStringLiteral("Wrong PIN"));
        ASSERT_TRUE(waitUntil([&] { return barShown(text); }));
        QLabel* bar = nullptr;
        for (QLabel* label : window.findChildren<QLabel*>(QStringLiteral("message_bar"))) {
            if (label->isVisible() && label->text() == text)
                bar = label;
        }
        ASSERT_NE(bar, nullptr);
        const QRect barArea(bar->mapTo(&window, QPoint(0, 0)), bar->size());
        int keys = 0;
        for (QPushButton* key : keypad()->findChildren<QPushButton*>()) {
            if (!key->isVisible())
                continue;
            ++keys;
            EXPECT_FALSE(barArea.intersects(QRect(key->mapTo(&window, QPoint(0, 0)), key->size())))
                << key->objectName().toStdString();
        }
        EXPECT_EQ(keys, 11);
        ASSERT_TRUE(waitUntil([&] { return !barShown(text); }));
        // Each size starts from no wrong PIN, so that its bar is that of a wrong PIN and not of a ban.
        registry.get<qvprefs::Preferences>()->remove(PreferencesKey::pinFailedAttempts);
        navigator->pop();
        QApplication::processEvents();
    }
}

// On a wide window the terms keep to the desktop reading width, centred; Escape leaves the terms to
// read and does nothing on the terms to accept, which only accepting leaves.
TEST_F(PinPagesTest, TheTermsKeepTheReadingWidthAndEscapeFollowsTheirBackRule) {
    kit::DesktopKeys::install(&window);
    window.resize(1200, 850);
    navigator->pushNamed(QStringLiteral("/disclaimer"));
    navigator->pushNamed(QStringLiteral("/read_disclaimer"));
    QLabel* text = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        text = find<QLabel>(QStringLiteral("disclaimer_text"));
        return text && text->isVisible() && !text->text().isEmpty();
    }));
    QApplication::processEvents();
    EXPECT_LE(text->width(), kit::ResponsiveLayoutUtil::kDesktopMaxWidth);
    EXPECT_GT(text->width(), 500);
    const int left = text->mapTo(&window, QPoint(0, 0)).x();
    const int right = window.width() - (left + text->width());
    EXPECT_NEAR(left, right, 24); // centred, give or take the scroll bar

    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    auto* accept = find<QPushButton>(QStringLiteral("disclaimer_accept_button_key"));
    ASSERT_NE(accept, nullptr);
    EXPECT_LE(accept->width(), 400);
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_Left, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_TRUE(accept->isVisible());
}

TEST_F(PinPagesTest, TheDuressPinMustDifferFromThePin) {
    test::runTask(registry.get<AuthService>()->setPassword(QStringLiteral("1357")));
    const std::optional<QString> pin = storedPin();
    navigator->pushNamed(QStringLiteral("/setup_duress_pin"));
    ASSERT_TRUE(waitUntil([&] { return keypad() != nullptr; }));
    ASSERT_NE(find<QLabel>(QStringLiteral("page_title")), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("page_title"))->text(), QStringLiteral("Duress PIN"));

    typeDigits(QStringLiteral("1357"));
    ASSERT_TRUE(
        waitUntil([&] { return find<QPushButton>(QStringLiteral("alert_ok_button_key")) != nullptr; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("alert_title"))->text(), QStringLiteral("Duress PIN"));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("alert_content"))
                    ->text()
                    .contains(QStringLiteral("Duress PIN cannot be the same as regular PIN")));
    click(QStringLiteral("alert_ok_button_key"));
    EXPECT_EQ(keypad()->title(), PinCodeWidget::defaultTitle());
    EXPECT_EQ(keypad()->enteredLength(), 0);

    typeDigits(QStringLiteral("2468"));
    typeDigits(QStringLiteral("2468"));
    ASSERT_TRUE(
        waitUntil([&] { return find<QPushButton>(SetupPinCodePage::successButtonKey()) != nullptr; }));
    EXPECT_EQ(test::englishLeftOnTheAlertOf(find<QPushButton>(SetupPinCodePage::successButtonKey())),
              QStringList()); // the success alert open while the language changes
    click(SetupPinCodePage::successButtonKey());
    ASSERT_TRUE(
        waitUntil([&] { return backend->entries().contains(QStringLiteral("DURESS_PIN_CODE_PASSWORD")); }));
    EXPECT_TRUE(test::runTask(verifyPinCode(
        QStringLiteral("2468"), backend->entries().value(QStringLiteral("DURESS_PIN_CODE_PASSWORD")))));
    EXPECT_EQ(storedPin(), pin);
}

TEST_F(PinPagesTest, WrongPinsLockTheLoginOutAndTheBanOutlivesThePage) {
    test::runTask(registry.get<AuthService>()->setPassword(QStringLiteral("1357")));
    std::vector<bool> outcomes;
    const AuthPageCompletion record = [&outcomes](bool accepted, AuthPageHandle&) {
        outcomes.push_back(accepted);
    };
    navigator->pushNamed(QStringLiteral("/auth_not_closable"), record);
    EXPECT_FALSE(navigator->maybePop());

    typeDigits(QStringLiteral("0000"));
    ASSERT_TRUE(waitUntil([] { return barShown(AuthPage::failureText(QStringLiteral("Wrong PIN"))); }));
    EXPECT_EQ(keypad()->enteredLength(), 0);
    clickDigits(QStringLiteral("1111"));
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 2; }));
    typeDigits(QStringLiteral("2222"));
    ASSERT_TRUE(
        waitUntil([] { return barShown(AuthPage::failureText(QStringLiteral("Banned for 3 minutes"))); }));
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 3; }));

    // Another page (as after a restart) gets no fresh guesses: even the right PIN is refused.
    navigator->pop();
    navigator->pushNamed(QStringLiteral("/auth"), record);
    typeDigits(QStringLiteral("1357"));
    ASSERT_TRUE(
        waitUntil([] { return barShown(AuthPage::failureText(QStringLiteral("Banned for 3 minutes"))); }));
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 4; }));
    EXPECT_EQ(outcomes, (std::vector<bool>{false, false, false, false}));

    // Once the ban is over, the next wrong PIN bans at once, for longer.
    auto preferences = registry.get<qvprefs::Preferences>();
    preferences->setInt(PreferencesKey::banTimeout, QDateTime::currentMSecsSinceEpoch() - 1);
    typeDigits(QStringLiteral("9999"));
    ASSERT_TRUE(
        waitUntil([] { return barShown(AuthPage::failureText(QStringLiteral("Banned for 6 minutes"))); }));

    preferences->setInt(PreferencesKey::banTimeout, QDateTime::currentMSecsSinceEpoch() - 1);
    typeDigits(QStringLiteral("1357"));
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 6; }));
    EXPECT_TRUE(outcomes.back());
    EXPECT_EQ(preferences->getInt(PreferencesKey::pinFailedAttempts), 0);
}

TEST_F(PinPagesTest, LoginWithTheRightPinWaitsForTheWallet) {
    test::runTask(registry.get<AuthService>()->setPassword(QStringLiteral("4321")));
    navigator->pushNamed(QStringLiteral("/login"));
    ASSERT_TRUE(waitUntil([&] { return find<AuthPage>(QStringLiteral("auth_page")) != nullptr; }));
    auto* page = find<AuthPage>(QStringLiteral("auth_page"));
    EXPECT_FALSE(page->closable());
    EXPECT_EQ(find<QWidget>(QStringLiteral("auth_page_close_button")), nullptr);

    typeDigits(QStringLiteral("4321"));
    // No wallet is current yet: the page says so and the user is not let in before it is.
    ASSERT_TRUE(waitUntil([] { return barShown(QStringLiteral("Loading the wallet")); }));
    EXPECT_NE(registry.get<AuthenticationStore>()->state.get(), AuthenticationState::allowed);
    EXPECT_EQ(navigator->currentPage(), page);
}

TEST_F(PinPagesTest, LoginHandsOverToTheCodePageWhenTwoFactorGuardsTheWallet) {
    auto settings = registry.get<SettingsStore>();
    settings->useTOTP2FA.set(true);
    settings->shouldRequireTOTP2FAForAccessingWallet.set(true);
    test::RecordingAuthPageHandle handle;

    loginCompletion(registry, false, handle);
    EXPECT_TRUE(handle.route.isEmpty());
    loginCompletion(registry, true, handle);
    EXPECT_EQ(handle.route, QStringLiteral("/totp_auth_code_page"));
    const auto* arguments = std::any_cast<TotpAuthArgumentsModel>(&handle.arguments);
    ASSERT_NE(arguments, nullptr);
    EXPECT_FALSE(arguments->isForSetup);
    EXPECT_TRUE(static_cast<bool>(arguments->onTotpAuthenticationFinished));
}

// The start-up loading error and the device question as the app reactions would answer them.
struct RecordedStartUp {
    std::optional<QString> error;
    bool needsDevice = false;
    bool deviceQuestionFails = false;
    int asked = 0;

    LoginCompletionSources sources(reactive::Scheduler* scheduler) {
        LoginCompletionSources out;
        out.walletLoadingError = [this] { return error; };
        out.clearWalletLoadingError = [this] { error.reset(); };
        out.requireHardwareWalletConnection = [this]() -> QCoro::Task<bool> {
            ++asked;
            if (deviceQuestionFails)
                throw std::runtime_error("Incorrect current wallet name: null");
            co_return needsDevice;
        };
        out.scheduler = scheduler;
        return out;
    }
};

QString hostBarText(AuthPage* page) {
    return page && page->hostBar() ? page->hostBar()->text() : QString();
}

TEST_F(PinPagesTest, TheLoginShowsTheStartUpLoadingErrorOrLetsInWhenTheDeviceComesFirst) {
    ExceptionHandlerEnvironment handler;
    handler.errorFilePath = dir.filePath(QStringLiteral("error.txt"));
    ExceptionHandler::install(std::move(handler));
    auto authentication = registry.get<AuthenticationStore>();
    auto appStore = registry.get<AppStore>();
    struct Row {
        const char* what;
        std::optional<QString> error;
        bool needsDevice;
        bool deviceQuestionFails;
        QString bar; // empty: none
        bool allowedAtOnce;
    };
    const QString loading = QStringLiteral("Loading the wallet");
    const Row rows[] = {
        {"nothing recorded", std::nullopt, false, false, loading, false},
        {"a recorded error, trimmed", QStringLiteral("  Incorrect current wallet name: null\n"), false, false,
         QStringLiteral("ERROR: Incorrect current wallet name: null"), false},
        {"the device first", std::nullopt, true, false, QString(), true},
        {"the device question fails", std::nullopt, false, true, QString(), false},
    };
    reactive::ManualScheduler clock;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        appStore->wallet.set(nullptr);
        authentication->installed();
        navigator->pushNamed(QStringLiteral("/login"));
        auto* page = qobject_cast<AuthPage*>(navigator->currentPage());
        ASSERT_NE(page, nullptr);
        RecordedStartUp startUp{row.error, row.needsDevice, row.deviceQuestionFails};

        loginCompletion(registry, true, *page, startUp.sources(&clock));
        ASSERT_TRUE(waitUntil([&] { return startUp.asked == 1; }));
        EXPECT_EQ(hostBarText(page), row.bar);
        // Shown once, then cleared.
        EXPECT_FALSE(startUp.error);
        EXPECT_EQ(authentication->state.get() == AuthenticationState::allowed, row.allowedAtOnce);
        if (row.deviceQuestionFails) {
            ASSERT_TRUE(waitUntil([&] {
                return test::fileText(dir.filePath(QStringLiteral("error.txt")))
                    .contains(QStringLiteral("Incorrect current wallet name: null"));
            }));
            // Nobody is let in, not even once the wallet is there.
            test::runTask(appStore->changeCurrentWallet(std::make_shared<test::StubWallet>(
                test::walletInfoFor(QStringLiteral("Main"), WalletType::bitcoin), nullptr,
                WalletType::bitcoin, std::nullopt)));
            EXPECT_NE(authentication->state.get(), AuthenticationState::allowed);
        } else if (!row.allowedAtOnce) {
            test::runTask(appStore->changeCurrentWallet(std::make_shared<test::StubWallet>(
                test::walletInfoFor(QStringLiteral("Main"), WalletType::bitcoin), nullptr,
                WalletType::bitcoin, std::nullopt)));
            EXPECT_EQ(authentication->state.get(), AuthenticationState::allowed);
        }
    }
    // With a wallet current the device is not asked about.
    authentication->installed();
    RecordedStartUp startUp;
    test::RecordingAuthPageHandle handle;
    loginCompletion(registry, true, handle, startUp.sources(nullptr));
    EXPECT_EQ(authentication->state.get(), AuthenticationState::allowed);
    EXPECT_EQ(startUp.asked, 0);
}

TEST_F(PinPagesTest, TheLoginTimerShowsALoadingErrorRecordedWithinItsThirtyOneTicks) {
    const QString loading = QStringLiteral("Loading the wallet");
    const QString shown = QStringLiteral("ERROR: Wallet file is locked");
    struct Row {
        int recordedBeforeTick;
        bool shownByTheTimer;
    };
    reactive::ManualScheduler clock;
    for (const Row row : {Row{2, true}, Row{31, true}, Row{32, false}}) {
        SCOPED_TRACE(row.recordedBeforeTick);
        registry.get<AppStore>()->wallet.set(nullptr);
        navigator->pushNamed(QStringLiteral("/login"));
        auto* page = qobject_cast<AuthPage*>(navigator->currentPage());
        ASSERT_NE(page, nullptr);
        RecordedStartUp startUp;
        loginCompletion(registry, true, *page, startUp.sources(&clock));
        ASSERT_TRUE(waitUntil([&] { return startUp.asked == 1; }));
        ASSERT_EQ(hostBarText(page), loading);

        clock.advance(std::chrono::seconds(row.recordedBeforeTick - 1));
        EXPECT_EQ(hostBarText(page), loading);
        startUp.error = QStringLiteral(" Wallet file is locked ");
        clock.advance(std::chrono::seconds(1));
        EXPECT_EQ(hostBarText(page), row.shownByTheTimer ? shown : loading);
        // The timer leaves the error recorded, and has ended: a later error is not shown.
        EXPECT_TRUE(startUp.error);
        startUp.error = QStringLiteral("Another error");
        clock.advance(std::chrono::seconds(5));
        EXPECT_EQ(hostBarText(page), row.shownByTheTimer ? shown : loading);
    }
}

// Without sources of its own the login asks the app reactions' device question.
TEST_F(PinPagesTest, TheLoginAsksTheAppReactionsWhetherTheDeviceComesFirst) {
    const AppReactionEnvironment before = appReactions().environment();
    AppReactionEnvironment environment;
    int asked = 0;
    environment.requireHardwareWalletConnection = [&asked]() -> QCoro::Task<bool> {
        ++asked;
        co_return true;
    };
    appReactions().setEnvironment(environment);
    auto authentication = registry.get<AuthenticationStore>();
    authentication->installed();
    test::RecordingAuthPageHandle handle;
    loginCompletion(registry, true, handle);
    EXPECT_TRUE(waitUntil([&] { return authentication->state.get() == AuthenticationState::allowed; }));
    EXPECT_EQ(asked, 1);
    appReactions().setEnvironment(before);
}

TEST_F(PinPagesTest, TheClosablePageClosesAndTheWalletSetUpPageOffersCreateAndRestore) {
    test::runTask(registry.get<AuthService>()->setPassword(QStringLiteral("1111")));
    navigator->pushNamed(QStringLiteral("/welcome_page"));
    navigator->pushNamed(QStringLiteral("/auth"), AuthPageCompletion([](bool, AuthPageHandle&) {}));
    ASSERT_TRUE(waitUntil([] { return find<QWidget>(QStringLiteral("auth_page_close_button")) != nullptr; }));
    qobject_cast<QAbstractButton*>(find<QWidget>(QStringLiteral("auth_page_close_button")))->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));

    click(WelcomePage::restoreButtonKey());
    ASSERT_TRUE(
        waitUntil([&] { return noRouteText() == routerNoRoute(QStringLiteral("/restore_options")); }));
    navigator->pop();
    click(WelcomePage::createButtonKey());
    EXPECT_EQ(navigator->depth(), 2);
}

TEST_F(PinPagesTest, TheHostClosesThePageOnlyAfterItsBarsAreGone) {
    navigator->pushNamed(QStringLiteral("/welcome_page"));
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        navigator->pushNamed(QStringLiteral("/auth"), AuthPageCompletion([](bool, AuthPageHandle&) {}));
        AuthPage* page = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            page = find<AuthPage>(QStringLiteral("auth_page"));
            return page && page->isVisible();
        }));
        page->showHostBar(QStringLiteral("Loading the wallet"));
        const QPointer<QLabel> bar = page->hostBar();
        const QPointer<AuthPage> alive(page);
        ASSERT_FALSE(bar.isNull());
        bool barGoneFirst = false;
        QObject::connect(page, &QObject::destroyed, [&] { barGoneFirst = bar.isNull(); });
        if (replace)
            page->replaceWith(QStringLiteral("/welcome_page"), {});
        else
            test::runTask(page->pop());
        ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
        EXPECT_TRUE(barGoneFirst);
        EXPECT_EQ(navigator->depth(), replace ? 2 : 1);
        EXPECT_NE(qobject_cast<WelcomePage*>(navigator->currentPage()), nullptr);
    }
}

// A wrong PIN's bar is the page's own: a new attempt takes it away, and so does closing the page after
// the right PIN, instead of leaving it over the page the PIN opened.
TEST_F(PinPagesTest, TheWrongPinBarGoesWithThePage) {
    test::runTask(registry.get<AuthService>()->setPassword(QStringLiteral("2468")));
    navigator->pushNamed(QStringLiteral("/welcome_page"));
    navigator->pushNamed(QStringLiteral("/auth"), AuthPageCompletion([](bool accepted, AuthPageHandle& page) {
                             if (accepted)
                                 ExceptionHandler::runGuarded(page.pop());
                         }));
    AuthPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = find<AuthPage>(QStringLiteral("auth_page"))) != nullptr; }));
    const QPointer<AuthPage> alive(page);
    const QString wrong = AuthPage::failureText(QStringLiteral("Wrong PIN"));
    clickDigits(QStringLiteral("1111"));
    ASSERT_TRUE(waitUntil([&] { return barShown(wrong); }));
    const QPointer<QLabel> bar = page->failureBar();
    ASSERT_FALSE(bar.isNull());
    bool barGoneFirst = false;
    QObject::connect(page, &QObject::destroyed, [&] { barGoneFirst = bar.isNull() || !bar->isVisible(); });
    clickDigits(QStringLiteral("2468"));
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
    EXPECT_TRUE(barGoneFirst);
    EXPECT_FALSE(barShown(wrong));
    EXPECT_NE(qobject_cast<WelcomePage*>(navigator->currentPage()), nullptr);
}

TEST_F(PinPagesTest, TheLoginPageOffersTheRestoreWhenTheKeyStoreLostItsSecrets) {
    test::runTask(registry.get<AuthService>()->setPassword(QStringLiteral("1111")));
    auto preferences = registry.get<qvprefs::Preferences>();
    preferences->setString(QStringLiteral("current_wallet_name"), QStringLiteral("Main"));
    // A key store that reports every entry missing, as one restored on a new device does.
    AuthServiceEnvironment environment;
    environment.wipe.appDir = dir.filePath(QStringLiteral("app"));
    environment.keychainStatus = [](const QString&) { return std::optional<int>(kKeychainItemNotFound); };
    auto settings = registry.get<SettingsStore>();
    auto authentication = registry.get<AuthenticationStore>();
    auto reset = registry.get<ResetService>();
    auto service = std::make_shared<AuthService>(*secure, *preferences, *settings, *authentication, *reset,
                                                 std::move(environment));
    auto viewModel = std::make_shared<AuthViewModel>(
        service, std::make_shared<BiometricAuth>(qvbio::systemLocalAuthentication()), settings);
    navigator->push(handleRouteWithPlatformAwareness([viewModel](QWidget* parent) {
        return new AuthPage(viewModel, AuthPageCompletion{}, false, true, parent);
    }));

    ASSERT_TRUE(waitUntil([] { return find<QWidget>(QStringLiteral("keychain_loss_alert")) != nullptr; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("alert_title"))->text(), QStringLiteral("Restore your wallets"));
    EXPECT_EQ(
        test::englishLeftOnTheAlertOf(find<QPushButton>(QStringLiteral("keychain_loss_cancel_button_key"))),
        QStringList()); // open while the language changes
    click(QStringLiteral("keychain_loss_cancel_button_key"));
    ASSERT_TRUE(waitUntil([] { return find<QWidget>(QStringLiteral("keychain_loss_alert")) == nullptr; }));
    // Cancelling wipes nothing.
    EXPECT_TRUE(storedPinIs(QStringLiteral("1111")));
    EXPECT_EQ(preferences->getString(QStringLiteral("current_wallet_name")), QStringLiteral("Main"));
}

TEST_F(PinPagesTest, TheViewModelsAreRegisteredAndThePagesAreNot) {
    EXPECT_NE(registry.get<AuthViewModel>(), registry.get<AuthViewModel>());
    EXPECT_TRUE(registry.get<SetupPinCodeViewModel>(true)->isDuressPin());
    EXPECT_FALSE(registry.get<SetupPinCodeViewModel>()->isDuressPin());
    EXPECT_FALSE(registry.isRegistered<AuthPage>());
    EXPECT_FALSE(registry.isRegistered<SetupPinCodePage>());
    navigator->pushNamed(QStringLiteral("/setup_duress_pin"));
    auto* page = qobject_cast<SetupPinCodePage*>(navigator->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->viewModel().isDuressPin());
    EXPECT_EQ(page->parentWidget(), navigator);
}

TEST(PinCodeWidget, CountsDigitsAndIgnoresWhatIsNoDigit) {
    QStringList changed;
    QStringList full;
    std::vector<int> lengths;
    PinCodeWidget pad([&full](const QString& pin, PinCodeWidget&) { full << pin; },
                      [&changed](const QString& pin) { changed << pin; }, 4, true,
                      [&lengths](int length) { lengths.push_back(length); });
    pad.show();

    pad.removeDigit(); // nothing to remove
    QTest::keyClicks(&pad, QStringLiteral("1a2"));
    EXPECT_EQ(changed, (QStringList{QStringLiteral("1"), QStringLiteral("12")}));
    QTest::keyClick(&pad, Qt::Key_Backspace);
    EXPECT_EQ(pad.enteredLength(), 1);
    QTest::keyClicks(&pad, QStringLiteral("345"));
    EXPECT_EQ(full, QStringList{QStringLiteral("1345")});
    EXPECT_EQ(changed.size(), 5); // the fifth digit is ignored

    pad.clear();
    QTest::keyClicks(&pad, QStringLiteral("12"));
    pad.changePinLength(6);
    EXPECT_EQ(lengths, std::vector<int>{6});
    EXPECT_EQ(pad.enteredLength(), 0);
    changed.clear();
    full.clear();
    for (int digit : {9, 8, 7, 6, 5, 4})
        pad.findChild<QPushButton*>(PinCodeWidget::digitKey(digit))->click();
    EXPECT_EQ(changed.size(), 6);
    EXPECT_EQ(full, QStringList{QStringLiteral("987654")});

    pad.setTitle(QStringLiteral("Again"));
    pad.reset();
    EXPECT_EQ(pad.pinLength(), 4);
    EXPECT_EQ(pad.title(), PinCodeWidget::defaultTitle());
    EXPECT_EQ(pad.findChild<QPushButton*>(QStringLiteral("pin_code_length_switcher"))->text(),
              QStringLiteral("Switch to 6-digit PIN"));
}

} // namespace
} // namespace qv
