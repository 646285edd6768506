// The registry's device view models: one instance per device kind for the whole run, made only when
// first asked for; an air-gapped kind is refused; the module installs the Ledger Ethereum client.

#include "hardware/view_models/hardware_view_models_module.h"

#include "core_services/hardware/ethereum_ledger_app.h"
#include "core_services/service_registry.h"
#include "hardware/trezor_connect/trezor_connect_client.h"
#include "hardware/view_models/bitbox_view_model.h"
#include "hardware/view_models/ledger_view_model.h"
#include "hardware/view_models/trezor_connect_view_model.h"
#include "secrets/secure_storage.h"

#include <ble/ble_central.h>
#include <ble/fake_ble_central.h>
#include <ledger/fake_ledger.h>
#include <qvreactive/scheduler.h>
#include <securestore/memory_secure_store.h>
#include <run_task.h>

#include <gtest/gtest.h>

#include <map>

namespace qv {
namespace {

class HardwareViewModelsModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousCentral = ble::installCentral(central);
        registry.registerSingleton<SecureStorage>(std::make_shared<qvsecure::MemorySecureStore>());
        registry.registerSingleton<TrezorConnect>(
            std::make_shared<trezorconnect::TrezorConnectClient>(trezorconnect::TrezorConnectSettings{}, [](const QUrl&) { return false; }, &clock));
    }
    void TearDown() override {
        ble::installCentral(m_previousCentral);
        qv::EthereumLedgerApp::setMaker(nullptr);
    }

    reactive::ManualScheduler clock;
    std::shared_ptr<qvfakeble::FakeBleCentral> central = std::make_shared<qvfakeble::FakeBleCentral>(clock);
    ServiceRegistry registry;

private:
    std::shared_ptr<ble::BleCentral> m_previousCentral;
};

TEST_F(HardwareViewModelsModuleTest, EachConnectedKindGivesItsOneViewModelForTheRun) {
    RegistrySetup setup(registry);
    hardwareViewModelsModule().registerServices(setup);
    const std::map<HardwareWalletType, std::shared_ptr<HardwareWalletViewModel>> own = {
        {HardwareWalletType::ledger, registry.get<LedgerViewModel>()},
        {HardwareWalletType::bitbox, registry.get<BitboxViewModel>()},
        {HardwareWalletType::trezor, registry.get<TrezorConnectViewModel>()},
    };
    for (const auto& [kind, expected] : own) {
        const std::shared_ptr<HardwareWalletViewModel> first = registry.get<HardwareWalletViewModel>(kind);
        ASSERT_TRUE(first) << static_cast<int>(kind);
        EXPECT_EQ(first->hardwareWalletType(), kind);
        EXPECT_EQ(first, expected) << static_cast<int>(kind);
        EXPECT_EQ(registry.get<HardwareWalletViewModel>(kind), first) << static_cast<int>(kind);
    }
}

TEST_F(HardwareViewModelsModuleTest, AnAirGappedKindIsAnArgumentError) {
    RegistrySetup setup(registry);
    hardwareViewModelsModule().registerServices(setup);
    for (HardwareWalletType kind : {HardwareWalletType::pastelle, HardwareWalletType::coldcard,
                                    HardwareWalletType::seedsigner, HardwareWalletType::keystone}) {
        try {
            registry.get<HardwareWalletViewModel>(kind);
            ADD_FAILURE() << "no error for " << static_cast<int>(kind);
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "This should not have happened, because airgapped Wallets don't need View Models");
        }
    }
}

TEST_F(HardwareViewModelsModuleTest, AViewModelIsMadeOnlyAtItsFirstRequest) {
    std::map<HardwareWalletType, int> made;
    HardwareViewModelMakers makers;
    makers.ledger = [&] {
        ++made[HardwareWalletType::ledger];
        return std::make_shared<LedgerViewModel>();
    };
    makers.bitbox = [&] {
        ++made[HardwareWalletType::bitbox];
        return std::make_shared<BitboxViewModel>();
    };
    makers.trezor = [&] {
        ++made[HardwareWalletType::trezor];
        TrezorConnectViewModel::Options options;
        options.trezorConnect = registry.get<TrezorConnect>();
        options.secureStorage = registry.get<SecureStorage>();
        return std::make_shared<TrezorConnectViewModel>(std::move(options));
    };
    registerHardwareViewModels(registry, std::move(makers));
    EXPECT_TRUE(made.empty());
    // A lookup that names no kind gets none and makes nothing.
    EXPECT_FALSE(registry.get<HardwareWalletViewModel>());
    EXPECT_TRUE(made.empty());

    registry.get<HardwareWalletViewModel>(HardwareWalletType::bitbox);
    registry.get<HardwareWalletViewModel>(HardwareWalletType::bitbox);
    EXPECT_EQ(made, (std::map<HardwareWalletType, int>{{HardwareWalletType::bitbox, 1}}));
    registry.get<HardwareWalletViewModel>(HardwareWalletType::trezor);
    registry.get<HardwareWalletViewModel>(HardwareWalletType::ledger);
    registry.get<HardwareWalletViewModel>(HardwareWalletType::trezor);
    EXPECT_EQ(made, (std::map<HardwareWalletType, int>{
                        {HardwareWalletType::ledger, 1}, {HardwareWalletType::bitbox, 1}, {HardwareWalletType::trezor, 1}}));
}

TEST_F(HardwareViewModelsModuleTest, TheModuleInstallsTheLedgerEthereumClient) {
    test::FakeLedgerBackend backend;
    std::shared_ptr<test::FakeLedgerDevice> device = backend.addDevice({"usb-1", "Nano X", LedgerConnectionType::usb});
    std::unique_ptr<LedgerInterface> usb = backend.createUsb();
    std::shared_ptr<LedgerConnection> connection = test::runTask(usb->connect(device->record()));
    ASSERT_TRUE(connection);
    qv::EthereumLedgerApp::setMaker(nullptr);
    EXPECT_FALSE(qv::EthereumLedgerApp::over(connection, "m/44'/60'/0'/0/0"));

    RegistrySetup setup(registry);
    hardwareViewModelsModule().registerServices(setup);
    EXPECT_TRUE(qv::EthereumLedgerApp::over(connection, "m/44'/60'/0'/0/0"));
}

} // namespace
} // namespace qv
