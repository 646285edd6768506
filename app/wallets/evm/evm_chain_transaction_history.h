#pragma once
// The rows of an EVM wallet's history: one encrypted file per chain in the wallet's folder; the map holds
// the rows of the chain selected now.

#include "core/encryption_file_utils.h"
#include "core/transaction_history.h"
#include "core/wallet_info.h"
#include "wallets/evm/evm_chain_transaction_info.h"

#include <functional>
#include <memory>

namespace qv::evmchain {

class EVMChainTransactionHistory final : public TransactionHistoryBase {
public:
    using ChainIdSource = std::function<int()>;

    EVMChainTransactionHistory(std::shared_ptr<WalletInfo> walletInfo, QString password,
                               std::shared_ptr<EncryptionFileUtils> encryption, ChainIdSource chainId);

    // The file of the selected chain into the map (which is emptied first). A file that is missing or
    // cannot be read leaves the map empty; its rows that do not read are skipped.
    QCoro::Task<void> init();
    // Rows of another chain are not taken.
    void addOne(std::shared_ptr<TransactionInfo> transaction) override;
    void addMany(const std::vector<std::shared_ptr<TransactionInfo>>& transactions) override;
    // Writes the selected chain's rows to its file.
    QCoro::Task<void> save() override;

    QString filePath() const;
    static QString getTransactionHistoryFileName(int chainId);
    // The stored text of rows (the file's content before encryption).
    QString toJson() const;

private:
    std::shared_ptr<WalletInfo> m_walletInfo;
    QString m_password;
    std::shared_ptr<EncryptionFileUtils> m_encryption;
    ChainIdSource m_chainId;
};

} // namespace qv::evmchain
