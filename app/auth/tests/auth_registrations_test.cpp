#include "app_core/app_store.h"
#include "auth/auth_registrations.h"
#include "auth/auth_service.h"
#include "auth/security_settings_view_model.h"
#include "auth/setup_2fa_view_model.h"
#include "core/app_database.h"
#include "core/app_directory.h"
#include "settings/theme_store.h"

#include "app_directory_scope.h"
#include "run_task.h"
#include "settings/preferences_key.h"
#include "stub_wallet.h"

#include <securestore/memory_secure_store.h>

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The root navigator as the registry's services find it through the navigator key.
class KeyNavigator final : public QObject, public AuthNavigator {
public:
    QStringList routes;
    bool isMounted() const override { return true; }
    void push(const QString& route, std::any) override { routes << route; }
    void replaceAll(const QString& route) override { routes = QStringList{route}; }
};

// A first set-up over a directory of the test's own: the wipe that the registry's PIN service can run
// reaches nothing else.
class AuthRegistrationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(dir.path()));
        ASSERT_EQ(getAppDir().absolutePath(), QDir(dir.path()).absolutePath());
        openAppDatabase(dir.filePath(QStringLiteral("qova.db")));

        RegistrySetupArgs args;
        args.boxes = RegistryBoxes{store.openBox("Contacts"),        store.openBox("TransactionDescriptions"),
                                   store.openBox("Orders"),          store.openBox("Unspent"),
                                   store.openBox("PayjoinSessions"), store.openBox("AnonpayInvoiceInfo")};
        args.secureStorage = secure;
        args.navigatorKey = &navigator;
        args.modules = {authModule()};
        args.openPreferences = [path = dir.filePath(QStringLiteral("preferences.json"))]()
            -> QCoro::Task<std::shared_ptr<qvprefs::Preferences>> {
            co_return std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::open(path));
        };
        runTask(setup.setup(std::move(args)));
    }
    void TearDown() override {
        store.closeAll();
        closeAppDatabase();
        test::leaveAppDirectory();
    }

    QTemporaryDir dir;
    qvbox::BoxStore store{dir.path().toStdString()};
    std::shared_ptr<SecureStorage> secure = std::shared_ptr<SecureStorage>(new qvsecure::MemorySecureStore);
    KeyNavigator navigator;
    ServiceRegistry registry;
    RegistrySetup setup{registry};
};

TEST_F(AuthRegistrationsTest, ServicesAreRegisteredWithTheirLifetimes) {
    // The theme store was ready before the registrations after it, with its saved theme loaded.
    auto theme = registry.get<ThemeStore>();
    EXPECT_EQ(registry.get<ThemeStore>(), theme);
    EXPECT_TRUE(theme->currentTheme.get() == ThemeList::darkTheme());
    EXPECT_EQ(registry.get<qvprefs::Preferences>()->getInt(QStringLiteral("current_theme")), 1);

    EXPECT_NE(registry.get<AuthService>(), registry.get<AuthService>());
    EXPECT_EQ(registry.get<Setup2FAViewModel>(), registry.get<Setup2FAViewModel>());
    auto security = registry.get<SecuritySettingsViewModel>();
    EXPECT_NE(registry.get<SecuritySettingsViewModel>(), security);
    // This machine has no biometrics: the check answers false without a prompt.
    EXPECT_FALSE(runTask(security->biometricAuthenticated()));
}

TEST_F(AuthRegistrationsTest, DuressPinWipesTheApplicationDirectoryAndReturnsToWelcome) {
    auto preferences = registry.get<qvprefs::Preferences>();
    preferences->setString(QStringLiteral("current_wallet_name"), QStringLiteral("Main"));
    QDir(dir.path()).mkpath(QStringLiteral("wallets/bitcoin/Main"));
    QFile wallet(dir.filePath(QStringLiteral("wallets/bitcoin/Main/Main")));
    ASSERT_TRUE(wallet.open(QIODevice::WriteOnly));
    wallet.write("wallet");
    wallet.close();

    auto auth = registry.get<AuthService>();
    runTask(auth->setPassword(QStringLiteral("1234")));
    runTask(auth->setDuressPin(QStringLiteral("9999")));
    EXPECT_TRUE(runTask(registry.get<AuthService>()->authenticate(QStringLiteral("1234"))));
    EXPECT_TRUE(wallet.exists());

    EXPECT_FALSE(runTask(registry.get<AuthService>()->authenticate(QStringLiteral("9999"))));
    EXPECT_FALSE(wallet.exists());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("wallets"))));
    // The preferences and the database are emptied in place, not deleted.
    EXPECT_TRUE(QFileInfo::exists(preferences->filePath()));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("qova.db"))));
    EXPECT_EQ(preferences->getBool(QStringLiteral("is_new_install")), true);
    EXPECT_FALSE(preferences->containsKey(QStringLiteral("current_wallet_name")));
    EXPECT_FALSE(preferences->containsKey(PreferencesKey::duressWipePending));
    EXPECT_EQ(navigator.routes, QStringList{QStringLiteral("/welcome")});
    EXPECT_EQ(registry.get<AuthenticationStore>()->state.get(), AuthenticationState::uninitialized);
}

class ClosingWallet final : public StubWallet {
public:
    ClosingWallet()
        : StubWallet(walletInfoFor(QStringLiteral("Main"), WalletType::bitcoin), nullptr, WalletType::bitcoin,
                     std::nullopt) {}
    int closes = 0;
    bool failClose = false;
    QCoro::Task<void> close(bool) override {
        ++closes;
        if (failClose)
            throw std::runtime_error("close failed");
        co_return;
    }
};

// The open wallet goes before its files, so that it cannot write them back; a wallet that will not close
// stays current and the wipe is finished at the next start.
TEST_F(AuthRegistrationsTest, DuressWipeClosesTheCurrentWallet) {
    for (const bool failClose : {false, true}) {
        SCOPED_TRACE(failClose);
        auto appStore = registry.get<AppStore>();
        auto wallet = std::make_shared<ClosingWallet>();
        wallet->failClose = failClose;
        reactive::runInAction([&] { appStore->wallet.set(wallet); });

        auto auth = registry.get<AuthService>();
        runTask(auth->setPassword(QStringLiteral("1234")));
        runTask(auth->setDuressPin(QStringLiteral("9999")));
        EXPECT_FALSE(runTask(auth->authenticate(QStringLiteral("9999"))));
        EXPECT_EQ(wallet->closes, 1);
        EXPECT_EQ(appStore->wallet.get() == nullptr, !failClose);
        EXPECT_EQ(registry.get<qvprefs::Preferences>()->getBool(PreferencesKey::duressWipePending),
                  failClose ? std::optional<bool>(true) : std::nullopt);
        reactive::runInAction([&] { appStore->wallet.set(nullptr); });
    }
}

// An application directory that is only the working directory is never wiped.
TEST_F(AuthRegistrationsTest, DuressWipeNeverFollowsTheWorkingDirectory) {
    QTemporaryDir cwd;
    ASSERT_TRUE(cwd.isValid());
    QFile marker(QDir(cwd.path()).filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    qputenv("QOVA_WALLET_DIR", ".");
    setRootDirFromEnv();

    auto auth = registry.get<AuthService>();
    runTask(auth->setPassword(QStringLiteral("1234")));
    runTask(auth->setDuressPin(QStringLiteral("9999")));
    EXPECT_FALSE(runTask(auth->authenticate(QStringLiteral("9999"))));
    QDir::setCurrent(previous);
    EXPECT_TRUE(marker.exists());
    // Left unfinished, so that a start with a known directory completes it.
    EXPECT_EQ(registry.get<qvprefs::Preferences>()->getBool(PreferencesKey::duressWipePending), true);
}

} // namespace
} // namespace qv::test
