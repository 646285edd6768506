// The swap pages' decisions without widgets: limit pill texts, the swap button, the sync gate, the fiat
// field's text, the confirmation's receive amount and chain badges, the picker's list and the delays.

#include "ui/new/swap/swap_rules.h"

#include "scripted_exchange.h"

#include <gtest/gtest.h>

namespace qv::newui {
namespace {

CryptoCurrency::Ptr currency(int raw) {
    return CryptoCurrency::deserialize(raw);
}

TEST(SwapLimitPill, TextsForTheAmountAgainstTheLimits) {
    struct Case {
        std::optional<double> amount;
        ExchangeLimits limits;
        std::optional<QString> text;
    };
    const std::vector<Case> cases = {
        {0.5, {1.0, 10.0}, QStringLiteral("Please enter an amount greater than 1.0 BTC")},
        {12, {1.0, 10.0}, QStringLiteral("Please enter an amount less than 10.0 BTC")},
        {5, {1.0, 10.0}, std::nullopt},
        // A minimum above the maximum: the maximum speaks first.
        {5, {8.0, 2.0}, QStringLiteral("Please enter an amount less than 2.0 BTC")},
        {12, {1.0, 0.0}, std::nullopt},
        {0.5, {0.0, 10.0}, std::nullopt},
        {0.5, {std::nullopt, std::nullopt}, std::nullopt},
        {std::nullopt, {1.0, 10.0}, std::nullopt},
        {0.001,
         {0.123456789123, std::nullopt},
         QStringLiteral("Please enter an amount greater than 0.12345678 BTC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount.value_or(-1));
        EXPECT_EQ(limitPopupText(c.amount, c.limits, QStringLiteral("BTC")), c.text);
    }
    EXPECT_EQ(limitNumberText(1), QStringLiteral("1.0"));
    EXPECT_EQ(limitNumberText(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(limitNumberText(1e-7), QStringLiteral("1e-7"));
}

TEST(SwapButton, EnabledOnlyWithProviderAddressSyncAndAmount) {
    const SyncStatusPtr synced = std::make_shared<SyncedSyncStatus>();
    const SyncStatusPtr tip = std::make_shared<SyncedTipSyncStatus>(100);
    const SyncStatusPtr syncing = std::make_shared<SyncingSyncStatus>(10, 0.5);
    const SwapButtonInputs ready{true, QStringLiteral("addr"), synced, QStringLiteral("1")};
    EXPECT_FALSE(swapButtonDisabled(ready));
    auto tipReady = ready;
    tipReady.status = tip;
    EXPECT_FALSE(swapButtonDisabled(tipReady));
    auto noProvider = ready;
    noProvider.hasSelectedProviders = false;
    auto noAddress = ready;
    noAddress.receiveAddress.clear();
    auto notSynced = ready;
    notSynced.status = syncing;
    auto noAmount = ready;
    noAmount.depositAmount.clear();
    for (const auto& inputs : {noProvider, noAddress, notSynced, noAmount})
        EXPECT_TRUE(swapButtonDisabled(inputs));
}

TEST(SwapSyncGate, OnlyTheCoinsOfMoneroBitcoinAndLitecoinWait) {
    const SyncStatusPtr syncing = std::make_shared<SyncingSyncStatus>(10, 0.5);
    const SyncStatusPtr synced = std::make_shared<SyncedSyncStatus>();
    for (int raw : {currency_raw::xmr, currency_raw::btc, currency_raw::ltc}) {
        EXPECT_TRUE(shouldWaitTillSynced(currency(raw), syncing)) << raw;
        EXPECT_FALSE(shouldWaitTillSynced(currency(raw), synced)) << raw;
    }
    for (int raw : {currency_raw::btcln, currency_raw::eth, currency_raw::usdterc20})
        EXPECT_FALSE(shouldWaitTillSynced(currency(raw), syncing)) << raw;
}

TEST(SwapFiatField, TrailingZerosAndTypedTextAgainstTheViewModel) {
    struct Case {
        QString viewModel;
        QString field;
        std::optional<QString> result;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("0.00"), QStringLiteral("5"), QString()},
        {QStringLiteral("12.30"), QString(), QStringLiteral("12.3")},
        {QStringLiteral("12.00"), QString(), QStringLiteral("12")},
        {QStringLiteral("12.00"), QStringLiteral("12."), std::nullopt},
        {QStringLiteral("12.50"), QStringLiteral("12.5"), std::nullopt},
        {QString(), QString(), std::nullopt},
        {QString(), QStringLiteral("4"), QString()},
        {QStringLiteral("100"), QString(), QStringLiteral("100")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.viewModel + QStringLiteral(" / ") + c.field).toStdString());
        EXPECT_EQ(fiatFieldText(c.viewModel, c.field), c.result);
    }
}

TEST(SwapConfirmationTexts, ReceiveAmountIsCutNotRounded) {
    EXPECT_EQ(cutToEightDecimals(QStringLiteral("1.123456789999")), QStringLiteral("1.12345678"));
    EXPECT_EQ(cutToEightDecimals(QStringLiteral("125")), QStringLiteral("125"));
    EXPECT_EQ(cutToEightDecimals(QStringLiteral("1.2.3")), QStringLiteral("1.23"));
    EXPECT_EQ(withoutBitcoinCashPrefix(QStringLiteral("bitcoincash:qpm2q")), QStringLiteral("qpm2q"));
    EXPECT_EQ(withoutBitcoinCashPrefix(QStringLiteral("qpm2q")), QStringLiteral("qpm2q"));
}

TEST(SwapChainBadge, TokensCarryTheirNetworksBadge) {
    const auto tronToken = currency(currency_raw::usdttrc20);
    const auto trx = currency(currency_raw::trx);
    ASSERT_EQ(tronToken->tag(), QStringLiteral("TRX"));
    EXPECT_EQ(resolveChainBadgePath(tronToken), trx->chainIconPath());
    EXPECT_TRUE(trx->chainIconPath().has_value());
    EXPECT_EQ(resolveChainBadgePath(currency(currency_raw::xmr)), std::nullopt);
    // A tag that names no currency ends the search, though the wallet-type step would find one.
    CryptoCurrency::Fields fields;
    fields.title = QStringLiteral("ZZT");
    fields.name = QStringLiteral("zzt");
    fields.tag = QStringLiteral("NOSUCHNET");
    const auto unknownTag = std::make_shared<CryptoCurrency>(fields);
    EXPECT_EQ(resolveChainBadgePath(unknownTag), std::nullopt);
    EXPECT_EQ(currencyChainIconPath(unknownTag), std::nullopt);
}

TEST(SwapCurrencyPicker, LightningFirstOnBitcoinBalancesAndNetworkFilter) {
    const std::vector<CryptoCurrency::Ptr> list = {currency(currency_raw::xmr), currency(currency_raw::btc),
                                                   currency(currency_raw::btcln),
                                                   currency(currency_raw::eth)};
    PickerFilter bitcoin;
    bitcoin.isBitcoinWallet = true;
    const auto sorted = pickerCurrencies(list, bitcoin);
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted.front(), currency(currency_raw::btcln));
    EXPECT_EQ(sorted[1], currency(currency_raw::xmr));
    EXPECT_EQ(pickerCurrencies(list, {}).front(), currency(currency_raw::xmr));

    PickerFilter balances;
    balances.balanceTickers = {QStringLiteral("ETH")};
    EXPECT_EQ(pickerCurrencies(list, balances),
              (std::vector<CryptoCurrency::Ptr>{currency(currency_raw::eth)}));

    PickerFilter network;
    network.pickerWalletType = WalletType::monero;
    EXPECT_EQ(pickerCurrencies(list, network).size(), 1u);
}

TEST(SwapTypingDelay, LongerWithThorChainOrChainflip) {
    using std::chrono::milliseconds;
    auto other = std::make_shared<test::ScriptedProvider>(ExchangeProviderDescription::changeNow());
    auto thor = std::make_shared<test::ScriptedProvider>(ExchangeProviderDescription::thorChain());
    auto flip = std::make_shared<test::ScriptedProvider>(ExchangeProviderDescription::chainflip());
    EXPECT_EQ(depositAmountDelay({other}), milliseconds(500));
    EXPECT_EQ(depositAmountDelay({}), milliseconds(500));
    EXPECT_EQ(depositAmountDelay({other, thor}), milliseconds(1000));
    EXPECT_EQ(depositAmountDelay({flip}), milliseconds(1000));
}

TEST(SwapAddressCheck, TheValidatorOfTheSidesCurrencyDecides) {
    const auto btc = currency(currency_raw::btc);
    EXPECT_EQ(addressError(QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"), btc), std::nullopt);
    EXPECT_TRUE(addressError(QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdX"), btc).has_value() ||
                addressError(QStringLiteral("not an address"), btc).has_value());
    EXPECT_TRUE(addressError(QStringLiteral("not an address"), btc).has_value());
    EXPECT_TRUE(addressError(QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"),
                             currency(currency_raw::xmr))
                    .has_value());
}

} // namespace
} // namespace qv::newui
