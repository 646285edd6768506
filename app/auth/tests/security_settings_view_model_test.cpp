#include "auth_test_support.h"
#include "settings_test_support.h"

#include "auth/security_settings_view_model.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

// A biometric service with a fixed answer that counts its prompts.
class FakeLocalAuthentication final : public qvbio::LocalAuthentication {
public:
    enum class Answer { match, noMatch, cancelled };
    bool available = true;
    Answer answer = Answer::match;
    int prompts = 0;

    QCoro::Task<bool> canCheckBiometrics() override { co_return available; }
    QCoro::Task<bool> authenticate(QString) override {
        ++prompts;
        if (answer == Answer::cancelled)
            return cancel();
        return answerWith(answer == Answer::match);
    }

private:
    static QCoro::Task<bool> answerWith(bool match) { co_return match; }
    static QCoro::Task<bool> cancel() {
        throw std::runtime_error("Authentication failed or was canceled.");
        co_return false;
    }
};

class SecuritySettingsViewModelTest : public ::testing::Test {
protected:
    SecuritySettingsViewModelTest()
        : settings(harness.load()), flaky(*harness.secure), reset(flaky, authStore, *settings),
          service(flaky, *harness.prefs, *settings, authStore, reset, AuthServiceEnvironment{}) {}

    SecuritySettingsViewModel makeViewModel(std::shared_ptr<qvbio::LocalAuthentication> la) {
        return SecuritySettingsViewModel(*settings, service, BiometricAuth(std::move(la)));
    }

    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> settings;
    AuthenticationStore authStore;
    test::FlakySecureStorage flaky;
    ResetService reset;
    AuthService service;
};

TEST_F(SecuritySettingsViewModelTest, BiometricCheckAnswersOnlyForAMatch) {
    struct Case {
        const char* name;
        bool available;
        FakeLocalAuthentication::Answer answer;
        bool expected;
        int prompts;
    };
    using A = FakeLocalAuthentication::Answer;
    const Case cases[] = {
        {"match", true, A::match, true, 1},
        {"no match", true, A::noMatch, false, 1},
        {"cancelled", true, A::cancelled, false, 1},
        {"no biometrics on the device", false, A::match, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto la = std::make_shared<FakeLocalAuthentication>();
        la->available = c.available;
        la->answer = c.answer;
        SecuritySettingsViewModel vm = makeViewModel(la);
        EXPECT_EQ(runTask(vm.biometricAuthenticated()), c.expected);
        EXPECT_EQ(la->prompts, c.prompts);
    }
}

TEST_F(SecuritySettingsViewModelTest, ThisMachineHasNoBiometrics) {
    SecuritySettingsViewModel vm = makeViewModel(qvbio::systemLocalAuthentication());
    EXPECT_FALSE(runTask(vm.biometricAuthenticated()));
    EXPECT_FALSE(runTask(BiometricAuth(qvbio::systemLocalAuthentication()).isAuthenticated()));
}

TEST_F(SecuritySettingsViewModelTest, ValuesFollowTheSettingsAndSettersWriteThem) {
    SecuritySettingsViewModel vm = makeViewModel(std::make_shared<FakeLocalAuthentication>());
    std::vector<bool> seen;
    auto disposer =
        reactive::reaction([&] { return vm.enableDuressPin.get(); }, [&](bool v) { seen.push_back(v); });

    EXPECT_TRUE(vm.setEnableDuressPin(true));
    EXPECT_TRUE(settings->enableDuressPin.get());
    EXPECT_EQ(seen, std::vector<bool>{true});

    EXPECT_TRUE(vm.setAllowBiometricalAuthentication(true));
    EXPECT_TRUE(vm.allowBiometricalAuthentication.get());
    EXPECT_FALSE(vm.setAllowBiometricalAuthentication(false));
    EXPECT_FALSE(settings->allowBiometricalAuthentication.get());

    settings->useTOTP2FA.set(true);
    settings->shouldRequireTOTP2FAForAllSecurityAndBackupSettings.set(true);
    EXPECT_TRUE(vm.useTotp2FA.get());
    EXPECT_TRUE(vm.shouldRequireTOTP2FAForAllSecurityAndBackupSettings.get());
    EXPECT_EQ(vm.isAppSecure.get(), settings->isAppSecure.get());
}

TEST_F(SecuritySettingsViewModelTest, PinTimeOutTakesEffectAtTheNextCheckAndSurvivesARestart) {
    SecuritySettingsViewModel vm = makeViewModel(std::make_shared<FakeLocalAuthentication>());
    vm.setPinCodeRequiredDuration(PinCodeRequiredDuration::always);
    service.saveLastAuthTime();
    EXPECT_TRUE(runTask(service.requireAuth()));
    EXPECT_EQ(vm.setPinCodeRequiredDuration(PinCodeRequiredDuration::halfHour),
              PinCodeRequiredDuration::halfHour);
    EXPECT_EQ(vm.pinCodeRequiredDuration.get(), PinCodeRequiredDuration::halfHour);
    EXPECT_FALSE(runTask(service.requireAuth()));

    const std::unique_ptr<SettingsStore> reloaded = harness.load();
    EXPECT_EQ(reloaded->pinTimeOutDuration.get(), PinCodeRequiredDuration::halfHour);
}

TEST_F(SecuritySettingsViewModelTest, ClearDuressPinDeletesTheStoredDuressPin) {
    runTask(service.setPassword(QStringLiteral("1234")));
    runTask(service.setDuressPin(QStringLiteral("5678")));
    SecuritySettingsViewModel vm = makeViewModel(std::make_shared<FakeLocalAuthentication>());
    runTask(vm.clearDuressPin());
    EXPECT_FALSE(harness.secureBackend->entries().contains(QStringLiteral("DURESS_PIN_CODE_PASSWORD")));
    EXPECT_TRUE(harness.secureBackend->entries().contains(QStringLiteral("PIN_CODE_PASSWORD")));
}

} // namespace
} // namespace qv
