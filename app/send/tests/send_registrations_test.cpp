// The device view model a send page's view model is made with: that of the current wallet's kind for
// a wallet on a connected device, looked up by that kind; none for any other wallet.
#include "send/send_registrations.h"

#include "core_services/hardware/hardware_wallet_view_model.h"
#include "core_services/service_registry.h"

#include "send_view_model_support.h"

#include <gtest/gtest.h>

#include <map>

namespace qv::test {
namespace {

class KindOnly : public HardwareWalletViewModel {
public:
    explicit KindOnly(HardwareWalletType kind) : m_kind(kind) {}
    HardwareWalletType hardwareWalletType() const override { return m_kind; }
    bool isConnected(WalletType) const override { return false; }
    QCoro::Task<> initWallet(std::shared_ptr<WalletBase>) override { co_return; }

private:
    HardwareWalletType m_kind;
};

TEST(SendRegistrationsTest, AWalletOnAConnectedDeviceGetsTheDeviceViewModelOfItsKind) {
    SendFixture f;
    ServiceRegistry registry;
    registry.registerSingleton<AppStore>(f.appStore);
    std::map<HardwareWalletType, std::shared_ptr<HardwareWalletViewModel>> devices;
    for (const HardwareWalletType kind : {HardwareWalletType::ledger, HardwareWalletType::trezor, HardwareWalletType::bitbox})
        devices[kind] = std::make_shared<KindOnly>(kind);
    std::vector<std::optional<HardwareWalletType>> asked;
    registry.registerFactoryParam<HardwareWalletViewModel, HardwareWalletType>(
        [&](std::optional<HardwareWalletType> kind) -> std::shared_ptr<HardwareWalletViewModel> {
            asked.push_back(kind);
            return kind ? devices.at(*kind) : nullptr;
        });

    struct Case {
        const char* name;
        std::optional<HardwareWalletType> wallet;
        std::optional<HardwareWalletType> held;
    };
    const std::vector<Case> cases{
        {"a software wallet", std::nullopt, std::nullopt},
        {"an air-gapped signer's wallet", HardwareWalletType::keystone, std::nullopt},
        {"a Ledger wallet", HardwareWalletType::ledger, HardwareWalletType::ledger},
        {"a Trezor wallet", HardwareWalletType::trezor, HardwareWalletType::trezor},
        {"a BitBox wallet", HardwareWalletType::bitbox, HardwareWalletType::bitbox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        f.useWallet(WalletType::bitcoin, QStringLiteral("Main"), c.wallet);
        const std::shared_ptr<HardwareWalletViewModel> held = currentWalletDeviceViewModel(registry);
        if (c.held) {
            EXPECT_EQ(held, devices.at(*c.held));
            EXPECT_EQ(asked, std::vector<std::optional<HardwareWalletType>>{c.held});
        } else {
            EXPECT_EQ(held, nullptr);
            EXPECT_TRUE(asked.empty()) << "no device kind is looked up";
        }
    }
    reactive::runInAction([&] { f.appStore->wallet.set(nullptr); });
    EXPECT_EQ(currentWalletDeviceViewModel(registry), nullptr);
}

} // namespace
} // namespace qv::test
