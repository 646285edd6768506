#pragma once
// The rows of a Tron wallet's history in one encrypted file in the wallet's folder, and how the explorer's
// two lists are merged into them.

#include "core/encryption_file_utils.h"
#include "core/transaction_history.h"
#include "core/wallet_info.h"
#include "wallets/tron/clients/tron_transaction_model.h"
#include "wallets/tron/tron_transaction_info.h"

#include <functional>
#include <memory>

namespace qv::tronwallet {

class TronTransactionHistory final : public TransactionHistoryBase {
public:
    TronTransactionHistory(std::shared_ptr<WalletInfo> walletInfo, QString password,
                           std::shared_ptr<EncryptionFileUtils> encryption);

    // Empties the map and reads the file; a missing or unreadable file leaves what was read before the
    // failure, rows that do not read are skipped. Failures are logged.
    QCoro::Task<void> init();
    void addOne(std::shared_ptr<TransactionInfo> transaction) override;
    // Rows with an id already present replace it.
    void addMany(const std::vector<std::shared_ptr<TransactionInfo>>& transactions) override;
    // Writes the file; a failure is logged and not passed on.
    QCoro::Task<void> save() override;
    // Removes every row whose amount is in a currency of that symbol; the number removed.
    int removeBySymbol(const QString& symbol);

    QString filePath() const;
    QString toJson() const;

private:
    std::shared_ptr<WalletInfo> m_walletInfo;
    QString m_password;
    std::shared_ptr<EncryptionFileUtils> m_encryption;
};

// The currency of a TRC-20 contract, looked up once per contract and run.
using Trc20CurrencyLookup = std::function<QCoro::Task<CryptoCurrency::Ptr>(QString contractAddress)>;

// Rows of the account's transactions: failed, result-less and TRC-10 ones are skipped, a TRC-20 transfer is
// in its token, anything else in TRX; outgoing when the sender is `ownAddress`. Skipped entries are logged.
QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>>
rowsOfTransactions(TronGridPage page, QString ownAddress, Trc20CurrencyLookup currencyOf);
// Rows of the TRC-20 transfers that `known` lacks: fee 0, the token as the explorer names it.
std::vector<std::shared_ptr<TransactionInfo>> rowsOfTrc20(const TronGridPage& page, const QString& ownAddress,
                                                          const std::function<bool(const QString&)>& known);

} // namespace qv::tronwallet
