#pragma once
// The swap pages' decisions that need no widget: the limit pill, the swap button, the sync gate, the
// fiat field's text, the receive amount and chain badge of the confirmation, the currency picker's list,
// the typing delays and the address check before a trade.

#include "core/crypto_currency.h"
#include "core/sync_status.h"
#include "core/wallet_type.h"
#include "exchange/exchange_view_model_interface.h"
#include "l10n/texts.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace qv::newui {

// The word in the send amount field that means the whole balance, never an amount for the view model:
// the table's, so that it reads in the interface's language.
inline QString sendAllText() {
    return S::current().all();
}

// Synced or synced to the tip.
bool isSyncedStatus(const SyncStatusPtr& status);

// The shortest text that reads back as the value, at least one fraction digit, the fraction cut to 8.
QString limitNumberText(double value);
// The limit pill's text for a deposit amount (none without one), or none when it is within the limits.
std::optional<QString> limitPopupText(std::optional<double> amount, const ExchangeLimits& limits,
                                      const QString& currencyTitle);

struct SwapButtonInputs {
    bool hasSelectedProviders = false;
    QString receiveAddress;
    SyncStatusPtr status;
    QString depositAmount;
};
bool swapButtonDisabled(const SwapButtonInputs& inputs);
// A Monero, Bitcoin or Litecoin deposit of the coin itself, while the wallet is not synced.
bool shouldWaitTillSynced(const CryptoCurrency::Ptr& depositCurrency, const SyncStatusPtr& status);

// What the fiat field shows after the view model's fiat value changed; none keeps what is there (the two
// read as the same number, so a typed "12." stays against 12.00).
std::optional<QString> fiatFieldText(const QString& viewModelFiat, const QString& fieldText);

// The receive amount with at most 8 decimals, cut.
QString cutToEightDecimals(const QString& amount);
// A leading "bitcoincash:" removed.
QString withoutBitcoinCashPrefix(const QString& address);

// The network badge of a currency's icon, or none.
std::optional<QString> resolveChainBadgePath(const CryptoCurrency::Ptr& currency);
// The currency button's badge: its own, else that of the currency its tag names, else none.
std::optional<QString> currencyChainIconPath(const CryptoCurrency::Ptr& currency);

struct PickerFilter {
    bool isBitcoinWallet = false;
    // Tickers in capitals of the currencies with a balance; empty when the box has no balances.
    QSet<QString> balanceTickers;
    std::optional<WalletType> pickerWalletType;
};
// The currency picker's list; fewer than two entries means no picker opens.
std::vector<CryptoCurrency::Ptr> pickerCurrencies(std::vector<CryptoCurrency::Ptr> currencies,
                                                  const PickerFilter& filter);

// How long a typed send amount waits: longer while a THORChain or Chainflip provider is selected.
std::chrono::milliseconds depositAmountDelay(const std::vector<ExchangeProviderPtr>& selectedProviders);

// The address validator's message for an address of this currency, or none when it passes.
std::optional<QString> addressError(const QString& address, const CryptoCurrency::Ptr& currency);

} // namespace qv::newui
