// The wallet-unlock, two-factor, disclaimer and start-Tor pages, driven by their object names through
// a navigator over the application's route rows.

#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "auth/auth_service.h"
#include "auth/reset_service.h"
#include "auth/setup_2fa_view_model.h"
#include "auth/totp.h"
#include "auth/wallet_unlock_view_model.h"
#include "core/app_database.h"
#include "core/node_password.h"
#include "core/qova_exception.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/auth_flow_routes.h"
#include "ui/classic/auth/auth_pin_routes.h"
#include "ui/classic/auth/auth_routes.h"
#include "ui/classic/auth/disclaimer_pages.h"
#include "ui/classic/auth/start_tor_page.h"
#include "ui/classic/auth/totp_auth_code_page.h"
#include "ui/classic/auth/two_factor_pages.h"
#include "ui/classic/auth/wallet_unlock_page.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/classic/routing/navigator.h"

#include "alert_language_test_support.h"
#include "auth_page_handle_support.h"
#include "kit_test_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "qr_test_support.h"
#include "run_task.h"
#include "settings/preferences_key.h"
#include "stub_wallet.h"

#include <securestore/memory_secure_store.h>

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::waitUntil;

constexpr qint64 kStart = 1'800'000'000'000;
const QString kRightPassword = QStringLiteral("correct horse");

std::shared_ptr<WalletBase> walletWithPassword(const QString& name, const QString& password) {
    auto wallet = std::make_shared<test::StubWallet>(test::walletInfoFor(name, WalletType::bitcoin), nullptr,
                                                     WalletType::bitcoin, std::nullopt);
    wallet->passwordText = password;
    return wallet;
}

// The test's wallet files: one wallet, "Savings", opened only with its password.
class OneWalletLoader : public WalletLoadingService {
public:
    OneWalletLoader() : WalletLoadingService(WalletLoadingEnvironment{}) {}
    QCoro::Task<std::shared_ptr<WalletBase>> load(WalletType, QString name, bool,
                                                  std::optional<QString> typed) override {
        const QString password = typed.value_or(QString());
        if (password != kRightPassword)
            throw QovaException(QStringLiteral("Incorrect password for ") + name);
        co_return walletWithPassword(name, password);
    }
};

int freeLoopbackPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

class AuthFlowPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Error reports of the pages (an asset that cannot be read) go to the test's folder.
        ExceptionHandlerEnvironment handler;
        handler.errorFilePath = dir.filePath(QStringLiteral("error.txt"));
        ExceptionHandler::install(std::move(handler));
        openAppDatabase(dir.filePath(QStringLiteral("qova.db")));
        setNodePasswordKeyStore(std::make_shared<InMemoryNodePasswordKeyStore>());
        prefs = qvprefs::Preferences::inMemory();
        secure = std::make_unique<qvsecure::MemorySecureStore>();
        SettingsEnvironment env;
        env.preferences = prefs.get();
        env.secureStorage = secure.get();
        env.deviceName = QStringLiteral("Ann's Mac mini");
        settings = std::shared_ptr<SettingsStore>(runTask(SettingsStore::load(env)));
        authStore = std::make_shared<AuthenticationStore>();
        reset = std::make_unique<ResetService>(*secure, *authStore, *settings);
        AuthServiceEnvironment authEnv;
        authEnv.nowMs = [this] { return nowMs; };
        auth = std::make_unique<AuthService>(*secure, *prefs, *settings, *authStore, *reset, authEnv);
        twoFactor = std::make_shared<Setup2FAViewModel>(*settings, *prefs, *auth, [this] { return nowMs; });
        appStore = std::make_shared<AppStore>(authStore, settings, nullptr);

        registry.registerSingleton<SettingsStore>(settings);
        registry.registerSingleton<AuthenticationStore>(authStore);
        registry.registerSingleton<AppStore>(appStore);
        registry.registerSingleton<Setup2FAViewModel>(twoFactor);
        registry.registerFactory<WalletUnlockLoadableViewModel>([this] {
            return std::make_shared<WalletUnlockLoadableViewModel>(*prefs, appStore,
                                                                   std::make_shared<OneWalletLoader>());
        });
        registry.registerFactory<WalletUnlockVerifiableViewModel>(
            [this] { return std::make_shared<WalletUnlockVerifiableViewModel>(*prefs, appStore); });
        registry.registerFactory<StartTorViewModel>([this] {
            StartTorEnvironment env;
            env.bootstrapOnline = [this] { ++onlineStarts; };
            return keepingAlive(new StartTorViewModel(*settings, appStore, env), settings);
        });

        // Only these pages' routes; every other name shows the no-route page.
        const QStringList ours{QStringLiteral("/disclaimer"),
                               QStringLiteral("/read_disclaimer"),
                               QStringLiteral("/disclaimer/third_party"),
                               QStringLiteral("/totp_auth_code_page"),
                               QStringLiteral("/wallet_unlock_loadable"),
                               QStringLiteral("/setup_2fa_page"),
                               QStringLiteral("/setup_2fa_qr_page"),
                               QStringLiteral("/modify_2fa_page"),
                               QStringLiteral("/setup_2fa_info_page"),
                               QStringLiteral("/start_tor")};
        std::vector<RouteEntry> routes = authRoutes();
        std::erase_if(routes, [&ours](const RouteEntry& route) { return !ours.contains(route.name); });
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = new Navigator([this](const RouteSettings& s) { return table->createRoute(s); });
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window.resize(500, 900);
        window.show();
        navigator->pushNamed(QStringLiteral("/dashboard"));
    }
    void TearDown() override {
        delete navigator;
        twoFactor.reset();
        closeAppDatabase();
        ExceptionHandler::install({});
    }

    QWidget* top() const { return navigator->currentPage(); }
    template <class T = QWidget> T* find(const QString& name) const {
        for (T* w : window.findChildren<T*>(name)) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    template <class T = QWidget> T* onTop(const QString& name) const {
        return top() ? top()->findChild<T*>(name) : nullptr;
    }
    bool topIs(const char* className) const { return top() && top()->inherits(className); }
    bool topIsNoRoute(const QString& name) const {
        auto* text = top() ? top()->findChild<QLabel*>(QStringLiteral("no_route_text")) : nullptr;
        return text && text->text() == QStringLiteral("No route defined for ") + name;
    }
    void click(const QString& name) {
        auto* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
        ASSERT_TRUE(test::drainPostedEvents());
    }
    void type(const QString& field, const QString& text) {
        auto* f = onTop<kit::BaseTextFormField>(field);
        ASSERT_NE(f, nullptr) << field.toStdString();
        f->lineEdit()->setFocus();
        f->lineEdit()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(f->lineEdit(), Qt::Key_Backspace);
        else
            QTest::keyClicks(f->lineEdit(), text);
    }
    // The visible pop-up's text, empty when none shows.
    QString popUpText() const {
        auto* text = find<QLabel>(QStringLiteral("popup_cancellable_text"));
        return text ? text->text() : QString();
    }
    bool barShows(const QString& text) const {
        for (QLabel* bar : window.findChildren<QLabel*>(QStringLiteral("message_bar"))) {
            if (bar->isVisible() && bar->text() == text)
                return true;
        }
        return false;
    }
    QString currentCode() const {
        return generateOTP(timeFormat(QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC)),
                           settings->totpSecretKey.get());
    }
    // Types a code and presses "Continue"; gives the pop-up's text.
    QString submitCode(const QString& code) {
        type(QStringLiteral("totp_code_field"), code);
        click(QStringLiteral("totp_continue_button"));
        waitUntil([&] { return !popUpText().isEmpty(); });
        return popUpText();
    }
    void closePopUp(const QString& how) {
        click(how);
        EXPECT_TRUE(waitUntil([&] { return popUpText().isEmpty(); }));
    }

    QTemporaryDir dir;
    qint64 nowMs = kStart;
    int onlineStarts = 0;
    std::unique_ptr<qvprefs::Preferences> prefs;
    std::unique_ptr<SecureStorage> secure;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AuthenticationStore> authStore;
    std::unique_ptr<ResetService> reset;
    std::unique_ptr<AuthService> auth;
    std::shared_ptr<Setup2FAViewModel> twoFactor;
    std::shared_ptr<AppStore> appStore;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;
};

// ---- two-factor authentication ----

TEST_F(AuthFlowPagesTest, SetUpShowsTheProvisioningUriAsQrAndAcceptsOnlyTheCurrentCode) {
    navigator->pushNamed(QStringLiteral("/setup_2fa_info_page"));
    ASSERT_TRUE(topIs("qv::Setup2FAInfoPage"));
    click(QStringLiteral("setup_2fa_info_page_button_key"));
    ASSERT_TRUE(waitUntil([&] { return topIs("qv::Setup2FAPage"); }));
    EXPECT_EQ(navigator->depth(), 2); // in the place of the information page
    EXPECT_TRUE(settings->totpSecretKey.get().isEmpty());

    click(QStringLiteral("setup_totp_row"));
    ASSERT_TRUE(waitUntil([&] { return topIs("qv::Setup2FAQRPage"); }));
    EXPECT_EQ(navigator->depth(), 2);
    const QString secret = settings->totpSecretKey.get();
    ASSERT_EQ(secret.size(), 32);
    const QString uri = twoFactor->totpAuthUrl.get();
    EXPECT_EQ(uri, QStringLiteral("otpauth://totp/Corvane%20Wallet:Ann's Mac mini?secret=") + secret +
                       QStringLiteral("&issuer=Corvane%20Wallet&algorithm=SHA512&digits=8&period=30"));
    auto* qr = onTop<kit::QrImage>(QStringLiteral("setup_2fa_qr_image"));
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->data(), uri);
    const ZXing::Result scanned = test::readQrCode(*onTop(QStringLiteral("setup_2fa_qr_frame")));
    ASSERT_TRUE(scanned.isValid());
    EXPECT_EQ(QString::fromStdString(scanned.text()), uri);
    EXPECT_EQ(onTop<QLabel>(QStringLiteral("totp_secret_value"))->property("fullText").toString(), secret);
    click(QStringLiteral("totp_secret_copy_button"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), secret);
    EXPECT_TRUE(barShows(QStringLiteral("Copied to Clipboard")));

    click(QStringLiteral("setup_2fa_qr_continue_button"));
    ASSERT_TRUE(waitUntil([&] { return topIs("qv::TotpAuthCodePage"); }));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(onTop<QLabel>(QStringLiteral("page_title"))->text(), QStringLiteral("Setup Corvane 2FA"));

    // A code of another step is refused and the page stays; two-factor authentication stays off.
    const QString stale = generateOTP(timeFormat(QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC)) - 1, secret);
    EXPECT_TRUE(submitCode(stale).startsWith(QStringLiteral("Incorrect code. Please try a different code")));
    closePopUp(QStringLiteral("popup_cancellable_button"));
    EXPECT_TRUE(topIs("qv::TotpAuthCodePage"));
    EXPECT_FALSE(settings->useTOTP2FA.get());

    EXPECT_EQ(
        submitCode(currentCode()),
        QStringLiteral("Success! Corvane 2FA enabled for this wallet. Remember to save your mnemonic seed in "
                       "case you lose wallet access."));
    EXPECT_TRUE(settings->useTOTP2FA.get());
    closePopUp(QStringLiteral("popup_cancellable_close_button"));
    ASSERT_TRUE(waitUntil([&] { return topIs("qv::Modify2FAPage"); }));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(twoFactor->state.get(), ExecutionState::success());
    EXPECT_EQ(settings->numberOfFailedTokenTrials.get(), 0);
    // The stored preset (Normal on a new install) is the marked one.
    EXPECT_TRUE(onTop<QPushButton>(QStringLiteral("preset_2fa_normal"))->isChecked());
    EXPECT_FALSE(onTop<QPushButton>(QStringLiteral("preset_2fa_aggressive"))->isChecked());
}

// The two-factor pages follow a language change while open, as Qt tells every widget after installing a
// translator: no English text of the table is left, and the texts joined from pieces read the new pieces.
TEST_F(AuthFlowPagesTest, OpenTwoFactorPagesShowTheirTextsInANewLanguage) {
    struct Case {
        const char* route;
        const char* page;
        // An object name and its text in the current table.
        const char* joinedName;
        std::function<QString()> joined;
    };
    const Case cases[] = {
        {"/setup_2fa_info_page", "qv::Setup2FAInfoPage", "page_title",
         [] { return S::current().pre_seed_title(); }},
        {"/setup_2fa_page", "qv::Setup2FAPage", "setup_2fa_description",
         [] { return S::current().setup_2fa_text(); }},
        {"/setup_2fa_qr_page", "qv::Setup2FAQRPage", "setup_2fa_how_to_use",
         [] { return QStringLiteral("\u24d8 ") + S::current().how_to_use(); }},
        {"/modify_2fa_page", "qv::Modify2FAPage", "disable_2fa_row",
         [] { return S::current().disable_qova_2fa() + QStringLiteral("   \u203a"); }},
    };
    const auto joinedText = [&](const char* name) {
        QObject* target = onTop(QString::fromLatin1(name));
        if (auto* label = qobject_cast<QLabel*>(target))
            return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(target))
            return button->text();
        return QStringLiteral("(none)");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        navigator->pushNamed(QString::fromLatin1(c.route));
        ASSERT_TRUE(topIs(c.page));
        QWidget* page = top();
        EXPECT_EQ(joinedText(c.joinedName), c.joined());
        EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
        l10n::TextTable::setCurrent(l10n::pseudoTable());
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(page, &change);
        for (QWidget* child : page->findChildren<QWidget*>())
            QApplication::sendEvent(child, &change);
        EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
        EXPECT_EQ(joinedText(c.joinedName), c.joined());
        l10n::TextTable::setCurrent(S::base());
        navigator->pop();
    }
}

TEST_F(AuthFlowPagesTest, ContinueNeedsExactlyEightCharacters) {
    // A code typed on an earlier page does not count for a new one.
    twoFactor->enteredOTPCode.set(QStringLiteral("12345678"));
    navigator->pushNamed(QStringLiteral("/totp_auth_code_page"), TotpAuthArgumentsModel{});
    auto* proceed = onTop<kit::PrimaryButton>(QStringLiteral("totp_continue_button"));
    ASSERT_NE(proceed, nullptr);
    EXPECT_TRUE(proceed->isDisabledState());
    const std::pair<const char*, bool> cases[] = {
        {"1234567", false}, {"12345678", true}, {"123456789", false}, {"abcdefgh", true}};
    for (const auto& [text, enabled] : cases) {
        type(QStringLiteral("totp_code_field"), QString::fromLatin1(text));
        EXPECT_EQ(proceed->isDisabledState(), !enabled) << text;
    }
    EXPECT_EQ(onTop<QLabel>(QStringLiteral("page_title"))->text(), QStringLiteral("Verify with Corvane 2FA"));
}

TEST_F(AuthFlowPagesTest, AStoredSecretThatIsNotBase32IsReportedAndCountsNothing) {
    settings->totpSecretKey.set(QStringLiteral("NOT-BASE32!"));
    navigator->pushNamed(QStringLiteral("/totp_auth_code_page"), TotpAuthArgumentsModel{});
    EXPECT_EQ(submitCode(QStringLiteral("12345678")).toStdString(),
              "Failed authentication. Invalid Base32 characters");
    closePopUp(QStringLiteral("popup_cancellable_button"));
    EXPECT_TRUE(topIs("qv::TotpAuthCodePage"));
    EXPECT_EQ(settings->numberOfFailedTokenTrials.get(), 0);
}

TEST_F(AuthFlowPagesTest, AGuardedCheckReportsEveryOutcomeAndTheCallerClosesThePage) {
    settings->totpSecretKey.set(QStringLiteral("JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP"));
    settings->useTOTP2FA.set(true);
    std::vector<bool> outcomes;
    AuthPageHandle* handle = nullptr;
    navigator->pushNamed(QStringLiteral("/totp_auth_code_page"),
                         TotpAuthArgumentsModel{false, [&](bool accepted, AuthPageHandle& page) {
                                                    outcomes.push_back(accepted);
                                                    handle = &page;
                                                }});
    ASSERT_TRUE(topIs("qv::TotpAuthCodePage"));
    auto* page = static_cast<TotpAuthCodePage*>(top());

    // A wrong code reaches the callback at once, while its pop-up shows.
    submitCode(QStringLiteral("00000000"));
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }));
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    closePopUp(QStringLiteral("popup_cancellable_button"));

    // The right one only once its pop-up is closed; the page does not close itself.
    EXPECT_EQ(submitCode(currentCode()), QStringLiteral("Verification Successful!"));
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(outcomes.size(), 1u);
    closePopUp(QStringLiteral("popup_cancellable_button"));
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes, (std::vector<bool>{false, true}));
    EXPECT_EQ(top(), page);

    page->changeProcessText(QStringLiteral("Loading the wallet"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("totp_process_bar"))->text(), QStringLiteral("Loading the wallet"));
    page->changeProcessText(QStringLiteral("ERROR: no wallet"));
    EXPECT_EQ(window.findChildren<QLabel*>(QStringLiteral("totp_process_bar")).size(), 1);

    ASSERT_EQ(handle, &page->state());
    runTask(handle->pop());
    EXPECT_TRUE(topIsNoRoute(QStringLiteral("/dashboard")));
    EXPECT_EQ(window.findChildren<QLabel*>(QStringLiteral("totp_process_bar")).size(), 0);
}

TEST_F(AuthFlowPagesTest, ACodeAtLoginShowsTheWalletLoadingOnTheCodePageUntilTheWalletIsCurrent) {
    settings->totpSecretKey.set(QStringLiteral("JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP"));
    settings->useTOTP2FA.set(true);
    settings->shouldRequireTOTP2FAForAccessingWallet.set(true);
    // The PIN page that was just passed: it hands over to the code page.
    test::RecordingAuthPageHandle pinPage;
    loginCompletion(registry, true, pinPage);
    ASSERT_EQ(pinPage.route, QStringLiteral("/totp_auth_code_page"));
    navigator->pushNamed(pinPage.route, pinPage.arguments);
    ASSERT_TRUE(topIs("qv::TotpAuthCodePage"));

    EXPECT_EQ(submitCode(currentCode()), QStringLiteral("Verification Successful!"));
    closePopUp(QStringLiteral("popup_cancellable_button"));
    // No wallet is current yet: the code page says so and the user is not let in before it is.
    ASSERT_TRUE(waitUntil([&] {
        auto* bar = find<QLabel>(QStringLiteral("totp_process_bar"));
        return bar && bar->text() == QStringLiteral("Loading the wallet");
    }));
    EXPECT_NE(authStore->state.get(), AuthenticationState::allowed);

    // Let in as soon as the wallet is current, however long its opening took.
    runTask(appStore->changeCurrentWallet(walletWithPassword(QStringLiteral("Savings"), kRightPassword)));
    EXPECT_EQ(authStore->state.get(), AuthenticationState::allowed);
}

// The code page's completion at login shows the start-up loading error, when one is recorded, instead
// of "Loading the wallet", and leaves it recorded.
TEST_F(AuthFlowPagesTest, ACodeAtLoginShowsTheStartUpLoadingErrorOnTheCodePage) {
    settings->useTOTP2FA.set(true);
    settings->shouldRequireTOTP2FAForAccessingWallet.set(true);
    struct Row {
        std::optional<QString> error;
        bool walletCurrent;
        QString bar; // empty: none
    };
    const Row rows[] = {
        {std::nullopt, false, QStringLiteral("Loading the wallet")},
        {QStringLiteral("\tIncorrect current wallet name: null  "), false,
         QStringLiteral("ERROR: Incorrect current wallet name: null")},
        {QStringLiteral("Incorrect current wallet name: null"), true, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error.value_or(QStringLiteral("no error")).toStdString());
        appStore->wallet.set(row.walletCurrent ? walletWithPassword(QStringLiteral("Savings"), kRightPassword)
                                               : nullptr);
        authStore->installed();
        std::optional<QString> recorded = row.error;
        LoginCompletionSources sources;
        sources.walletLoadingError = [&recorded] { return recorded; };
        sources.clearWalletLoadingError = [&recorded] { recorded.reset(); };
        test::RecordingAuthPageHandle pinPage;
        loginCompletion(registry, true, pinPage, sources);
        ASSERT_EQ(pinPage.route, QStringLiteral("/totp_auth_code_page"));
        const auto arguments = std::any_cast<TotpAuthArgumentsModel>(pinPage.arguments);
        navigator->pushNamed(pinPage.route, arguments);
        auto* page = qobject_cast<TotpAuthCodePage*>(navigator->currentPage());
        ASSERT_NE(page, nullptr);
        AuthPageCloser closer(page);

        arguments.onTotpAuthenticationFinished(false, closer);
        EXPECT_EQ(window.findChildren<QLabel*>(QStringLiteral("totp_process_bar")).size(), 0);
        arguments.onTotpAuthenticationFinished(true, closer);
        const QList<QLabel*> bars = window.findChildren<QLabel*>(QStringLiteral("totp_process_bar"));
        EXPECT_EQ(bars.isEmpty() ? QString() : bars.constFirst()->text(), row.bar);
        EXPECT_LE(bars.size(), 1);
        EXPECT_EQ(recorded, row.error);
        EXPECT_EQ(authStore->state.get() == AuthenticationState::allowed, row.walletCurrent);
        if (!row.walletCurrent) {
            runTask(
                appStore->changeCurrentWallet(walletWithPassword(QStringLiteral("Savings"), kRightPassword)));
            EXPECT_EQ(authStore->state.get(), AuthenticationState::allowed);
        }
        navigator->pop();
    }
}

TEST_F(AuthFlowPagesTest, RepeatedWrongCodesEndInABanThatRefusesEvenTheRightCode) {
    settings->totpSecretKey.set(QStringLiteral("JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP"));
    navigator->pushNamed(QStringLiteral("/totp_auth_code_page"), TotpAuthArgumentsModel{});
    const QString incorrect =
        QStringLiteral("Incorrect code. Please try a different code or generate a new secret "
                       "key. Use a compatible 2FA app that supports 8-digit codes and SHA512.");
    const QString expected[] = {incorrect, incorrect,
                                QStringLiteral("Failed authentication. Banned for 0 minutes"),
                                QStringLiteral("Failed authentication. Banned for 3 minutes")};
    for (const QString& text : expected) {
        // A zero-length ban ends with the millisecond it was set in.
        nowMs += 1000;
        EXPECT_EQ(submitCode(QStringLiteral("99999999")).toStdString(), text.toStdString());
        closePopUp(QStringLiteral("popup_cancellable_button"));
    }
    nowMs += 60'000;
    EXPECT_EQ(submitCode(currentCode()).toStdString(), "Failed authentication. Banned for 2 minutes");
    closePopUp(QStringLiteral("popup_cancellable_button"));
    EXPECT_TRUE(topIs("qv::TotpAuthCodePage"));
    EXPECT_EQ(settings->numberOfFailedTokenTrials.get(), 4);
}

TEST_F(AuthFlowPagesTest, ControlPageFollowsPresetsAndSwitchesAndDisablesOntoTheDashboard) {
    settings->useTOTP2FA.set(true);
    navigator->pushNamed(QStringLiteral("/setup_2fa_info_page"));
    navigator->pushNamed(QStringLiteral("/modify_2fa_page"));
    ASSERT_TRUE(topIs("qv::Modify2FAPage"));
    auto switchOn = [&](const char* key) { return onTop<QCheckBox>(QString::fromLatin1(key))->isChecked(); };
    auto marked = [&](const char* preset) {
        return onTop<QPushButton>(QStringLiteral("preset_2fa_") + QString::fromLatin1(preset))->isChecked();
    };

    click(QStringLiteral("preset_2fa_aggressive"));
    EXPECT_TRUE(marked("aggressive"));
    EXPECT_FALSE(marked("normal"));
    EXPECT_TRUE(switchOn("require_2fa_accessing_wallet"));
    EXPECT_TRUE(switchOn("require_2fa_all_security_and_backup_settings"));
    EXPECT_FALSE(switchOn("require_2fa_sends_to_contacts"));
    EXPECT_TRUE(settings->shouldRequireTOTP2FAForAccessingWallet.get());

    // A switch of the user's own clears the mark.
    click(QStringLiteral("require_2fa_adding_contacts"));
    EXPECT_TRUE(settings->shouldRequireTOTP2FAForAddingContacts.get());
    EXPECT_FALSE(marked("aggressive"));
    EXPECT_FALSE(marked("narrow"));
    EXPECT_FALSE(marked("normal"));

    click(QStringLiteral("disable_2fa_row"));
    EXPECT_EQ(
        test::englishLeftOnTheAlertOf(find<QAbstractButton>(QStringLiteral("disable_2fa_cancel_button"))),
        QStringList()); // open while the language changes
    click(QStringLiteral("disable_2fa_cancel_button"));
    EXPECT_TRUE(settings->useTOTP2FA.get());
    EXPECT_TRUE(topIs("qv::Modify2FAPage"));
    click(QStringLiteral("disable_2fa_row"));
    click(QStringLiteral("disable_2fa_confirm_button"));
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    EXPECT_TRUE(topIsNoRoute(QStringLiteral("/dashboard")));
    EXPECT_FALSE(settings->useTOTP2FA.get());
    // The secret and the switches stay.
    EXPECT_TRUE(settings->shouldRequireTOTP2FAForAddingContacts.get());
}

// ---- disclaimers ----

TEST_F(AuthFlowPagesTest, TermsAreAcceptedOnlyWithTheBoxChecked) {
    navigator->pushNamed(QStringLiteral("/disclaimer"));
    ASSERT_TRUE(topIs("qv::DisclaimerPage"));
    auto* text = onTop<QLabel>(QStringLiteral("disclaimer_text"));
    ASSERT_TRUE(waitUntil([&] { return !text->text().isEmpty(); }));
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("Please read these Terms of Use")));
    EXPECT_EQ(onTop(QStringLiteral("back_button")), nullptr);
    // The back gesture is refused: only accepting leaves.
    EXPECT_FALSE(navigator->maybePop());

    auto* accept = onTop<kit::PrimaryButton>(QStringLiteral("disclaimer_accept_button_key"));
    auto* mark = onTop(QStringLiteral("disclaimer_check_icon_key"));
    EXPECT_TRUE(accept->isDisabledState());
    accept->click();
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_TRUE(topIs("qv::DisclaimerPage"));
    const std::pair<bool, bool> taps[] = {{true, true}, {false, false}, {true, true}};
    for (const auto& [checked, enabled] : taps) {
        click(QStringLiteral("disclaimer_check_key"));
        EXPECT_EQ(mark->isVisible(), checked);
        EXPECT_EQ(accept->isDisabledState(), !enabled);
    }
    click(QStringLiteral("disclaimer_accept_button_key"));
    ASSERT_TRUE(waitUntil([&] { return topIsNoRoute(QStringLiteral("/welcome")); }));
    EXPECT_EQ(navigator->depth(), 2);
}

TEST_F(AuthFlowPagesTest, ReadOnlyTermsAndTheThirdPartyDisclaimerCloseNormally) {
    navigator->pushNamed(QStringLiteral("/read_disclaimer"));
    ASSERT_TRUE(topIs("qv::DisclaimerPage"));
    EXPECT_EQ(onTop(QStringLiteral("disclaimer_check_key")), nullptr);
    EXPECT_EQ(onTop(QStringLiteral("disclaimer_accept_button_key")), nullptr);
    EXPECT_TRUE(navigator->maybePop());
    EXPECT_TRUE(topIsNoRoute(QStringLiteral("/dashboard")));

    navigator->pushNamed(QStringLiteral("/disclaimer/third_party"));
    ASSERT_TRUE(topIs("qv::ThirdPartyDisclaimerPage"));
    EXPECT_EQ(onTop<QLabel>(QStringLiteral("page_title"))->text(), QStringLiteral("Disclaimer"));
    auto* text = onTop<QLabel>(QStringLiteral("third_party_disclaimer_text"));
    ASSERT_TRUE(waitUntil([&] { return !text->text().isEmpty(); }));
    EXPECT_TRUE(text->text().contains(QStringLiteral("dEuro")));
    click(QStringLiteral("back_button"));
    EXPECT_TRUE(waitUntil([&] { return topIsNoRoute(QStringLiteral("/dashboard")); }));

    // A text that cannot be loaded leaves the page empty and usable.
    navigator->push(handleRouteWithPlatformAwareness([](QWidget* parent) {
        return new ThirdPartyDisclaimerPage(QStringLiteral("Disclaimer"),
                                            QStringLiteral("assets/text/missing.txt"), parent);
    }));
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_TRUE(onTop<QLabel>(QStringLiteral("third_party_disclaimer_text"))->text().isEmpty());
    click(QStringLiteral("back_button"));
    EXPECT_TRUE(waitUntil([&] { return topIsNoRoute(QStringLiteral("/dashboard")); }));

    // The Monero-only edition has terms of its own.
    for (bool moneroOnly : {false, true}) {
        QFile asset(QStringLiteral(":/") + DisclaimerPage::termsAssetPath(moneroOnly));
        ASSERT_TRUE(asset.open(QIODevice::ReadOnly)) << moneroOnly;
        EXPECT_EQ(asset.readAll().contains("Tarvesh"), moneroOnly);
    }
}

// ---- start-Tor page ----

class StartTorPageTest : public AuthFlowPagesTest {
protected:
    void SetUp() override {
        AuthFlowPagesTest::SetUp();
        m_previous = sharedTorInstance();
        settings->currentBuiltinTor.set(true);
    }
    void TearDown() override {
        if (torch)
            runTask(torch->stop());
        setSharedTorInstance(m_previous);
        AuthFlowPagesTest::TearDown();
    }

    std::shared_ptr<QovaTorTorch> torch;
    QTemporaryDir torCache;

private:
    QovaTorInstancePtr m_previous;
};

TEST_F(StartTorPageTest, TheRealTorStartsAndTheLoginFollowsWithoutOptions) {
    QovaTorInstance::Options options;
    options.port = freeLoopbackPort();
    options.cacheDirectory = torCache.path();
    options.extraTorrcLines = {QStringLiteral("DisableNetwork 1")};
    torch = runTask(QovaTorTorch::getInstance(options));
    ASSERT_TRUE(torch) << "no tor program installed (scripts/install-deps)";
    setSharedTorInstance(torch);

    navigator->pushNamed(QStringLiteral("/start_tor"));
    ASSERT_TRUE(topIs("qv::StartTorPage"));
    EXPECT_EQ(onTop<QLabel>(QStringLiteral("page_title"))->text(), QStringLiteral("Tor connection"));
    EXPECT_NE(find(QStringLiteral("tor_progress_indicator")), nullptr);
    EXPECT_EQ(find(QStringLiteral("disable_tor_button")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return topIsNoRoute(QStringLiteral("/login")); }, 10000));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_TRUE(torch->started());
    EXPECT_TRUE(torch->torList().front()->isRunning());
    QFile torrc(torch->torrcPath());
    ASSERT_TRUE(torrc.open(QIODevice::ReadOnly));
    EXPECT_TRUE(torrc.readAll().contains("\nDisableNetwork 1\n"));
    EXPECT_TRUE(settings->currentBuiltinTor.get());
    EXPECT_EQ(onlineStarts, 1);
}

TEST_F(StartTorPageTest, AfterTheTimeOutTheUserGoesOnWithoutTor) {
    for (bool disable : {true, false}) {
        SCOPED_TRACE(disable);
        settings->currentBuiltinTor.set(true);
        // A client that never starts, and a count of 5 short ticks.
        StartTorEnvironment env;
        env.torInstance = [] { return std::make_shared<QovaTorDisabled>(); };
        env.countdownTick = 20ms;
        env.startStep = 20ms;
        env.pollInterval = 20ms;
        auto viewModel = std::make_shared<StartTorViewModel>(*settings, appStore, env);
        navigator->push(handleRouteWithPlatformAwareness(
            [viewModel](QWidget* parent) { return new StartTorPage(viewModel, parent); }));
        ASSERT_TRUE(topIs("qv::StartTorPage"));
        EXPECT_EQ(find(QStringLiteral("tor_timeout_text")), nullptr);
        ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("ignore_tor_button")) != nullptr; }));
        EXPECT_NE(find(QStringLiteral("tor_timeout_text")), nullptr);
        EXPECT_NE(find(QStringLiteral("disable_tor_button")), nullptr);
        EXPECT_NE(find(QStringLiteral("tor_progress_indicator")), nullptr);

        click(disable ? QStringLiteral("disable_tor_button") : QStringLiteral("ignore_tor_button"));
        ASSERT_TRUE(waitUntil([&] { return topIsNoRoute(QStringLiteral("/login")); }));
        EXPECT_EQ(settings->currentBuiltinTor.get(), !disable);
        navigator->pop();
    }
    // The start's wait for a Tor that never comes ends at its next step once the page is gone: past the
    // 20 ms sleeps (coarse timers, within 5 %) it had begun.
    ASSERT_TRUE(test::passTimersOf(50));
}

// ---- wallet unlock ----

// The code page and the password page show their texts from the text table and follow a language
// change while open: Qt tells every widget, as after installing a translator.
TEST_F(AuthFlowPagesTest, OpenCodeAndPasswordPagesShowTheirTextsInANewLanguage) {
    const auto englishAfterAChange = [&] {
        QWidget* page = top();
        l10n::TextTable::setCurrent(l10n::pseudoTable());
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(page, &change);
        for (QWidget* child : page->findChildren<QWidget*>())
            QApplication::sendEvent(child, &change);
        const QStringList left = l10n::englishTextsShownIn(*page);
        l10n::TextTable::setCurrent(S::base());
        return left;
    };
    navigator->pushNamed(QStringLiteral("/totp_auth_code_page"), TotpAuthArgumentsModel{});
    ASSERT_TRUE(topIs("qv::TotpAuthCodePage"));
    EXPECT_FALSE(l10n::englishTextsShownIn(*top()).isEmpty());
    EXPECT_EQ(englishAfterAChange(), QStringList());
    // A name that is no text of the table: the name is the user's and stays as entered.
    prefs->setString(PreferencesKey::currentWalletName, QStringLiteral("Rainy day"));
    prefs->setInt(PreferencesKey::currentWalletType, serializeToInt(WalletType::bitcoin));
    navigator->pushNamed(QStringLiteral("/wallet_unlock_loadable"),
                         WalletUnlockArguments{[](bool, AuthPageHandle&) {}});
    ASSERT_TRUE(topIs("qv::WalletUnlockPage"));
    EXPECT_EQ(englishAfterAChange(), QStringList());
}

TEST_F(AuthFlowPagesTest, LoadableUnlockRefusesAWrongPasswordAndOpensTheWalletWithTheRightOne) {
    prefs->setString(PreferencesKey::currentWalletName, QStringLiteral("Savings"));
    prefs->setInt(PreferencesKey::currentWalletType, serializeToInt(WalletType::bitcoin));
    std::vector<bool> outcomes;
    WalletUnlockArguments arguments{[&](bool unlocked, AuthPageHandle& page) {
        outcomes.push_back(unlocked);
        if (unlocked)
            page.replaceWith(QStringLiteral("/dashboard"), {});
    }};
    navigator->pushNamed(QStringLiteral("/wallet_unlock_loadable"), arguments);
    ASSERT_TRUE(topIs("qv::WalletUnlockPage"));
    EXPECT_EQ(onTop<QLabel>(QStringLiteral("wallet_unlock_wallet_name"))->text(), QStringLiteral("Savings"));
    auto* field = onTop<kit::BaseTextFormField>(QStringLiteral("enter_wallet_password"));
    EXPECT_EQ(field->lineEdit()->echoMode(), QLineEdit::Password);

    type(QStringLiteral("enter_wallet_password"), QStringLiteral("wrong horse"));
    click(QStringLiteral("unlock"));
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }));
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_TRUE(barShows(QStringLiteral("Failed authentication. Incorrect password for Savings")));
    EXPECT_EQ(appStore->wallet.get(), nullptr);
    EXPECT_TRUE(topIs("qv::WalletUnlockPage"));

    // Submitting the field unlocks as well.
    type(QStringLiteral("enter_wallet_password"), kRightPassword);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 2; }));
    EXPECT_TRUE(outcomes.back());
    ASSERT_NE(appStore->wallet.get(), nullptr);
    EXPECT_EQ(appStore->wallet.get()->walletInfo()->name, QStringLiteral("Savings"));
    // The caller closed the page through its handle.
    ASSERT_TRUE(waitUntil([&] { return topIsNoRoute(QStringLiteral("/dashboard")); }));
    EXPECT_EQ(navigator->depth(), 2);
}

TEST_F(AuthFlowPagesTest, ThePasswordLoginLetsTheUserInOnlyWithTheRightPassword) {
    prefs->setString(PreferencesKey::currentWalletName, QStringLiteral("Savings"));
    authStore->installed();
    navigator->push(handleRouteWithPlatformAwareness([this](QWidget* parent) {
        WalletUnlockPage* page = makeWalletPasswordLoginPage(registry, parent);
        EXPECT_FALSE(page->closable());
        return page;
    }));
    const QString refused = QStringLiteral("Failed authentication. Incorrect password for Savings");
    type(QStringLiteral("enter_wallet_password"), QStringLiteral("wrong horse"));
    click(QStringLiteral("unlock"));
    ASSERT_TRUE(waitUntil([&] { return barShows(refused); }));
    EXPECT_NE(authStore->state.get(), AuthenticationState::allowed);
    type(QStringLiteral("enter_wallet_password"), kRightPassword);
    click(QStringLiteral("unlock"));
    ASSERT_TRUE(waitUntil([&] { return authStore->state.get() == AuthenticationState::allowed; }));
    EXPECT_NE(appStore->wallet.get(), nullptr);
}

TEST_F(AuthFlowPagesTest, TheCloseImagePopsOnlyWhenThereIsARouteBelow) {
    navigator->pushNamed(QStringLiteral("/wallet_unlock_loadable"), WalletUnlockArguments{});
    ASSERT_NE(onTop(QStringLiteral("wallet_unlock_close_button")), nullptr);
    click(QStringLiteral("wallet_unlock_close_button"));
    ASSERT_TRUE(waitUntil([&] { return topIsNoRoute(QStringLiteral("/dashboard")); }));

    navigator->pushNamedAndRemoveUntil(QStringLiteral("/wallet_unlock_loadable"), WalletUnlockArguments{},
                                       {});
    ASSERT_EQ(navigator->depth(), 1);
    click(QStringLiteral("wallet_unlock_close_button"));
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_TRUE(topIs("qv::WalletUnlockPage"));
}

TEST_F(AuthFlowPagesTest, VerifiableUnlockChecksTheOpenWalletsPassword) {
    std::vector<bool> outcomes;
    navigator->push(handleRouteWithPlatformAwareness([&](QWidget* parent) {
        return makeWalletUnlockVerifiablePage(
            registry,
            WalletUnlockArguments{[&](bool unlocked, AuthPageHandle&) { outcomes.push_back(unlocked); }},
            false, parent);
    }));
    EXPECT_EQ(onTop(QStringLiteral("wallet_unlock_close_button")), nullptr);

    type(QStringLiteral("enter_wallet_password"), kRightPassword);
    click(QStringLiteral("unlock"));
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }));
    EXPECT_TRUE(barShows(QStringLiteral("Failed authentication. Invalid password\nNo wallet is open")));

    runTask(appStore->changeCurrentWallet(walletWithPassword(QStringLiteral("Savings"), kRightPassword)));
    type(QStringLiteral("enter_wallet_password"), QStringLiteral("Correct horse"));
    click(QStringLiteral("unlock"));
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 2; }));
    EXPECT_TRUE(barShows(QStringLiteral("Failed authentication. Invalid password")));
    type(QStringLiteral("enter_wallet_password"), kRightPassword);
    click(QStringLiteral("unlock"));
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 3; }));
    EXPECT_EQ(outcomes, (std::vector<bool>{false, false, true}));

    // Popped, the page goes with its route; a page on no stack cannot be closed through its handle.
    QPointer<QWidget> shown = navigator->currentPage();
    navigator->pop();
    EXPECT_TRUE(shown.isNull());
    std::unique_ptr<WalletUnlockPage> alone(makeWalletUnlockVerifiablePage(registry, {}, false));
    EXPECT_THROW(runTask(alone->close()), ArgumentException);
}

} // namespace
} // namespace qv
