#include "settings_test_support.h"
#include "stub_wallet.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "buy/provider_type.h"
#include "buy/view_model/buy_registrations.h"
#include "core_services/hardware/hardware_wallet_view_model.h"
#include "ramps/recording_launch.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

class Device : public HardwareWalletViewModel {
public:
    bool isConnected(WalletType) const override { return false; }
    QCoro::Task<> initWallet(std::shared_ptr<WalletBase>) override { co_return; }
};

std::shared_ptr<test::StubWallet> walletOf(const QString& name, std::optional<HardwareWalletType> device) {
    auto info = test::walletInfoFor(name, WalletType::bitcoin);
    info->hardwareWalletType = device;
    return std::make_shared<test::StubWallet>(info, nullptr, WalletType::bitcoin, device);
}

class BuyRegistrations : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        registry.registerSingleton(appStore);
        registry.registerSingleton(settings);
    }

    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    ServiceRegistry registry;
};

// Each provider is made with what is current at its look-up: the wallet of that moment, the device view
// model only for a hardware wallet, and the browser and launch page when the window has them.
TEST_F(BuyRegistrations, AProviderContextIsReadAtTheLookUp) {
    EXPECT_THROW(buyProviderContext(registry), std::logic_error);

    const auto software = walletOf(QStringLiteral("hot"), std::nullopt);
    appStore->wallet.set(software);
    BuyProviderContext bare = buyProviderContext(registry);
    EXPECT_EQ(bare.wallet, software);
    EXPECT_EQ(bare.hardwareWalletViewModel, nullptr);
    EXPECT_EQ(bare.linkOpener, nullptr);
    EXPECT_EQ(bare.ui, nullptr);
    EXPECT_EQ(bare.settings, settings);

    // As the registry hands them out: the view model of the wallet's device kind.
    const auto device = std::make_shared<Device>();
    registry.registerFactoryParam<HardwareWalletViewModel, HardwareWalletType>(
        [device](std::optional<HardwareWalletType> kind) -> std::shared_ptr<HardwareWalletViewModel> {
            return kind == HardwareWalletType::ledger ? device : std::make_shared<Device>();
        });
    test::RecordingBrowser browser;
    registry.registerSingleton(browser.opener());
    test::RecordingLaunchUi page;
    registry.registerSingleton(page.ui());
    RampEndpoints endpoints;
    endpoints.onramperApiHost = QStringLiteral("https://127.0.0.1:1");
    RampEndpoints::replace(endpoints);

    EXPECT_EQ(buyProviderContext(registry).hardwareWalletViewModel, nullptr);
    const auto cold = walletOf(QStringLiteral("cold"), HardwareWalletType::ledger);
    appStore->wallet.set(cold);
    const BuyProviderContext full = buyProviderContext(registry);
    RampEndpoints::replace(RampEndpoints::defaults());
    EXPECT_EQ(full.wallet, cold);
    EXPECT_EQ(full.hardwareWalletViewModel, device);
    EXPECT_EQ(full.linkOpener, registry.get<LinkOpener>());
    EXPECT_EQ(full.ui, registry.get<BuyLaunchUi>());
    EXPECT_EQ(full.endpoints.onramperApiHost, QStringLiteral("https://127.0.0.1:1"));
}

} // namespace
} // namespace qv
