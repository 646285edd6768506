#pragma once
// Fee priorities: which a wallet type offers, the one chosen for it (kept per wallet type by the
// settings), and the labels and limits the send, swap and replace-by-fee pages show.

#include "lifecycle/wallet_change_listener_view_model.h"
#include "settings/fiat_currency.h"

#include <qvreactive/reactive.h>

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

class TransactionPriority;

// The priorities of a wallet type in display order; empty where the type (or EVM chain) has none.
// BNB Smart Chain without a chain id is chain 56. Throws BadWalletTypeException for the types that
// are not part of the application (Wownero, Zano, Decred).
QList<const TransactionPriority*> priorityForWalletType(WalletType type,
                                                        std::optional<int> chainId = std::nullopt);

// Follows the current wallet and reads everything from the settings and the wallet when asked, so a
// switch is seen at once.
class FeesViewModel : public WalletChangeListenerViewModel {
public:
    // Repairs the stored priority: Bitcoin's Custom becomes Medium (a custom rate is never carried into
    // a new send), and a priority the wallet's list does not hold becomes the list's first.
    explicit FeesViewModel(std::shared_ptr<AppStore> appStore);

    // The wallet the fees are for: the current one, and the last one while none is current (a closing
    // wallet leaves the page's cells reading it until the page goes).
    reactive::Observable<std::shared_ptr<WalletBase>> feesWallet;
    reactive::Computed<WalletType> walletType;
    // Nano and Banano have no fees.
    reactive::Computed<bool> hasFees;
    reactive::Computed<bool> hasFeesPriority;
    reactive::Computed<bool> isElectrumWallet;
    // Satoshi per byte.
    reactive::Computed<qint64> customBitcoinFeeRate;
    void setCustomBitcoinFeeRate(qint64 rate);
    reactive::Computed<const FiatCurrency*> fiatCurrency;

    // The stored priority; none for a wallet without priorities. Throws BadWalletTypeException
    // "Unexpected type ..." when a wallet with priorities has none stored.
    const TransactionPriority* transactionPriority() const;
    // Ten times the Bitcoin wallet's Fast rate; none while the server gave no Fast rate, and for every
    // other wallet.
    std::optional<int> maxCustomFeeRate() const;
    // The chosen priority is its family's slowest (never on Arbitrum, never for Zcash).
    bool isLowFee() const;
    bool isFiatDisabled() const;

    const TransactionPriority* setTransactionPriority(const TransactionPriority* priority);
    // Stores the wallet type's default (Medium, or Monero's Automatic); nothing without priorities.
    void setDefaultTransactionPriority();
    // The rate a Bitcoin-family payment of that priority pays, as the fee row and the fee sheet show it:
    // the wallet's rate (sat/byte), for Custom the custom value (0 when none). None for every other
    // wallet, and where the server gave the wallet no estimate: a rate of 0 is no rate.
    std::optional<int> feeRate(const TransactionPriority& priority,
                               std::optional<int> customValue = std::nullopt) const;
    // A Bitcoin-family priority other than Custom for which the wallet has no estimate from its server.
    bool lacksFeeEstimate(const TransactionPriority& priority) const;
    // "Medium (12 sat/byte)" for the Bitcoin family with the rate of feeRate, "Medium (no estimate)"
    // without one; the priority's own text elsewhere.
    QString displayFeeRate(const TransactionPriority& priority,
                           std::optional<int> customValue = std::nullopt) const;
    // "12 sat/byte": feeRate with the unit of the priority's coin; none where feeRate has none.
    std::optional<QString> feeRateText(const TransactionPriority& priority,
                                       std::optional<int> customValue = std::nullopt) const;
    // Where Custom sits in the list, for a Bitcoin wallet; none otherwise.
    std::optional<int> getCustomPriorityIndex(const QList<const TransactionPriority*>& priorities) const;

    QString toString() const;

protected:
    void onWalletChange(const std::shared_ptr<WalletBase>& newWallet) override;

private:
    std::optional<int> chainId() const;

    std::shared_ptr<AppStore> m_appStore;
};

} // namespace qv
