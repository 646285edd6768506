#include "auth_test_support.h"
#include "settings_test_support.h"

#include "auth/auth_ban.h"
#include "auth/setup_2fa_view_model.h"
#include "auth/totp.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

namespace qv {
namespace {

using test::runTask;
using V = VerboseControlSettings;

constexpr qint64 kMinute = 60000;
constexpr qint64 kStart = 1'800'000'000'000;

const V kAll[] = {V::accessWallet,
                  V::sendsToContacts,
                  V::sendsToNonContacts,
                  V::sendsToInternalWallets,
                  V::exchangesToInternalWallets,
                  V::exchangesToExternalWallets,
                  V::addingContacts,
                  V::creatingNewWallets,
                  V::securityAndBackupSettings};

class Setup2FAViewModelTest : public ::testing::Test {
protected:
    Setup2FAViewModelTest() {
        SettingsEnvironment env = harness.environment();
        env.deviceName = QStringLiteral("Ann's Mac mini");
        settings = runTask(SettingsStore::load(env));
        reset = std::make_unique<ResetService>(*harness.secure, authStore, *settings);
        AuthServiceEnvironment authEnv;
        authEnv.nowMs = [this] { return nowMs; };
        auth = std::make_unique<AuthService>(*harness.secure, *harness.prefs, *settings, authStore, *reset,
                                             std::move(authEnv));
    }

    std::unique_ptr<Setup2FAViewModel> make() {
        return std::make_unique<Setup2FAViewModel>(*settings, *harness.prefs, *auth,
                                                   [this] { return nowMs; });
    }
    QList<V> switchesOn(const Setup2FAViewModel& vm) const {
        QList<V> on;
        for (V m : kAll) {
            if (vm.isRequired(m))
                on << m;
        }
        return on;
    }
    QString currentCode() const {
        return generateOTP(timeFormat(QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC)),
                           settings->totpSecretKey.get());
    }

    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> settings;
    AuthenticationStore authStore;
    std::unique_ptr<ResetService> reset;
    std::unique_ptr<AuthService> auth;
    qint64 nowMs = kStart;
};

TEST_F(Setup2FAViewModelTest, FreshInstallStartsWithTheNormalSwitches) {
    EXPECT_EQ(settings->selectedQova2FAPreset.get(), &Qova2FAPresetsOptions::normal());
    auto vm = make();
    EXPECT_EQ(switchesOn(*vm), (QList<V>{V::sendsToContacts, V::sendsToNonContacts, V::sendsToInternalWallets,
                                         V::exchangesToInternalWallets, V::securityAndBackupSettings}));
    EXPECT_EQ(vm->selectedQova2FAPreset.get(), &Qova2FAPresetsOptions::normal());
    EXPECT_FALSE(vm->useTOTP2FA.get());
}

TEST_F(Setup2FAViewModelTest, PresetsAndSingleSwitches) {
    auto vm = make();
    vm->selectQovaPreset(Qova2FAPresetsOptions::aggressive());
    EXPECT_EQ(switchesOn(*vm), (QList<V>{V::accessWallet, V::securityAndBackupSettings}));
    EXPECT_EQ(vm->selectedQova2FAPreset.get(), &Qova2FAPresetsOptions::aggressive());

    vm->selectQovaPreset(Qova2FAPresetsOptions::normal());
    vm->toggleControl(V::sendsToContacts, false);
    EXPECT_EQ(vm->selectedQova2FAPreset.get(), &Qova2FAPresetsOptions::none());
    vm->toggleControl(V::sendsToContacts, true); // matches again, but stays None
    EXPECT_EQ(vm->selectedQova2FAPreset.get(), &Qova2FAPresetsOptions::none());

    vm->selectQovaPreset(Qova2FAPresetsOptions::narrow());
    EXPECT_EQ(switchesOn(*vm), (QList<V>{V::sendsToNonContacts, V::addingContacts, V::creatingNewWallets,
                                         V::securityAndBackupSettings}));
    vm->selectQovaPreset(Qova2FAPresetsOptions::none());
    EXPECT_TRUE(switchesOn(*vm).isEmpty());

    // A switch turned on twice counts twice, so the selection matches no preset.
    vm->selectQovaPreset(Qova2FAPresetsOptions::aggressive());
    vm->toggleControl(V::accessWallet, true);
    EXPECT_FALSE(vm->checkIfTheCurrentSettingMatchesAnyOfThePresets());
    EXPECT_EQ(vm->selectedQova2FAPreset.get(), &Qova2FAPresetsOptions::none());
}

TEST_F(Setup2FAViewModelTest, SecretAndProvisioningUri) {
    auto vm = make();
    vm->generateSecretKey();
    const QString secret = settings->totpSecretKey.get();
    EXPECT_EQ(secret.size(), 32);
    EXPECT_EQ(vm->totpAuthUrl.get(),
              QStringLiteral("otpauth://totp/Corvane%20Wallet:Ann's Mac mini?secret=") + secret +
                  QStringLiteral("&issuer=Corvane%20Wallet&algorithm=SHA512&digits=8&period=30"));
    vm->generateSecretKey();
    EXPECT_NE(settings->totpSecretKey.get(), secret);
}

TEST_F(Setup2FAViewModelTest, CodeChecksCountFailuresAndBan) {
    auto vm = make();
    vm->generateSecretKey();
    struct Step {
        qint64 atMs;
        bool correct;
        bool accepted;
        ExecutionState state;
    };
    const Step steps[] = {
        {0, false, false, ExecutionState::failure(QStringLiteral("Incorrect code"))},
        {1000, false, false, ExecutionState::failure(QStringLiteral("Incorrect code"))},
        {2000, false, false, ExecutionState::banned(QStringLiteral("Banned for 0 minutes"))},
        {2001, false, false, ExecutionState::banned(QStringLiteral("Banned for 3 minutes"))},
        {2001 + kMinute, true, false, ExecutionState::banned(QStringLiteral("Banned for 2 minutes"))},
        {2001 + 3 * kMinute - 1000, true, false,
         ExecutionState::banned(QStringLiteral("Banned for 1 minutes"))},
        {2002 + 3 * kMinute, true, true, ExecutionState::initialState()},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.atMs);
        nowMs = kStart + s.atMs;
        QString code = currentCode();
        if (!s.correct)
            code[0] = code[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(runTask(vm->totp2FAAuth(code, false)), s.accepted);
        EXPECT_EQ(vm->state.get(), s.state);
    }
    EXPECT_EQ(settings->numberOfFailedTokenTrials.get(), 4);
    vm->success();
    EXPECT_EQ(vm->state.get(), ExecutionState::success());
    EXPECT_EQ(settings->numberOfFailedTokenTrials.get(), 0);
    // A success also restarts the PIN time-out.
    EXPECT_EQ(runTask(harness.secure->read(QStringLiteral("last_auth_time_milliseconds"))),
              QString::number(nowMs));
}

TEST_F(Setup2FAViewModelTest, SetUpCodeTurnsTwoFactorOnOnlyWhenCorrect) {
    auto vm = make();
    vm->generateSecretKey();
    EXPECT_FALSE(runTask(vm->totp2FAAuth(
        QStringLiteral("00000000") == currentCode() ? QStringLiteral("11111111") : QStringLiteral("00000000"),
        true)));
    EXPECT_FALSE(settings->useTOTP2FA.get());
    EXPECT_TRUE(runTask(vm->totp2FAAuth(currentCode(), true)));
    EXPECT_TRUE(settings->useTOTP2FA.get());
}

TEST_F(Setup2FAViewModelTest, APinBanAlsoRefusesCodes) {
    auto vm = make();
    vm->generateSecretKey();
    startBan(*harness.prefs, nowMs, 6 * kMinute);
    EXPECT_FALSE(runTask(vm->totp2FAAuth(currentCode(), false)));
    EXPECT_EQ(vm->state.get(), ExecutionState::banned(QStringLiteral("Banned for 6 minutes")));
    EXPECT_EQ(settings->numberOfFailedTokenTrials.get(), 0);
}

} // namespace
} // namespace qv
