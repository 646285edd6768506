#include "settings_test_support.h"
#include "stub_wallet.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "buy/view_model/classic_buy_view_models.h"
#include "core_services/service_registry.h"
#include "proxies/proxy_globals.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

const FiatCurrency* notOfferedForBuying() {
    for (const FiatCurrency* currency : FiatCurrency::all())
        if (!FiatCurrency::currenciesAvailableToBuyWith().contains(currency))
            return currency;
    return nullptr;
}

class ClassicBuyViewModels : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        registry.registerSingleton(appStore);
        registry.registerSingleton(settings);
        registerClassicBuyViewModels(registry);
    }
    void current(WalletType type) {
        appStore->wallet.set(std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("w"), type),
                                                                nullptr, type, std::nullopt));
    }

    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    ServiceRegistry registry;
};

TEST_F(ClassicBuyViewModels, TheAmountsCurrencyIsTheSettingsOneWhenItCanBuyElseUsd) {
    settings->fiatCurrency.set(&FiatCurrency::deserialize(QStringLiteral("EUR")));
    const auto euro = registry.get<BuyAmountViewModel>();
    EXPECT_EQ(euro->fiatCurrency.get()->raw(), QStringLiteral("EUR"));
    EXPECT_NE(registry.get<BuyAmountViewModel>(), euro); // a new one per request

    const FiatCurrency* other = notOfferedForBuying();
    ASSERT_NE(other, nullptr);
    settings->fiatCurrency.set(other);
    EXPECT_EQ(registry.get<BuyAmountViewModel>()->fiatCurrency.get(), &FiatCurrency::usd());
}

TEST_F(ClassicBuyViewModels, TheTypedAmountIsReadWithACommaAsAPoint) {
    const auto model = registry.get<BuyAmountViewModel>();
    const std::pair<const char*, double> cases[] = {{"12,5", 12.5}, {"7.25", 7.25}, {"", 0}, {"abc", 0}, {"1,2,3", 0}};
    for (const auto& [typed, expected] : cases) {
        model->amount.set(QString::fromLatin1(typed));
        EXPECT_DOUBLE_EQ(model->doubleAmount.get(), expected) << typed;
    }
}

TEST_F(ClassicBuyViewModels, ThePaymentFollowsTheCurrentWalletAndKnowsNoChainWithoutEvm) {
    ASSERT_EQ(evm(), nullptr); // this test links no EVM proxy
    const auto payment = registry.get<PaymentViewModel>();
    EXPECT_EQ(payment->currentWalletType.get(), WalletType::none);
    EXPECT_EQ(payment->detectedChainId.get(), std::nullopt);
    EXPECT_FALSE(payment->isProcessing.get());

    current(WalletType::bitcoin);
    EXPECT_EQ(payment->currentWalletType.get(), WalletType::bitcoin);
    EXPECT_EQ(payment->currentChainId.get(), std::nullopt);
    current(WalletType::polygon);
    EXPECT_EQ(payment->currentWalletType.get(), WalletType::polygon);
    EXPECT_EQ(payment->currentChainId.get(), std::nullopt);
    payment->detectedWalletType.set(WalletType::polygon);
    EXPECT_EQ(payment->detectedChainId.get(), std::nullopt);
}

} // namespace
} // namespace qv
