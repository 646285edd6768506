#pragma once
// One installation per test: an application directory of its own in a temporary folder (wallet files go
// there), the settings harness's database, preferences and in-memory key store, the exception handler
// writing into that folder, and the app store. A fixture says which wallet services it makes wallets
// with. Links: qv_lifecycle, qv_settings_test_support.

#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "core/app_directory.h"
#include "lifecycle/wallet_creation_service.h"
#include "lifecycle/wallet_loading_service.h"
#include "secrets/key_service.h"
#include "settings/seed_settings_store.h"
#include "settings/seed_settings_view_model.h"

#include "app_directory_scope.h"
#include "run_task.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace qv::test {

class InstallationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(dir.filePath(QStringLiteral("app"))));
        settings = std::shared_ptr<SettingsStore>(harness.load());
        preferences =
            std::shared_ptr<qvprefs::Preferences>(harness.prefs.get(), [](qvprefs::Preferences*) {});
        keys = std::make_shared<KeyService>(*harness.secure);
        authentication = std::make_shared<AuthenticationStore>();
        appStore = std::make_shared<AppStore>(authentication, settings, nullptr);
        ExceptionHandlerEnvironment handler;
        handler.preferences = harness.prefs.get();
        handler.errorFilePath = dir.filePath(QStringLiteral("error.txt"));
        ExceptionHandler::install(std::move(handler));
    }
    void TearDown() override { test::leaveAppDirectory(); }

    virtual WalletServiceFactory services() = 0;

    std::shared_ptr<WalletCreationService> creationService(WalletType type) {
        return std::make_shared<WalletCreationService>(type, preferences, settings, keys, services());
    }
    std::shared_ptr<SeedSettingsViewModel> seedSettings() {
        return std::make_shared<SeedSettingsViewModel>(*settings, seedStore);
    }
    // What a loading service needs of this installation; a fixture adds its dialogs.
    WalletLoadingEnvironment loadingEnvironment() {
        WalletLoadingEnvironment environment;
        environment.preferences = preferences;
        environment.keyService = keys;
        environment.walletServices = services();
        environment.authentication = authentication;
        return environment;
    }

    std::optional<QString> storedPassword(const QString& name) {
        try {
            return runTask(keys->getWalletPassword(name));
        } catch (const WalletPasswordNotFoundException&) {
            return std::nullopt;
        }
    }

    QTemporaryDir dir;
    SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<qvprefs::Preferences> preferences;
    std::shared_ptr<KeyService> keys;
    std::shared_ptr<AuthenticationStore> authentication;
    std::shared_ptr<AppStore> appStore;
    SeedSettingsStore seedStore;
};

} // namespace qv::test
