#include "settings_test_support.h"

#include "auth/auth_ban.h"
#include "auth/auth_view_model.h"
#include "auth/setup_pin_code_view_model.h"
#include "secrets/encrypt.h"
#include "settings/preferences_key.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace qv {
namespace {

using test::runTask;
using Kind = ExecutionState::Kind;

constexpr qint64 kStart = 1'800'000'000'000;

// Answers the two biometric questions as the test sets them.
class ScriptedBiometrics final : public qvbio::LocalAuthentication {
public:
    bool available = true;
    bool match = true;
    QCoro::Task<bool> canCheckBiometrics() override { co_return available; }
    QCoro::Task<bool> authenticate(QString) override {
        if (!match)
            throw std::runtime_error("Authentication failed or was canceled.");
        co_return true;
    }
};

class PinViewModelsTest : public ::testing::Test {
protected:
    PinViewModelsTest() : settings(harness.load()), reset(*harness.secure, authStore, *settings) {
        EXPECT_TRUE(files.isValid());
    }

    std::shared_ptr<AuthService>
    makeService(std::function<std::optional<int>(const QString&)> keychainStatus = {}) {
        AuthServiceEnvironment env;
        env.wipe.appDir = files.path();
        env.keychainStatus = std::move(keychainStatus);
        env.nowMs = [this] { return nowMs; };
        return std::make_shared<AuthService>(*harness.secure, *harness.prefs, *settings, authStore, reset,
                                             std::move(env));
    }
    std::unique_ptr<AuthViewModel> makeAuthViewModel() {
        return std::make_unique<AuthViewModel>(
            service, std::make_shared<BiometricAuth>(biometrics), settingsPtr,
            [this](ErrorDetails details) { reported << details.exception; });
    }
    SetupPinCodeViewModel makeSetup(bool duress) {
        return SetupPinCodeViewModel(settingsPtr, service, secure, duress);
    }
    // Both entries, as the set-up page passes them digit by digit.
    void enter(SetupPinCodeViewModel& vm, const QString& pin) {
        for (qsizetype i = 1; i <= pin.size(); ++i)
            runTask(vm.setPinCode(pin.left(i)));
    }
    std::optional<QString> entry(const char* key) const {
        const auto& entries = harness.secureBackend->entries();
        const QString k = QString::fromLatin1(key);
        return entries.contains(k) ? std::optional<QString>(entries.value(k)) : std::nullopt;
    }

    QTemporaryDir files;
    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> settings;
    std::shared_ptr<SettingsStore> settingsPtr{settings.get(), [](SettingsStore*) {}};
    std::shared_ptr<SecureStorage> secure{harness.secure.get(), [](SecureStorage*) {}};
    AuthenticationStore authStore;
    ResetService reset;
    qint64 nowMs = kStart;
    std::shared_ptr<ScriptedBiometrics> biometrics = std::make_shared<ScriptedBiometrics>();
    std::shared_ptr<AuthService> service = makeService();
    QStringList reported;
};

TEST_F(PinViewModelsTest, EntriesGiveTheirStatesAndTheBanIsTheService) {
    runTask(service->setPassword(QStringLiteral("1234")));
    auto vm = makeAuthViewModel();
    std::vector<Kind> seen;
    auto watch = reactive::reaction([&] { return vm->state.get(); },
                                    [&](const ExecutionState& s) { seen.push_back(s.kind); });

    struct Step {
        qint64 atMs;
        const char* pin;
        ExecutionState expected;
    };
    const Step steps[] = {
        {0, "0000", ExecutionState::failure(QStringLiteral("Wrong PIN"))},
        {1000, "1234", ExecutionState::success()}, // the count goes back to 0
        {2000, "0000", ExecutionState::failure(QStringLiteral("Wrong PIN"))},
        {3000, "0000", ExecutionState::failure(QStringLiteral("Wrong PIN"))},
        {4000, "0000", ExecutionState::banned(QStringLiteral("Banned for 3 minutes"))},
        // The minutes left are rounded up: 2 min 59 s reads 3, 2 min 50 s reads 3, 1 s reads 1.
        {5000, "1234", ExecutionState::banned(QStringLiteral("Banned for 3 minutes"))},
        {14000, "1234", ExecutionState::banned(QStringLiteral("Banned for 3 minutes"))},
        {4000 + 60000, "1234", ExecutionState::banned(QStringLiteral("Banned for 2 minutes"))},
        {4000 + 180000 - 1000, "1234", ExecutionState::banned(QStringLiteral("Banned for 1 minutes"))},
        {4000 + 180001, "1234", ExecutionState::success()},
    };
    for (const Step& step : steps) {
        nowMs = kStart + step.atMs;
        runTask(vm->auth(QString::fromLatin1(step.pin)));
        EXPECT_EQ(vm->state.get(), step.expected) << step.atMs;
    }
    // A checked PIN passes through the executing state; an entry during a ban is never checked.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Kind::isExecuting), 6);
    EXPECT_TRUE(reported.isEmpty());

    // Every success records the time of the authentication.
    EXPECT_TRUE(entry("last_auth_time_milliseconds").has_value());
}

TEST_F(PinViewModelsTest, ANewPageGetsNoFreshGuesses) {
    runTask(service->setPassword(QStringLiteral("1234")));
    auto first = makeAuthViewModel();
    runTask(first->auth(QStringLiteral("1111")));
    runTask(first->auth(QStringLiteral("2222")));
    first.reset();
    // As after a restart: a new service over the same stores.
    service = makeService();
    auto second = makeAuthViewModel();
    runTask(second->auth(QStringLiteral("3333")));
    EXPECT_EQ(second->state.get(), ExecutionState::banned(QStringLiteral("Banned for 3 minutes")));
}

TEST_F(PinViewModelsTest, AnUnreadablePinIsReportedAndNamed) {
    auto vm = makeAuthViewModel();
    runTask(vm->auth(QStringLiteral("1234")));
    EXPECT_EQ(vm->state.get(), ExecutionState::failure(QStringLiteral(
                                   "Couldn't read your saved PIN. Please close and reopen the app.")));
    EXPECT_EQ(reported,
              QStringList{QStringLiteral("PinCodeUnreadableException: secure storage returned no PIN")});
    EXPECT_FALSE(entry("last_auth_time_milliseconds").has_value());

    // Where the platform tells why the key store answered nothing, the page says it too.
    service = makeService([](const QString&) { return std::optional<int>(-25300); });
    reported.clear();
    auto named = makeAuthViewModel();
    runTask(named->auth(QStringLiteral("1234")));
    EXPECT_EQ(named->state.get(),
              ExecutionState::failure(QStringLiteral(
                  "Couldn't read your saved PIN. Please close and reopen the app. (OSStatus -25300)")));
    EXPECT_EQ(reported, QStringList{QStringLiteral("PinCodeUnreadableException: secure storage returned no "
                                                   "PIN (Keychain OSStatus: -25300)")});
}

TEST_F(PinViewModelsTest, BiometricUnlockIgnoresTheBanAndKeepsTheCount) {
    runTask(service->setPassword(QStringLiteral("1234")));
    startBan(*harness.prefs, kStart, 180000);
    harness.prefs->setInt(PreferencesKey::pinFailedAttempts, 3);
    auto vm = makeAuthViewModel();

    runTask(vm->biometricAuth());
    EXPECT_EQ(vm->state.get(), ExecutionState::success());
    EXPECT_EQ(harness.prefs->getInt(PreferencesKey::pinFailedAttempts), 3);

    for (bool available : {true, false}) {
        biometrics->available = available;
        biometrics->match = false;
        runTask(vm->biometricAuth());
        EXPECT_EQ(vm->state.get(),
                  ExecutionState::failure(QStringLiteral("Biometric authentication failed")));
    }
}

TEST_F(PinViewModelsTest, SetUpStoresThePinOnlyWhenBothEntriesMatch) {
    auto vm = makeSetup(false);
    vm.setPinCodeLength(6);
    enter(vm, QStringLiteral("123456"));
    EXPECT_TRUE(vm.isOriginalPinCodeFull());
    enter(vm, QStringLiteral("123457"));
    EXPECT_FALSE(vm.isPinCodeCorrect());
    runTask(vm.setupPinCode());
    EXPECT_FALSE(entry("PIN_CODE_PASSWORD").has_value());
    EXPECT_EQ(settings->pinCodeLength.get(), 4);

    vm.reset();
    enter(vm, QStringLiteral("123456"));
    enter(vm, QStringLiteral("123456"));
    runTask(vm.setupPinCode());
    ASSERT_TRUE(entry("PIN_CODE_PASSWORD").has_value());
    EXPECT_TRUE(runTask(verifyPinCode(QStringLiteral("123456"), *entry("PIN_CODE_PASSWORD"))));
    EXPECT_EQ(settings->pinCodeLength.get(), 6);
    // Setting the PIN counts as an authentication.
    EXPECT_FALSE(runTask(service->requireAuth()));
}

TEST_F(PinViewModelsTest, ADuressPinEqualToThePinIsRefusedEvenWhenTheRepeatOutrunsTheFirstCheck) {
    runTask(service->setPassword(QStringLiteral("1234")));
    auto vm = makeSetup(true);
    enter(vm, QStringLiteral("123"));
    // The check of the complete first entry is still running when the repeat is typed and stored.
    QCoro::Task<> checking = vm.setPinCode(QStringLiteral("1234"));
    enter(vm, QStringLiteral("1234"));
    ASSERT_TRUE(vm.isPinCodeCorrect());
    EXPECT_THROW(runTask(vm.setupPinCode()), QovaException);
    EXPECT_THROW(runTask(std::move(checking)), QovaException);
    EXPECT_FALSE(entry("DURESS_PIN_CODE_PASSWORD").has_value());
}

TEST_F(PinViewModelsTest, TheDuressPinMustDifferFromThePin) {
    runTask(service->setPassword(QStringLiteral("1234")));
    const QString pin = *entry("PIN_CODE_PASSWORD");
    auto vm = makeSetup(true);
    enter(vm, QStringLiteral("123"));
    try {
        runTask(vm.setPinCode(QStringLiteral("1234")));
        ADD_FAILURE() << "no exception";
    } catch (const QovaException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Duress PIN cannot be the same as regular PIN")));
    }
    EXPECT_TRUE(vm.originalPinCode().isEmpty());
    EXPECT_TRUE(vm.repeatedPinCode().isEmpty());

    settings->pinCodeLength.set(4);
    enter(vm, QStringLiteral("9876"));
    enter(vm, QStringLiteral("9876"));
    runTask(vm.setupPinCode());
    ASSERT_TRUE(entry("DURESS_PIN_CODE_PASSWORD").has_value());
    EXPECT_TRUE(runTask(verifyPinCode(QStringLiteral("9876"), *entry("DURESS_PIN_CODE_PASSWORD"))));
    EXPECT_EQ(entry("PIN_CODE_PASSWORD"), pin);
    EXPECT_EQ(settings->pinCodeLength.get(), 4);
}

} // namespace
} // namespace qv
