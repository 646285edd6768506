#pragma once
// The history row of one wallet transaction, and the texts it shows. Every text is computed when it is
// read, from the balance view model and the settings, so an observer of it follows their changes.

#include "app_core/app_store.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/history_items.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class TransactionListItem : public ActionListItem {
public:
    TransactionListItem(std::shared_ptr<TransactionInfo> transaction,
                        std::shared_ptr<BalanceViewModel> balanceViewModel,
                        std::shared_ptr<AppStore> appStore, QString key);

    // "<wallet type>_transaction_history_item_<id>_key".
    static QString keyFor(WalletType walletType, const QString& transactionId);

    std::shared_ptr<TransactionInfo> transaction;
    std::shared_ptr<BalanceViewModel> balanceViewModel;
    std::shared_ptr<AppStore> appStore;

    QDateTime date() const override { return transaction->date(); }
    const TransactionInfo* walletTransaction() const override { return transaction.get(); }
    // Equal when both show the same transaction in the same state, whatever their keys.
    bool equals(const ActionListItem& other) const override;
    const QString& keyIndex() const { return transaction->id(); }

    const BalanceDisplayMode* displayMode() const { return balanceViewModel->displayMode.get(); }
    double price() const { return balanceViewModel->price.get(); }
    QString formattedCryptoAmount() const;
    // Also keeps the fiat text in the transaction.
    QString formattedFiatAmount() const;
    QString formattedTitle() const;
    QString formattedStatus() const;
    QString formattedPendingStatus() const;
    int neededConfirmations() const;
    // The coin or token the transaction moved, on EVM, Solana and Tron wallets; none elsewhere and
    // whenever it cannot be resolved.
    CryptoCurrency::Ptr assetOfTransaction() const;
    bool hasTokens() const;

private:
    WalletType walletType() const { return balanceViewModel->wallet.get()->type(); }
    std::optional<double> fiatPrice() const;
};

// The confirmations after which a transaction of the wallet type counts as final: 10 for Monero, Haven
// and Zano, 3 for Wownero, 6 for a Litecoin peg-out, 0 otherwise.
int neededConfirmationsFor(WalletType walletType, const TransactionInfo& transaction);

// What the history appends to a row's title: " (replaced)" for a replaced Bitcoin transaction,
// " (failed)" or " (dropped)" for a sent transaction that was followed to that end, the call's name for an
// approval on chain 1, else nothing.
QString getTransactionType(WalletBase& wallet, const TransactionInfo& transaction);

} // namespace qv
