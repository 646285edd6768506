#pragma once
// A Solana wallet's history records by id, kept in "solana_transactions.json" in the wallet's folder,
// encrypted with the wallet password. Writes are queued: they never overlap and run in the order asked.

#include "core/async_mutex.h"
#include "core/encryption_file_utils.h"
#include "core/transaction_history.h"
#include "core/wallet_info.h"
#include "wallets/solana/solana_transaction_info.h"

#include <memory>

namespace qv {

class SolanaTransactionHistory final : public TransactionHistoryBase {
public:
    SolanaTransactionHistory(std::shared_ptr<WalletInfo> walletInfo, QString password,
                             std::shared_ptr<EncryptionFileUtils> encryptionFileUtils);

    // Empties the map and loads the file; never fails: what cannot be read is logged and left out.
    QCoro::Task<void> init();
    // True when this write succeeded; a failure is logged and does not stop later writes.
    QCoro::Task<bool> saveAndConfirm();
    // Writes asked for from now on write nothing and answer false: the wallet is closed, and may be
    // removed.
    void close() { m_closed = true; }
    QCoro::Task<void> save() override;
    void addOne(std::shared_ptr<TransactionInfo> transaction) override;
    void addMany(const std::vector<std::shared_ptr<TransactionInfo>>& transactions) override;

    QString filePath() const;
    static constexpr const char* fileName = "solana_transactions.json";

private:
    std::shared_ptr<WalletInfo> m_walletInfo;
    QString m_password;
    std::shared_ptr<EncryptionFileUtils> m_encryptionFileUtils;
    AsyncMutex m_saveQueue;
    bool m_closed = false;
};

} // namespace qv
