#include "auth_test_support.h"
#include "settings_test_support.h"

#include "auth/auth_ban.h"
#include "auth/auth_service.h"
#include "auth/root_gate.h"
#include "core/app_database.h"
#include "core/wallet_info.h"
#include "secrets/encrypt.h"
#include "settings/preferences_key.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace qv {
namespace {

using test::runTask;

constexpr qint64 kMinute = 60000;
constexpr qint64 kStart = 1'800'000'000'000; // a fixed wall-clock time

// A route stack whose top page can report an outcome, as the PIN and TOTP pages do.
class FakeNavigator final : public AuthNavigator {
public:
    struct Page {
        QString route;
        std::any arguments;
    };

    bool mounted = true;
    std::vector<Page> stack{Page{QStringLiteral("/dashboard"), {}}};

    bool isMounted() const override { return mounted; }
    void push(const QString& route, std::any arguments) override {
        stack.push_back({route, std::move(arguments)});
    }
    void replaceAll(const QString& route) override { stack = {Page{route, {}}}; }

    QStringList routes() const {
        QStringList out;
        for (const Page& p : stack)
            out << p.route;
        return out;
    }

    // The top page reports whether its check was passed.
    void report(bool accepted) {
        Handle handle(*this, stack.size() - 1);
        std::any& args = stack.back().arguments;
        if (auto* completion = std::any_cast<AuthPageCompletion>(&args)) {
            AuthPageCompletion copy = *completion;
            copy(accepted, handle);
        } else if (auto* totp = std::any_cast<TotpAuthArgumentsModel>(&args)) {
            EXPECT_FALSE(totp->isForSetup);
            AuthPageCompletion copy = totp->onTotpAuthenticationFinished;
            copy(accepted, handle);
        } else {
            ADD_FAILURE() << "the top page is no authentication page: " << stack.back().route.toStdString();
        }
    }

private:
    class Handle final : public AuthPageHandle {
    public:
        Handle(FakeNavigator& nav, std::size_t index) : m_nav(nav), m_index(index) {}
        void replaceWith(const QString& route, std::any arguments) override {
            m_nav.stack[m_index] = Page{route, std::move(arguments)};
        }
        QCoro::Task<> pop() override {
            m_nav.stack.erase(m_nav.stack.begin() + static_cast<std::ptrdiff_t>(m_index));
            co_return;
        }

    private:
        FakeNavigator& m_nav;
        std::size_t m_index;
    };
};

class AuthServiceTest : public ::testing::Test {
protected:
    AuthServiceTest()
        : harness(files.filePath(QStringLiteral("preferences.json"))), settings(harness.load()),
          flaky(*harness.secure), reset(flaky, authStore, *settings) {
        EXPECT_TRUE(files.isValid());
    }

    std::unique_ptr<AuthService> makeService() {
        AuthServiceEnvironment env;
        env.wipe.appDir = files.path();
        env.wipe.preferencesFile = files.filePath(QStringLiteral("preferences.json"));
        env.wipe.databaseFile = files.filePath(QStringLiteral("qova.db"));
        env.wipe.database = &appDatabase();
        env.wipe.closeCurrentWallet = closeWallet;
        env.navigator = &navigator;
        env.nowMs = [this] { return nowMs; };
        return std::make_unique<AuthService>(flaky, *harness.prefs, *settings, authStore, reset,
                                             std::move(env));
    }

    void writeFile(const QString& relative) {
        const QString path = files.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(files.filePath(relative)); }
    const QMap<QString, QString>& entries() const { return harness.secureBackend->entries(); }
    void setPins(const QString& pin, const QString& duress = {}) {
        runTask(service->setPassword(pin));
        if (!duress.isEmpty())
            runTask(service->setDuressPin(duress));
    }

    QTemporaryDir files;
    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> settings;
    AuthenticationStore authStore;
    test::FlakySecureStorage flaky;
    ResetService reset;
    FakeNavigator navigator;
    qint64 nowMs = kStart;
    int walletCloses = 0;
    std::function<QCoro::Task<>()> closeWallet = [this]() -> QCoro::Task<> {
        ++walletCloses;
        co_return;
    };
    std::unique_ptr<AuthService> service = makeService();
};

TEST_F(AuthServiceTest, PinIsStoredAsASlowHashAndChecked) {
    setPins(QStringLiteral("1234"));
    const QString stored = entries().value(QStringLiteral("PIN_CODE_PASSWORD"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$scrypt$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("1234")));
    EXPECT_TRUE(runTask(service->authenticate(QStringLiteral("1234"))));
    for (const char* wrong : {"1235", "", "12345", "123"})
        EXPECT_FALSE(runTask(service->authenticate(QString::fromLatin1(wrong)))) << wrong;
}

// Preferences can be damaged or deleted by anyone with the disk, so nothing but a user let in with the
// current PIN replaces it: otherwise a new PIN would open the existing wallets' phrases.
TEST_F(AuthServiceTest, AStoredPinIsReplacedOnlyByAUserLetInWithIt) {
    setPins(QStringLiteral("1234"));
    const QString first = entries().value(QStringLiteral("PIN_CODE_PASSWORD"));

    // Unknown wallets (no database to ask) and recorded wallets both keep the PIN.
    closeAppDatabase();
    EXPECT_THROW(runTask(service->setPassword(QStringLiteral("9999"))), QovaException);
    openAppDatabase(files.filePath(QStringLiteral("qova.db")));
    auto wallet = std::make_shared<WalletInfo>();
    wallet->name = QStringLiteral("Main");
    wallet->type = WalletType::bitcoin;
    wallet->id = QStringLiteral("bitcoin_Main");
    wallet->save();
    for (AuthenticationState state : {AuthenticationState::uninitialized, AuthenticationState::installed}) {
        authStore.state.set(state);
        EXPECT_THROW(runTask(service->setPassword(QStringLiteral("9999"))), QovaException);
    }
    EXPECT_EQ(entries().value(QStringLiteral("PIN_CODE_PASSWORD")), first);
    EXPECT_TRUE(runTask(service->authenticate(QStringLiteral("1234"))));

    authStore.allowed();
    runTask(service->setPassword(QStringLiteral("5678")));
    EXPECT_TRUE(runTask(service->authenticate(QStringLiteral("5678"))));

    // Beside no wallet record the PIN guards nothing: a first run cut short after it sets a new one.
    authStore.state.set(AuthenticationState::uninitialized);
    appDatabase().execute(QStringLiteral("DELETE FROM WalletInfo"));
    runTask(service->setPassword(QStringLiteral("4321")));
    EXPECT_TRUE(runTask(service->authenticate(QStringLiteral("4321"))));
    closeAppDatabase();
}

TEST_F(AuthServiceTest, NoStoredPinIsUnreadable) {
    try {
        runTask(service->authenticate(QStringLiteral("1234")));
        ADD_FAILURE() << "no exception";
    } catch (const PinCodeUnreadableException& e) {
        EXPECT_FALSE(e.keychainOSStatus);
        EXPECT_EQ(e.message(), QStringLiteral("PinCodeUnreadableException: secure storage returned no PIN"));
    }
    EXPECT_THROW(runTask(service->attemptPin(QStringLiteral("1234"))), PinCodeUnreadableException);
    EXPECT_EQ(PinCodeUnreadableException(-25300).message(),
              QStringLiteral(
                  "PinCodeUnreadableException: secure storage returned no PIN (Keychain OSStatus: -25300)"));

    // Where the platform tells the key store's status of the PIN entry, the error carries it.
    service.reset();
    AuthServiceEnvironment env;
    env.keychainStatus = [](const QString& key) -> std::optional<int> {
        return key == QStringLiteral("PIN_CODE_PASSWORD") ? std::optional<int>(kKeychainItemNotFound)
                                                          : std::nullopt;
    };
    service =
        std::make_unique<AuthService>(flaky, *harness.prefs, *settings, authStore, reset, std::move(env));
    try {
        runTask(service->authenticate(QStringLiteral("1234")));
        ADD_FAILURE() << "no exception";
    } catch (const PinCodeUnreadableException& e) {
        EXPECT_EQ(e.keychainOSStatus, std::optional<int>(kKeychainItemNotFound));
        EXPECT_EQ(
            e.message(),
            QStringLiteral(
                "PinCodeUnreadableException: secure storage returned no PIN (Keychain OSStatus: -25300)"));
    }
}

TEST_F(AuthServiceTest, LockoutGrowsWithEachFailureAndTheRightPinClearsTheCount) {
    setPins(QStringLiteral("1234"));
    using O = PinAttempt::Outcome;
    struct Step {
        qint64 atMs;
        const char* pin;
        O outcome;
        qint64 banMinutes;
    };
    const Step steps[] = {
        {0, "0000", O::wrongPin, 0},
        {1000, "0000", O::wrongPin, 0},
        {2000, "0000", O::banned, 3},                       // the third failure bans for 3 minutes
        {12000, "1234", O::banned, 3},                      // 10 s later: no check, 2 min 50 s left reads 3
        {2000 + 3 * kMinute - 30000, "1234", O::banned, 1}, // under a minute left reads 1, never 0
        {2000 + 3 * kMinute + 1, "0000", O::banned, 6},     // after the ban, the fourth failure: 6
        {2000 + 9 * kMinute + 2, "0000", O::banned, 9},     // then 9
        {2000 + 18 * kMinute + 3, "1234", O::accepted, 0},
        {2000 + 18 * kMinute + 4, "0000", O::wrongPin, 0}, // the count starts again
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.atMs);
        nowMs = kStart + s.atMs;
        const PinAttempt a = runTask(service->attemptPin(QString::fromLatin1(s.pin)));
        EXPECT_EQ(a.outcome, s.outcome);
        EXPECT_EQ(a.banMinutes(), s.banMinutes);
    }
}

TEST_F(AuthServiceTest, LockoutSurvivesARestart) {
    setPins(QStringLiteral("1234"));
    for (int i = 0; i < 3; ++i)
        runTask(service->attemptPin(QStringLiteral("9999")));

    // A new process: the preferences file is read again and a new service is made.
    service.reset();
    harness.reopenPreferences();
    service = makeService();
    nowMs = kStart + kMinute;
    PinAttempt a = runTask(service->attemptPin(QStringLiteral("1234")));
    EXPECT_EQ(a.outcome, PinAttempt::Outcome::banned);
    EXPECT_EQ(a.banMinutes(), 2);

    // After the ban the count goes on where it was: the next wrong PIN is the fourth.
    nowMs = kStart + 3 * kMinute + 1;
    a = runTask(service->attemptPin(QStringLiteral("9999")));
    EXPECT_EQ(a.outcome, PinAttempt::Outcome::banned);
    EXPECT_EQ(a.banMinutes(), 6);
}

TEST_F(AuthServiceTest, ABanEndingFarInTheFutureRunsItsLengthFromNow) {
    setPins(QStringLiteral("1234"));
    for (int i = 0; i < 3; ++i)
        runTask(service->attemptPin(QStringLiteral("9999")));
    // The clock is turned back a year: the ban neither vanishes nor lasts a year.
    nowMs = kStart - 365LL * 24 * 60 * kMinute;
    PinAttempt a = runTask(service->attemptPin(QStringLiteral("1234")));
    EXPECT_EQ(a.outcome, PinAttempt::Outcome::banned);
    EXPECT_EQ(a.banMs, 3 * kMinute);
    nowMs += 3 * kMinute + 1;
    a = runTask(service->attemptPin(QStringLiteral("1234")));
    EXPECT_EQ(a.outcome, PinAttempt::Outcome::accepted);
}

TEST_F(AuthServiceTest, ABanSetByAnotherCheckBlocksThePin) {
    setPins(QStringLiteral("1234"));
    startBan(*harness.prefs, kStart, 5 * kMinute); // as the TOTP check sets it
    const PinAttempt a = runTask(service->attemptPin(QStringLiteral("1234")));
    EXPECT_EQ(a.outcome, PinAttempt::Outcome::banned);
    EXPECT_EQ(a.banMinutes(), 5);
}

TEST_F(AuthServiceTest, RealPinWithADuressPinStoredWipesNothing) {
    setPins(QStringLiteral("1234"), QStringLiteral("5678"));
    writeFile(QStringLiteral("wallets/bitcoin/Main/Main"));
    EXPECT_TRUE(runTask(service->authenticate(QStringLiteral("1234"))));
    EXPECT_TRUE(exists(QStringLiteral("wallets/bitcoin/Main/Main")));
    EXPECT_TRUE(entries().contains(QStringLiteral("PIN_CODE_PASSWORD")));
    EXPECT_EQ(walletCloses, 0);
}

TEST_F(AuthServiceTest, DuressPinWipesTheInstallation) {
    setPins(QStringLiteral("1234"), QStringLiteral("5678"));
    runTask(harness.secure->write(QStringLiteral("MONERO_WALLET_PASSWORD_MAIN"), QStringLiteral("enc")));
    runTask(harness.secure->write(QStringLiteral("transactionDescriptionsBoxKey"), QStringLiteral("1,2")));
    harness.prefs->setString(QStringLiteral("current_wallet_name"), QStringLiteral("Main"));
    harness.prefs->setBool(QStringLiteral("is_new_install"), false);
    settings->useTOTP2FA.set(true);
    for (const char* f : {"wallets/bitcoin/Main/Main", "wallets/bitcoin/Main/Main.keys", "boxes/trades.box",
                          "backup_tmp/part", "monero_dump.bin", "error.txt", "qova.db", "qova.db-journal"})
        writeFile(QString::fromLatin1(f));
    appDatabase().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS Extra (v TEXT)"));
    appDatabase().execute(QStringLiteral("INSERT INTO Extra (v) VALUES ('x')"));
    const auto nodesBefore = appDatabase().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM Node"));
    authStore.allowed();
    navigator.push(QStringLiteral("/login"), {});

    EXPECT_FALSE(runTask(service->authenticate(QStringLiteral("5678"))));

    EXPECT_EQ(walletCloses, 1);
    EXPECT_EQ(navigator.routes(), QStringList{QStringLiteral("/welcome")});
    EXPECT_EQ(authStore.state.get(), AuthenticationState::uninitialized);
    EXPECT_EQ(harness.prefs->getBool(QStringLiteral("is_new_install")), true);
    EXPECT_FALSE(harness.prefs->containsKey(QStringLiteral("current_wallet_name")));
    EXPECT_FALSE(harness.prefs->containsKey(PreferencesKey::duressWipePending));
    EXPECT_FALSE(settings->useTOTP2FA.get());
    for (const QString& key :
         {QStringLiteral("PIN_CODE_PASSWORD"), QStringLiteral("DURESS_PIN_CODE_PASSWORD"),
          QStringLiteral("MONERO_WALLET_PASSWORD_MAIN"), QStringLiteral("transactionDescriptionsBoxKey")})
        EXPECT_FALSE(entries().contains(key)) << key.toStdString();
    for (const char* f : {"wallets", "boxes", "backup_tmp", "monero_dump.bin", "error.txt"})
        EXPECT_FALSE(exists(QString::fromLatin1(f))) << f;
    // The stores that are emptied in place stay.
    for (const char* f : {"preferences.json", "qova.db", "qova.db-journal"})
        EXPECT_TRUE(exists(QString::fromLatin1(f))) << f;
    for (const char* table : {"WalletInfo", "WalletInfoAddress", "WalletInfoAddressInfo",
                              "WalletInfoAddressMap", "WalletInfoDerivationInfo", "Extra", "Trade"}) {
        const auto rows = appDatabase().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(table));
        EXPECT_EQ(rows.first().value(QStringLiteral("n")).toInt(), 0) << table;
    }
    EXPECT_EQ(appDatabase().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM Node")), nodesBefore);
}

TEST_F(AuthServiceTest, DuressEntryOnThePinPageLeavesNoLockoutBehind) {
    setPins(QStringLiteral("1234"), QStringLiteral("5678"));
    runTask(service->attemptPin(QStringLiteral("0000")));
    const PinAttempt a = runTask(service->attemptPin(QStringLiteral("5678")));
    EXPECT_EQ(a.outcome, PinAttempt::Outcome::wrongPin);
    EXPECT_EQ(navigator.routes(), QStringList{QStringLiteral("/welcome")});
    EXPECT_FALSE(harness.prefs->containsKey(PreferencesKey::pinFailedAttempts));
    EXPECT_FALSE(entries().contains(QStringLiteral("PIN_CODE_PASSWORD")));
}

TEST_F(AuthServiceTest, FailedWipeStepsDoNotStopTheOthersAndTheWipeFinishesAtTheNextStart) {
    setPins(QStringLiteral("1234"), QStringLiteral("5678"));
    writeFile(QStringLiteral("wallets/bitcoin/Main/Main"));
    harness.prefs->setString(QStringLiteral("current_wallet_name"), QStringLiteral("Main"));
    closeWallet = []() -> QCoro::Task<> {
        throw std::runtime_error("wallet busy");
        co_return;
    };
    flaky.failDeleteAll = true;
    service = makeService();
    authStore.allowed();

    EXPECT_FALSE(runTask(service->authenticate(QStringLiteral("5678"))));
    // The later steps ran; the state change always happens.
    EXPECT_FALSE(exists(QStringLiteral("wallets")));
    EXPECT_EQ(authStore.state.get(), AuthenticationState::uninitialized);
    EXPECT_FALSE(harness.prefs->containsKey(QStringLiteral("current_wallet_name")));
    EXPECT_TRUE(entries().contains(QStringLiteral("DURESS_PIN_CODE_PASSWORD")));
    EXPECT_EQ(harness.prefs->getBool(PreferencesKey::duressWipePending), true);

    // The next start finishes it.
    flaky.failDeleteAll = false;
    service.reset();
    harness.reopenPreferences();
    service = makeService();
    EXPECT_TRUE(runTask(service->finishInterruptedWipe()));
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_FALSE(harness.prefs->containsKey(PreferencesKey::duressWipePending));
    EXPECT_FALSE(runTask(service->finishInterruptedWipe()));
}

TEST_F(AuthServiceTest, AWipeKilledPartWayIsFinishedAtTheNextStart) {
    setPins(QStringLiteral("1234"), QStringLiteral("5678"));
    writeFile(QStringLiteral("wallets/bitcoin/Main/Main"));
    // The process dies while the wallet is being closed: only the mark is written by then.
    bool killed = false;
    closeWallet = [&killed]() -> QCoro::Task<> {
        killed = true;
        throw std::runtime_error("killed");
    };
    harness.prefs->setBool(PreferencesKey::duressWipePending, true); // what the wipe writes first
    ASSERT_TRUE(exists(QStringLiteral("wallets/bitcoin/Main/Main")));

    service.reset();
    harness.reopenPreferences();
    service = makeService();
    EXPECT_TRUE(runTask(service->finishInterruptedWipe()));
    EXPECT_FALSE(killed); // nothing is opened or closed at start
    EXPECT_FALSE(exists(QStringLiteral("wallets")));
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(harness.prefs->getBool(QStringLiteral("is_new_install")), true);
}

TEST_F(AuthServiceTest, AWipeWithoutAnAbsoluteTargetLeavesTheWorkingDirectoryAlone) {
    // The wipe must never follow the process's working directory.
    QTemporaryDir cwd;
    ASSERT_TRUE(cwd.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    QFile marker(QDir(cwd.path()).filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    for (const QString& target : {QString(), QStringLiteral("."), QStringLiteral("relative/dir")}) {
        setPins(QStringLiteral("1234"), QStringLiteral("5678"));
        service.reset();
        AuthServiceEnvironment env;
        env.wipe.appDir = target;
        env.navigator = &navigator;
        service =
            std::make_unique<AuthService>(flaky, *harness.prefs, *settings, authStore, reset, std::move(env));
        EXPECT_FALSE(runTask(service->authenticate(QStringLiteral("5678"))));
        EXPECT_TRUE(marker.exists()) << target.toStdString();
        // A refused target leaves the wipe unfinished, to be tried again; an empty one wipes no file.
        EXPECT_EQ(harness.prefs->containsKey(PreferencesKey::duressWipePending), !target.isEmpty())
            << target.toStdString();
        harness.prefs->remove(PreferencesKey::duressWipePending);
    }
    QDir::setCurrent(previous);
}

TEST_F(AuthServiceTest, UndecodableDuressPinCountsAsNone) {
    setPins(QStringLiteral("1234"));
    runTask(harness.secure->write(QStringLiteral("DURESS_PIN_CODE_PASSWORD"), QStringLiteral("not a hash")));
    EXPECT_FALSE(runTask(service->authenticate(QStringLiteral("5678"))));
    EXPECT_TRUE(runTask(service->authenticate(QStringLiteral("1234"))));
    EXPECT_TRUE(entries().contains(QStringLiteral("PIN_CODE_PASSWORD")));
}

TEST_F(AuthServiceTest, ClearDuressPinRemovesOnlyTheDuressEntry) {
    setPins(QStringLiteral("1234"), QStringLiteral("5678"));
    runTask(service->clearDuressPin());
    EXPECT_FALSE(entries().contains(QStringLiteral("DURESS_PIN_CODE_PASSWORD")));
    EXPECT_FALSE(runTask(service->authenticate(QStringLiteral("5678"))));
    EXPECT_TRUE(entries().contains(QStringLiteral("PIN_CODE_PASSWORD")));
}

TEST_F(AuthServiceTest, RequireAuthFollowsTheTimeOut) {
    struct Case {
        const char* name;
        std::optional<QString> stored; // none: absent
        qint64 sinceMs;                // ignored when stored is given
        PinCodeRequiredDuration timeout;
        bool required;
    };
    const Case cases[] = {
        {"9:59 of 10 minutes", std::nullopt, 10 * kMinute - 1000, PinCodeRequiredDuration::tenMinutes, false},
        {"exactly 10 minutes", std::nullopt, 10 * kMinute, PinCodeRequiredDuration::tenMinutes, true},
        {"always, at once", std::nullopt, 0, PinCodeRequiredDuration::always, true},
        {"59 minutes of an hour", std::nullopt, 59 * kMinute, PinCodeRequiredDuration::oneHour, false},
        {"a time in the future", std::nullopt, -5 * kMinute, PinCodeRequiredDuration::oneHour, true},
        {"absent", QString(), 0, PinCodeRequiredDuration::oneHour, true},
        {"unparsable", QStringLiteral("soon"), 0, PinCodeRequiredDuration::oneHour, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->pinTimeOutDuration.set(c.timeout);
        if (!c.stored) {
            nowMs = kStart;
            service->saveLastAuthTime();
            nowMs = kStart + c.sinceMs;
        } else if (c.stored->isEmpty()) {
            runTask(harness.secure->remove(QStringLiteral("last_auth_time_milliseconds")));
        } else {
            runTask(harness.secure->write(QStringLiteral("last_auth_time_milliseconds"), *c.stored));
        }
        EXPECT_EQ(runTask(service->requireAuth()), c.required);
    }
    EXPECT_EQ(entries().value(QStringLiteral("last_auth_time_milliseconds")), QStringLiteral("soon"));
    harness.secureBackend->setUnavailable(true);
    EXPECT_TRUE(runTask(service->requireAuth()));
    harness.secureBackend->setUnavailable(false);
}

class AuthenticateActionTest : public AuthServiceTest {
protected:
    void withinTimeOut() {
        settings->pinTimeOutDuration.set(PinCodeRequiredDuration::tenMinutes);
        service->saveLastAuthTime();
    }
    std::vector<bool> results;
    std::function<void(bool)> record = [this](bool ok) { results.push_back(ok); };
};

TEST_F(AuthenticateActionTest, UnprotectedRouteWithinTheTimeOutNavigatesAtOnce) {
    withinTimeOut();
    runTask(service->authenticateAction(navigator, false, QStringLiteral("/wallet_list"), 7));
    EXPECT_EQ(navigator.routes(),
              (QStringList{QStringLiteral("/dashboard"), QStringLiteral("/wallet_list")}));
    EXPECT_EQ(std::any_cast<int>(navigator.stack.back().arguments), 7);

    runTask(service->authenticateAction(navigator, false, std::nullopt, {}, record));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(navigator.stack.size(), 2u);
}

TEST_F(AuthenticateActionTest, ProtectedRouteAsksForThePinEvenRightAfterAnUnlock) {
    withinTimeOut();
    runTask(service->authenticateAction(navigator, false, QStringLiteral("/seed")));
    EXPECT_EQ(navigator.routes(), (QStringList{QStringLiteral("/dashboard"), QStringLiteral("/auth")}));
    navigator.report(false); // a wrong PIN keeps the page
    EXPECT_EQ(navigator.routes().last(), QStringLiteral("/auth"));
    navigator.report(true);
    EXPECT_EQ(navigator.routes(), (QStringList{QStringLiteral("/dashboard"), QStringLiteral("/seed")}));
}

TEST_F(AuthenticateActionTest, TimedOutActionRunsOnlyAfterThePinPageIsGone) {
    runTask(service->authenticateAction(navigator, false, QStringLiteral("/security_and_backup_duress_pin"),
                                        {}, record));
    navigator.report(false);
    EXPECT_EQ(results, std::vector<bool>{false});
    navigator.report(true);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    // The callback navigates itself; the PIN page is popped, not replaced.
    EXPECT_EQ(navigator.routes(), QStringList{QStringLiteral("/dashboard")});
}

TEST_F(AuthenticateActionTest, TwoFactorConditionAddsTheCodePageOnlyWhenTwoFactorIsOn) {
    struct Case {
        const char* name;
        bool condition;
        bool useTotp;
        bool expectCodePage;
    };
    const Case cases[] = {
        {"condition and two-factor on", true, true, true},
        {"condition with two-factor off", true, false, false},
        {"no condition, two-factor on", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        withinTimeOut(); // the condition always asks for the PIN; without it /backup does
        settings->useTOTP2FA.set(c.useTotp);
        navigator.stack = {FakeNavigator::Page{QStringLiteral("/dashboard"), {}}};
        runTask(service->authenticateAction(navigator, c.condition, QStringLiteral("/backup"), 3));
        ASSERT_EQ(navigator.routes().last(), QStringLiteral("/auth"));
        navigator.report(true);
        if (c.expectCodePage) {
            ASSERT_EQ(navigator.routes().last(), QStringLiteral("/totp_auth_code_page"));
            navigator.report(false);
            EXPECT_EQ(navigator.routes().last(), QStringLiteral("/totp_auth_code_page"));
            navigator.report(true);
        }
        EXPECT_EQ(navigator.routes(), (QStringList{QStringLiteral("/dashboard"), QStringLiteral("/backup")}));
        EXPECT_EQ(std::any_cast<int>(navigator.stack.back().arguments), 3);
    }
}

TEST_F(AuthenticateActionTest, TwoFactorActionReportsEachOutcome) {
    settings->useTOTP2FA.set(true);
    runTask(service->authenticateAction(navigator, true, std::nullopt, {}, record));
    navigator.report(true);
    navigator.report(false); // a wrong code
    navigator.report(true);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_EQ(navigator.routes(), QStringList{QStringLiteral("/dashboard")});
}

TEST_F(AuthenticateActionTest, NothingHappensOnceTheCallerIsGone) {
    navigator.mounted = false;
    runTask(service->authenticateAction(navigator, true, QStringLiteral("/seed")));
    EXPECT_EQ(navigator.routes(), QStringList{QStringLiteral("/dashboard")});
}

class RootGateTest : public AuthServiceTest {
protected:
    RootGateTest() {
        settings->pinTimeOutDuration.set(PinCodeRequiredDuration::tenMinutes);
        service->saveLastAuthTime();
        authStore.allowed();
    }
    std::unique_ptr<RootGate> makeGate() {
        RootGateHooks hooks;
        hooks.isQrScannerPresented = [this] { return scannerShown; };
        hooks.stopUnattendedWork = [this] { ++stops; };
        hooks.resumeWork = [this] { ++resumes; };
        hooks.unlocked = [this] { ++unlocks; };
        return std::make_unique<RootGate>(authStore, *settings, *service, &navigator, std::move(hooks));
    }
    bool scannerShown = false;
    int stops = 0;
    int resumes = 0;
    int unlocks = 0;
};

TEST_F(RootGateTest, AsksAtStartAndAfterTheTimeOutButNotBefore) {
    auto gate = makeGate();
    runTask(gate->start());
    EXPECT_FALSE(gate->authRequired()); // unlocked a moment ago

    // Within the time-out: nothing is shown and the application is active again once the check answers.
    gate->paused();
    EXPECT_TRUE(gate->inactive.get());
    nowMs = kStart + 10 * kMinute - 1000;
    runTask(gate->resumed());
    EXPECT_FALSE(gate->inactive.get());
    EXPECT_EQ(navigator.routes(), QStringList{QStringLiteral("/dashboard")});
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(resumes, 1);

    // After it: exactly one PIN page, even when resumed again before it is answered.
    gate->paused();
    nowMs = kStart + 10 * kMinute;
    runTask(gate->resumed());
    runTask(gate->resumed());
    EXPECT_EQ(navigator.routes(),
              (QStringList{QStringLiteral("/dashboard"), QStringLiteral("/auth_not_closable")}));
    EXPECT_TRUE(gate->inactive.get());
    EXPECT_TRUE(gate->pagePending());

    navigator.report(false); // a wrong PIN keeps the page
    EXPECT_EQ(navigator.routes().last(), QStringLiteral("/auth_not_closable"));
    EXPECT_EQ(unlocks, 0);
    navigator.report(true);
    EXPECT_EQ(navigator.routes(), QStringList{QStringLiteral("/dashboard")});
    EXPECT_EQ(unlocks, 1);
    EXPECT_FALSE(gate->inactive.get());
    EXPECT_FALSE(gate->pagePending());
}

// At start the gate only learns the answer: the first route (the login page) asks for the PIN itself.
TEST_F(RootGateTest, AStartAfterTheTimeOutLearnsThePinIsDueWithoutAPageOfItsOwn) {
    nowMs = kStart + 10 * kMinute;
    auto gate = makeGate();
    runTask(gate->start());
    EXPECT_TRUE(gate->authRequired());
    EXPECT_FALSE(gate->inactive.get());
    EXPECT_EQ(navigator.routes(), QStringList{QStringLiteral("/dashboard")});
}

TEST_F(RootGateTest, PauseBeforeTheUserIsLetInLocksNothing) {
    for (AuthenticationState state : {AuthenticationState::installed, AuthenticationState::uninitialized}) {
        SCOPED_TRACE(static_cast<int>(state));
        authStore.state.set(state);
        auto gate = makeGate();
        gate->paused();
        EXPECT_FALSE(gate->inactive.get());
        nowMs = kStart + 60 * kMinute;
        runTask(gate->resumed());
        EXPECT_EQ(navigator.routes(), QStringList{QStringLiteral("/dashboard")});
    }
}

TEST_F(RootGateTest, PauseWhileTheScannerIsShownChangesNothing) {
    auto gate = makeGate();
    scannerShown = true;
    gate->paused();
    EXPECT_FALSE(gate->inactive.get());
    EXPECT_EQ(stops, 0);
}

TEST_F(RootGateTest, CodeGuardingWalletAccessFollowsThePin) {
    settings->useTOTP2FA.set(true);
    settings->shouldRequireTOTP2FAForAccessingWallet.set(true);
    auto gate = makeGate();
    gate->paused();
    nowMs = kStart + 11 * kMinute;
    runTask(gate->resumed());
    navigator.report(true);
    EXPECT_EQ(navigator.routes(),
              (QStringList{QStringLiteral("/dashboard"), QStringLiteral("/totp_auth_code_page")}));
    // The gate is reset although the code page is still open.
    EXPECT_FALSE(gate->inactive.get());
    EXPECT_FALSE(gate->pagePending());
    navigator.report(false);
    EXPECT_EQ(navigator.routes().last(), QStringLiteral("/totp_auth_code_page"));
    navigator.report(true);
    EXPECT_EQ(navigator.routes(), QStringList{QStringLiteral("/dashboard")});
}

TEST(KeychainSecretsMissing, AnswersTrueOnlyWhenThePinAndEveryWalletPasswordAreGone) {
    using Statuses = QMap<QString, int>;
    struct Case {
        const char* name;
        Statuses statuses; // keys not listed report 0 (present)
        QSet<QString> wallets;
        bool expected;
    };
    const int gone = kKeychainItemNotFound;
    const Case cases[] = {
        {"everything gone",
         Statuses{{"PIN_CODE_PASSWORD", gone},
                  {"MONERO_WALLET_PASSWORD_MAIN", gone},
                  {"MONERO_WALLET_PASSWORD_SAVINGS", gone}},
         {"Main", "Savings"},
         true},
        {"the PIN is there", Statuses{{"MONERO_WALLET_PASSWORD_MAIN", gone}}, {"Main"}, false},
        {"no wallet known", Statuses{{"PIN_CODE_PASSWORD", gone}}, {}, false},
        {"one password left",
         Statuses{{"PIN_CODE_PASSWORD", gone}, {"MONERO_WALLET_PASSWORD_MAIN", gone}},
         {"Main", "Savings"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Statuses statuses = c.statuses;
        const QSet<QString> wallets = c.wallets;
        auto status = [statuses](const QString& key) -> std::optional<int> { return statuses.value(key, 0); };
        auto names = [wallets]() -> QCoro::Task<QSet<QString>> { co_return wallets; };
        EXPECT_EQ(runTask(keychainSecretsMissing(status, names)), c.expected);
    }
    // A platform that tells no status never reports a loss.
    auto names = []() -> QCoro::Task<QSet<QString>> { co_return QSet<QString>{QStringLiteral("Main")}; };
    EXPECT_FALSE(runTask(keychainSecretsMissing({}, names)));
}

TEST_F(AuthServiceTest, KeychainLossWipesOnlyWhenTheStoreCameBackEmpty) {
    writeFile(QStringLiteral("wallets/bitcoin/Main/Main"));
    harness.prefs->setString(QStringLiteral("current_wallet_name"), QStringLiteral("Main"));
    runTask(service->resetAfterKeychainLoss()); // this platform reports no status
    EXPECT_TRUE(exists(QStringLiteral("wallets/bitcoin/Main/Main")));

    service.reset();
    AuthServiceEnvironment env;
    env.wipe.appDir = files.path();
    env.navigator = &navigator;
    env.keychainStatus = [](const QString&) -> std::optional<int> { return kKeychainItemNotFound; };
    service =
        std::make_unique<AuthService>(flaky, *harness.prefs, *settings, authStore, reset, std::move(env));
    EXPECT_TRUE(runTask(service->isKeychainNotRestored()));
    runTask(service->resetAfterKeychainLoss());
    EXPECT_FALSE(exists(QStringLiteral("wallets")));
    EXPECT_EQ(navigator.routes(), QStringList{QStringLiteral("/welcome")});
}

TEST(AuthBan, PinBanLengths) {
    const std::pair<qint64, std::optional<qint64>> cases[] = {
        {1, std::nullopt}, {2, std::nullopt}, {3, 3 * kMinute}, {4, 6 * kMinute}, {7, 15 * kMinute}};
    for (const auto& [failures, expected] : cases)
        EXPECT_EQ(pinBanDurationMs(failures), expected) << failures;
}

// The ban texts count the minutes left rounded up: a running ban never reads 0.
TEST(AuthBan, MinutesLeftAreRoundedUp) {
    const std::pair<qint64, qint64> cases[] = {
        {0, 0},                    // a ban of no length (the third wrong code)
        {1, 1},                    // 1 ms
        {1000, 1},                 // 1 s
        {59'999, 1},               //
        {kMinute, 1},              // exactly one minute
        {kMinute + 1, 2},          //
        {2 * kMinute + 59'000, 3}, // 2 min 59 s
        {3 * kMinute, 3},          // a fresh 3-minute ban
        {-5, 0},                   // never negative
    };
    for (const auto& [remainingMs, minutes] : cases)
        EXPECT_EQ(banMinutesLeft(remainingMs), minutes) << remainingMs;
}

} // namespace
} // namespace qv
