#pragma once
// The current wallet's balances as display records, one per currency it holds, with their fiat values,
// and what the pages need around them: shown or hidden, the order of the asset list, the captions per
// wallet type, the combined fiat value and the coin's price. A new instance per asker; its reactions
// live as long as it does.

#include "app_core/amount_parsing_proxy.h"
#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "dashboard/currency_picker_rules.h"
#include "settings/fiat_currency.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

// One currency's balance as the cards show it. The sort keys are computed from the amounts when the
// record is made, never read back from the display texts.
struct BalanceRecord {
    std::shared_ptr<Balance> balance;
    QString fiatAvailableAmount;       // two decimals, no grouping; "●●●●●" while hidden
    QString fiatSecondAvailableAmount; // likewise; "0.00" without a second amount
    QString availableBalance;          // the crypto text; "●●●●●●" while hidden
    QString secondAvailableBalance;    // empty without a second amount
    CryptoCurrency::Ptr asset;
    const FiatCurrency* fiatCurrency = nullptr; // null while fiat is disabled
    QString formattedAssetTitle;
    std::optional<QString> languageCode; // none while hidden

    // The available amount in whole units, exact, over a common scale, and its fiat value at the
    // currency's own price.
    BigInt grossSortKey;
    double fiatSortKey = 0;

    friend bool operator==(const BalanceRecord&, const BalanceRecord&) = default;
};

// The order of the asset list: the pinned coin first, then (on EVM and Solana wallets) everything but
// empty tokens, then by the chosen key. Compares amounts, never display texts.
struct BalanceOrder {
    CryptoCurrency::Ptr pinned; // none when not pinned
    bool tokensWithFundsFirst = false;
    SortBalanceBy by = SortBalanceBy::FiatBalance;
    bool before(const BalanceRecord& a, const BalanceRecord& b) const;
};

class BalanceViewModel {
public:
    // Throws QovaException when no wallet is current.
    BalanceViewModel(std::shared_ptr<AppStore> appStore,
                     std::shared_ptr<FiatConversionStore> fiatConversionStore,
                     std::shared_ptr<SettingsStore> settingsStore);
    BalanceViewModel(const BalanceViewModel&) = delete;
    BalanceViewModel& operator=(const BalanceViewModel&) = delete;

    const std::shared_ptr<AppStore> appStore;
    const std::shared_ptr<FiatConversionStore> fiatConvertationStore;
    const std::shared_ptr<SettingsStore> settingsStore;

    reactive::Observable<std::shared_ptr<WalletBase>> wallet;
    reactive::Observable<bool> mwebEnabled{false};
    reactive::Observable<bool> isShowCard{true};

    reactive::Computed<double> price;
    reactive::Computed<const BalanceDisplayMode*> savedDisplayMode;
    reactive::Computed<const BalanceDisplayMode*> displayMode;
    reactive::Computed<bool> isFiatDisabled;
    reactive::Computed<SortBalanceBy> sortBalanceBy;
    reactive::Computed<bool> pinNativeToken;
    reactive::Computed<bool> isEVMCompatible;
    reactive::Computed<bool> isHomeScreenSettingsEnabled;
    reactive::Computed<bool> hasAccounts;
    reactive::Computed<QString> asset;
    reactive::Computed<QString> availableBalanceLabel;
    reactive::Computed<QString> additionalBalanceLabel;
    reactive::Computed<QString> secondAvailableBalanceLabel;
    reactive::Computed<QString> secondAdditionalBalanceLabel;
    reactive::Computed<bool> hasSecondAvailableBalance;
    reactive::Computed<bool> hasSecondAdditionalBalance;
    // In the wallet's own order.
    reactive::Computed<std::vector<BalanceRecord>> balances;
    reactive::Computed<std::vector<BalanceRecord>> formattedBalances;
    // Defined before showCombinedBalance, which reads it.
    reactive::Computed<QString> combinedFiatBalance;
    // A wallet of several currencies whose card shows their fiat total, while that total is known.
    reactive::Computed<bool> showCombinedBalance;

    // Displayable to hidden (counting the hide), anything else to displayable.
    void switchBalanceValue();
    // The fiat value of an account's balance at the coin's price with the fiat code; none while fiat
    // is disabled.
    std::optional<QString> accountFiatBalance(const Money& accountBalance) const;
    // Zero while hidden. Both throw QovaException "No balance for <wallet currency>" for a currency
    // the wallet has no entry for.
    Money additionalBalance(const CryptoCurrency::Ptr& currency) const;
    bool hasAdditionalBalance(const CryptoCurrency::Ptr& currency) const;
    // An amount as the balance cards show it (display digits, the language's grouping): every balance of
    // the home screen goes through this one formatter.
    QString amountText(const Money& amount) const;
    std::optional<BalanceRecord> getMainBalanceRecord(bool isLightningMode) const;
    std::optional<QString> getTokenAddressBasedOnWallet(const CryptoCurrency::Ptr& currency) const;

    // The ordering formattedBalances has now.
    BalanceOrder currentOrder() const;

private:
    void onWalletChange(const std::shared_ptr<WalletBase>& next);
    void checkMweb();
    std::vector<BalanceRecord> buildBalances() const;
    BalanceRecord record(const CryptoCurrency::Ptr& currency, const std::shared_ptr<Balance>& balance) const;
    std::optional<double> priceOf(const CryptoCurrency::Ptr& currency) const;

    std::vector<reactive::Disposer> m_reactions;
};

// What a currency picker shows of each balance record: the available amount and the currency's title and,
// unless fiat is off, the fiat amount with the fiat symbol and that amount as a number (none while it does
// not read as one, as hidden balances do not).
CurrencyPickerBalanceMap currencyPickerBalances(const BalanceViewModel& balances);

} // namespace qv
