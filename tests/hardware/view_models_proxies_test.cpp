// The registry's device view models reach the coin proxies of the process: the BitBox and Trezor
// services of the Bitcoin family come from the Bitcoin proxy, and a Trezor's Monero key images sync
// through the Monero proxy.

#include "hardware/view_models/bitbox_view_model.h"
#include "hardware/view_models/hardware_view_models_module.h"
#include "hardware/view_models/trezor_connect_view_model.h"

#include "core_services/hardware/trezor_connect.h"
#include "core_services/service_registry.h"
#include "hardware/trezor_connect/trezor_connect_client.h"
#include "secrets/secure_storage.h"

#include "proxy_doubles.h"
#include "run_task.h"
#include "stub_wallet.h"

#include <ble/ble_central.h>
#include <fake_ble_central.h>
#include <qvreactive/scheduler.h>
#include <securestore/memory_secure_store.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Before anything reads the proxy globals.
const bool kDoubles = (test::registerProxyDoubles({WalletType::bitcoin, WalletType::monero}), true);

TEST(HardwareViewModelsProxies, TheRegistrysDeviceViewModelsUseTheProcesssProxies) {
    reactive::ManualScheduler clock;
    auto central = std::make_shared<qvfakeble::FakeBleCentral>(clock);
    const std::shared_ptr<ble::BleCentral> previous = ble::installCentral(central);
    ServiceRegistry registry;
    registry.registerSingleton<SecureStorage>(std::make_shared<qvsecure::MemorySecureStore>());
    registry.registerSingleton<TrezorConnect>(std::make_shared<trezorconnect::TrezorConnectClient>(
        trezorconnect::TrezorConnectSettings{}, [](const QUrl&) { return false; }, &clock));
    RegistrySetup setup(registry);
    hardwareViewModelsModule().registerServices(setup);

    auto bitbox = std::dynamic_pointer_cast<test::DeviceServiceDouble>(
        registry.get<BitboxViewModel>()->getHardwareWalletService(WalletType::litecoin));
    ASSERT_TRUE(bitbox);
    EXPECT_EQ(bitbox->madeBy, QStringLiteral("getLitecoinBitboxHardwareWalletService"));

    const auto trezorViewModel = registry.get<TrezorConnectViewModel>();
    auto trezor = std::dynamic_pointer_cast<test::DeviceServiceDouble>(
        trezorViewModel->getHardwareWalletService(WalletType::litecoin));
    ASSERT_TRUE(trezor);
    EXPECT_EQ(trezor->madeBy, QStringLiteral("getLitecoinTrezorHardwareWalletService"));
    EXPECT_EQ(trezor->device, registry.get<TrezorConnect>());

    auto monero = std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("m"), WalletType::monero),
                                                     nullptr, WalletType::monero, HardwareWalletType::trezor);
    EXPECT_TRUE(test::runTask(trezorViewModel->syncKeyImages(monero)));
    EXPECT_EQ(test::moneroDouble()->trezorSyncs, 1);
    ble::installCentral(previous);
}

} // namespace
} // namespace qv
