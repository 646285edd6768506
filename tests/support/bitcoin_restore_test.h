#pragma once
// A restore of a Bitcoin wallet through the real Bitcoin proxy as far as its choice of derivation, in an
// installation of its own (installation_test.h) with the current Bitcoin node. No wallet service is made,
// so the restore itself stops where the wallet would be made. Links: qv_lifecycle,
// qv_wallets_bitcoin_proxy, qv_settings_test_support.

#include "lifecycle/wallet_restore_view_model.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "installation_test.h"
#include "loopback_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace qv::test {

class BitcoinRestoreTest : public InstallationTest {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    WalletServiceFactory services() override {
        return [](WalletType) { return std::unique_ptr<WalletService>(); };
    }

    // The current Bitcoin node: the server on loopback at `port`.
    void useNode(quint16 port) {
        Node node = loopbackNode(port, WalletType::bitcoin);
        node.id = 41;
        settings->saveCurrentNode(node, WalletType::bitcoin);
    }

    std::shared_ptr<WalletRestoreViewModel> restoreViewModel() {
        return std::make_shared<WalletRestoreViewModel>(WalletType::bitcoin, std::nullopt, std::nullopt,
                                                        appStore, creationService(WalletType::bitcoin),
                                                        seedSettings());
    }
};

} // namespace qv::test
