// How the swap page is found by its name: the arguments its openers pass, the swap from the send page
// among them, and the no-route page standing in while the registry has no exchange view model.
#include "ui/new/swap/swap_routes.h"

#include "settings_test_support.h"
#include "stub_wallet.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core_services/hardware/hardware_wallet_view_model.h"
#include "core_services/service_registry.h"
#include "send/pay_routing/any_pay_parser.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/new/send/any_pay_flow.h"
#include "ui/new/swap/new_swap_page.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <map>

namespace qv::test {
namespace {

TEST(SwapRoutesTest, TheSendPagesSwapIsASwapFromSendWithTheRecipientAndNoPaymentRequest) {
    AnyPaySwapIntent intent;
    intent.request = AnyPayParser::fromRaw(QStringLiteral("0x") + QStringLiteral("ab").repeated(20));
    intent.currency = CryptoCurrency::deserialize(currency_raw::baseth);
    intent.walletType = WalletType::base;
    intent.amount = Money(BigInt(5), intent.currency);
    const newui::NewSwapPageArgs fromSend = newui::swapPageArgumentsOf(
        newui::SwapFromSendPageArgs{SwapFromSendArgs::fromIntent(intent), nullptr});
    ASSERT_TRUE(fromSend.fromSend);
    EXPECT_EQ(fromSend.fromSend->recipientAddress, intent.recipientAddress());
    EXPECT_EQ(fromSend.fromSend->walletType, WalletType::base);
    EXPECT_EQ(fromSend.fromSend->amount, intent.amount);
    EXPECT_FALSE(fromSend.paymentRequest);
    EXPECT_FALSE(fromSend.depositBalanceByAsset) << "no balances without a balance view model";

    PaymentRequest request;
    request.address = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");
    const newui::NewSwapPageArgs fromHome = newui::swapPageArgumentsOf(
        std::pair<std::optional<PaymentRequest>, CryptoCurrency::Ptr>{request, intent.currency});
    EXPECT_FALSE(fromHome.fromSend);
    ASSERT_TRUE(fromHome.paymentRequest);
    EXPECT_EQ(fromHome.paymentRequest->address, request.address);
    EXPECT_EQ(fromHome.initialCurrency, intent.currency);
}

TEST(SwapRoutesTest, WithoutAnExchangeViewModelTheRegisteredPageIsTheNoRoutePage) {
    ServiceRegistry registry;
    RegistrySetup setup(registry);
    newSwapModule().registerServices(setup);
    ASSERT_TRUE(hasRegisteredPage(registry, QStringLiteral("NewSwapPage")));
    QWidget host;
    QWidget* page =
        buildRegisteredPage(registry, QStringLiteral("NewSwapPage"), std::any(), std::nullopt, &host);
    ASSERT_TRUE(page);
    EXPECT_FALSE(qobject_cast<newui::NewSwapPage*>(page));
    auto* text = page->findChild<QLabel*>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("No route defined for /exchange"));
}

class Device : public HardwareWalletViewModel {
public:
    bool isConnected(WalletType) const override { return true; }
    QCoro::Task<> initWallet(std::shared_ptr<WalletBase>) override { co_return; }
};

// The swap of a wallet on a connected device gets the view model of that device's kind, as the
// registry hands them out; any other wallet gets none.
TEST(SwapRoutesTest, AHardwareWalletsSwapGetsItsDevicesViewModel) {
    SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings(harness.load());
    auto appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
    ServiceRegistry registry;
    registry.registerSingleton(appStore);
    const auto walletOn = [](std::optional<HardwareWalletType> device) {
        auto info = walletInfoFor(QStringLiteral("w"), WalletType::bitcoin);
        info->hardwareWalletType = device;
        return std::make_shared<StubWallet>(info, nullptr, WalletType::bitcoin, device);
    };
    appStore->wallet.set(walletOn(HardwareWalletType::trezor));
    EXPECT_EQ(newui::swapHardwareWallet(registry), nullptr) << "no device view models registered";

    std::map<HardwareWalletType, std::shared_ptr<HardwareWalletViewModel>> devices;
    for (HardwareWalletType kind : {HardwareWalletType::ledger, HardwareWalletType::trezor, HardwareWalletType::bitbox})
        devices[kind] = std::make_shared<Device>();
    registry.registerFactoryParam<HardwareWalletViewModel, HardwareWalletType>(
        [&devices](std::optional<HardwareWalletType> kind) -> std::shared_ptr<HardwareWalletViewModel> {
            return kind ? devices.at(*kind) : nullptr;
        });
    for (const auto& [kind, device] : devices) {
        appStore->wallet.set(walletOn(kind));
        EXPECT_EQ(newui::swapHardwareWallet(registry), device) << static_cast<int>(kind);
    }
    for (std::optional<HardwareWalletType> other : {std::optional<HardwareWalletType>(),
                                                    std::optional<HardwareWalletType>(HardwareWalletType::keystone)}) {
        appStore->wallet.set(walletOn(other));
        EXPECT_EQ(newui::swapHardwareWallet(registry), nullptr);
    }
}

} // namespace
} // namespace qv::test
