#pragma once
// A restore of a Bitcoin wallet through the real Bitcoin proxy as far as its choice of derivation: the
// settings harness's stores, an app store and the current Bitcoin node. No wallet service is made, so the
// restore itself stops where the wallet would be made. Links: qv_lifecycle, qv_wallets_bitcoin_proxy,
// qv_settings_test_support.

#include "app_core/app_store.h"
#include "lifecycle/wallet_creation_service.h"
#include "lifecycle/wallet_restore_view_model.h"
#include "secrets/key_service.h"
#include "settings/seed_settings_store.h"
#include "settings/seed_settings_view_model.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "loopback_node.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {

class BitcoinRestoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    void SetUp() override {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        preferences =
            std::shared_ptr<qvprefs::Preferences>(harness.prefs.get(), [](qvprefs::Preferences*) {});
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
    }

    // The current Bitcoin node: the server on loopback at `port`.
    void useNode(quint16 port) {
        Node node = loopbackNode(port, WalletType::bitcoin);
        node.id = 41;
        settings->saveCurrentNode(node, WalletType::bitcoin);
    }

    std::shared_ptr<SeedSettingsViewModel> seedSettings() {
        return std::make_shared<SeedSettingsViewModel>(*settings, seeds);
    }
    std::shared_ptr<WalletRestoreViewModel> restoreViewModel() {
        auto creation = std::make_shared<WalletCreationService>(
            WalletType::bitcoin, preferences, settings, std::make_shared<KeyService>(*harness.secure),
            [](WalletType) { return std::unique_ptr<WalletService>(); });
        return std::make_shared<WalletRestoreViewModel>(WalletType::bitcoin, std::nullopt, std::nullopt,
                                                        appStore, creation, seedSettings());
    }

    SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<qvprefs::Preferences> preferences;
    std::shared_ptr<AppStore> appStore;
    SeedSettingsStore seeds;
};

} // namespace qv::test
