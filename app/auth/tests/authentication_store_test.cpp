#include "auth_test_support.h"
#include "settings_test_support.h"

#include "app_core/authentication_store.h"
#include "auth/reset_service.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

using test::runTask;

TEST(AuthenticationStore, StartsUninitializedAndEveryActionNotifiesEvenWhenRepeated) {
    AuthenticationStore store;
    EXPECT_EQ(store.state.get(), AuthenticationState::uninitialized);
    std::vector<AuthenticationState> seen;
    auto disposer = reactive::reaction([&] { return store.state.get(); },
                                       [&](AuthenticationState s) { seen.push_back(s); });
    store.installed();
    store.allowed();
    store.allowed();
    store.allowedCreate();
    const std::vector<AuthenticationState> targets = [&] {
        std::vector<AuthenticationState> out;
        for (AuthenticationState s : seen) {
            if (s != AuthenticationState::_reset)
                out.push_back(s);
        }
        return out;
    }();
    EXPECT_EQ(targets, (std::vector<AuthenticationState>{
                           AuthenticationState::installed, AuthenticationState::allowed,
                           AuthenticationState::allowed, AuthenticationState::allowedCreate}));
    EXPECT_EQ(store.state.get(), AuthenticationState::allowedCreate);
}

class ResetServiceTest : public ::testing::Test {
protected:
    ResetServiceTest()
        : settings(harness.load()), flaky(*harness.secure), service(flaky, authStore, *settings) {}

    void seedAuthenticationData() {
        for (const QString& key : ResetService::authenticationKeys())
            runTask(harness.secure->write(key, QStringLiteral("x")));
        runTask(harness.secure->write(QStringLiteral("DURESS_PIN_CODE_PASSWORD"), QStringLiteral("d")));
        settings->useTOTP2FA.set(true);
        settings->totpSecretKey.set(QStringLiteral("JBSWY3DPEHPK3PXP"));
        settings->shouldRequireTOTP2FAForAddingContacts.set(true);
        settings->allowBiometricalAuthentication.set(true);
        harness.prefs->setString(QStringLiteral("current_wallet_name"), QStringLiteral("Main"));
        harness.prefs->setInt(QStringLiteral("current_wallet_type"), 1);
        authStore.allowed();
    }

    const QMap<QString, QString>& entries() const { return harness.secureBackend->entries(); }

    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> settings;
    AuthenticationStore authStore;
    test::FlakySecureStorage flaky;
    ResetService service;
};

TEST_F(ResetServiceTest, ResetClearsAuthenticationButKeepsTheDuressEntry) {
    seedAuthenticationData();
    runTask(service.resetAuthenticationData(*harness.prefs));

    EXPECT_EQ(authStore.state.get(), AuthenticationState::uninitialized);
    EXPECT_FALSE(settings->useTOTP2FA.get());
    EXPECT_TRUE(settings->totpSecretKey.get().isEmpty());
    EXPECT_FALSE(settings->shouldRequireTOTP2FAForAddingContacts.get());
    EXPECT_FALSE(settings->allowBiometricalAuthentication.get());
    EXPECT_FALSE(entries().contains(QStringLiteral("PIN_CODE_PASSWORD")));
    EXPECT_FALSE(entries().contains(QStringLiteral("last_auth_time_milliseconds")));
    // Entries that the settings write back hold the reset values if they exist at all.
    for (const QString& key : ResetService::authenticationKeys()) {
        if (entries().contains(key)) {
            EXPECT_TRUE(entries()[key] == QStringLiteral("false") || entries()[key].isEmpty() ||
                        key == QStringLiteral("pin_timeout_duration") ||
                        key == QStringLiteral("selected_qova_2fa_preset"))
                << key.toStdString() << " = " << entries()[key].toStdString();
        }
    }
    EXPECT_EQ(entries().value(QStringLiteral("DURESS_PIN_CODE_PASSWORD")), QStringLiteral("d"));
    EXPECT_FALSE(harness.prefs->containsKey(QStringLiteral("current_wallet_name")));
    EXPECT_FALSE(harness.prefs->containsKey(QStringLiteral("current_wallet_type")));
}

TEST_F(ResetServiceTest, FailedDeletionsLeaveOnlyThoseEntriesAndSettingsStillReset) {
    seedAuthenticationData();
    flaky.failingRemovals = {QStringLiteral("PIN_CODE_PASSWORD"), QStringLiteral("use_totp_2fa"),
                             QStringLiteral("totp_secret_key")};
    runTask(service.resetAuthenticationData(*harness.prefs));

    EXPECT_EQ(entries().value(QStringLiteral("PIN_CODE_PASSWORD")), QStringLiteral("x"));
    EXPECT_FALSE(entries().contains(QStringLiteral("last_auth_time_milliseconds")));
    EXPECT_FALSE(settings->useTOTP2FA.get());
    EXPECT_TRUE(settings->totpSecretKey.get().isEmpty());
    EXPECT_EQ(entries().value(QStringLiteral("use_totp_2fa")), QStringLiteral("false"));
    EXPECT_TRUE(entries().value(QStringLiteral("totp_secret_key")).isEmpty());
    EXPECT_FALSE(harness.prefs->containsKey(QStringLiteral("current_wallet_name")));
}

TEST_F(ResetServiceTest, NewInstallCheck) {
    struct Case {
        const char* name;
        bool newInstall;
        bool authKey;
        bool walletTypePref;
        bool expectReset;
    };
    const Case cases[] = {
        {"not a new install", false, true, true, false},
        {"new install with nothing left over", true, false, false, false},
        {"new install with only the wallet type", true, false, true, true},
        {"new install with an auth key", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(harness.secure->removeAll());
        harness.prefs->remove(QStringLiteral("current_wallet_name"));
        harness.prefs->remove(QStringLiteral("current_wallet_type"));
        harness.prefs->setBool(QStringLiteral("is_new_install"), c.newInstall);
        if (c.authKey)
            runTask(harness.secure->write(QStringLiteral("PIN_CODE_PASSWORD"), QStringLiteral("p")));
        if (c.walletTypePref)
            harness.prefs->setInt(QStringLiteral("current_wallet_type"), 3);
        authStore.allowed();

        runTask(service.resetAuthDataOnNewInstall(*harness.prefs));

        EXPECT_EQ(authStore.state.get(),
                  c.expectReset ? AuthenticationState::uninitialized : AuthenticationState::allowed);
        EXPECT_EQ(harness.prefs->containsKey(QStringLiteral("current_wallet_type")),
                  c.walletTypePref && !c.expectReset);
        EXPECT_EQ(entries().contains(QStringLiteral("PIN_CODE_PASSWORD")), c.authKey && !c.expectReset);
    }
}

TEST_F(ResetServiceTest, NewInstallCheckSwallowsAnUnreachableStore) {
    harness.prefs->setBool(QStringLiteral("is_new_install"), true);
    harness.prefs->setString(QStringLiteral("current_wallet_name"), QStringLiteral("Main"));
    harness.secureBackend->setUnavailable(true);
    authStore.allowed();
    EXPECT_NO_THROW(runTask(service.resetAuthDataOnNewInstall(*harness.prefs)));
    harness.secureBackend->setUnavailable(false);
    EXPECT_EQ(authStore.state.get(), AuthenticationState::allowed);
    EXPECT_TRUE(harness.prefs->containsKey(QStringLiteral("current_wallet_name")));
}

} // namespace
} // namespace qv
