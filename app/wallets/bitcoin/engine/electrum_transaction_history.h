#pragma once
// The transaction history of one Bitcoin-family wallet: the observable map the views follow and its
// encrypted file "transactions.json" in the wallet's directory.

#include "core/encryption_file_utils.h"
#include "core/transaction_history.h"
#include "core/wallet_info.h"
#include "wallets/bitcoin/engine/coalescing_writer.h"
#include "wallets/bitcoin/engine/electrum_transaction_info.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>

namespace qv {

class ElectrumTransactionHistory : public TransactionHistoryBase,
                                   public std::enable_shared_from_this<ElectrumTransactionHistory> {
public:
    // A stored "date" of this value marks a placeholder record of an old writer; it is dropped at load.
    static constexpr qint64 placeholderDate = 1168650000;

    ElectrumTransactionHistory(std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString password,
                               std::shared_ptr<WalletInfo> walletInfo);

    // Clears the map and loads the file; a failure is logged and keeps what loaded before it.
    QCoro::Task<void> init();
    // Writes the whole map; never fails outward. Saves asked for during a write become one more write.
    // A history held by a shared pointer stays alive until its saves end, even when its engine closes.
    QCoro::Task<void> save() override;
    // As save, but a failed write reaches the caller.
    QCoro::Task<void> saveOrThrow();
    void addOne(std::shared_ptr<TransactionInfo> transaction) override;
    void addMany(const std::vector<std::shared_ptr<TransactionInfo>>& transactions) override;
    QCoro::Task<void> changePassword(QString password);

    std::shared_ptr<ElectrumTransactionInfo> find(const QString& id) const;
    // A copy of a stored entry to change and add back: the history must see a new record for a
    // changed state, or its readers keep the old one.
    static std::shared_ptr<ElectrumTransactionInfo> copyOf(const ElectrumTransactionInfo& stored) {
        return std::make_shared<ElectrumTransactionInfo>(stored);
    }
    std::vector<std::shared_ptr<ElectrumTransactionInfo>> records() const;
    // Calls fn(record) for every record, in the map's order, without making a list of them: for the
    // passes that read every record of a long history. fn must not change the map.
    template <class F> void forEachRecord(F&& fn) const {
        transactions.forEach([&](const QString&, const std::shared_ptr<TransactionInfo>& record) {
            if (const auto* electrum = dynamic_cast<const ElectrumTransactionInfo*>(record.get()))
                fn(*electrum);
        });
    }
    // The records for which keep(record) holds, in the map's order: only those are copied out.
    template <class F> std::vector<std::shared_ptr<ElectrumTransactionInfo>> recordsWhere(F&& keep) const {
        std::vector<std::shared_ptr<ElectrumTransactionInfo>> out;
        transactions.forEach([&](const QString&, const std::shared_ptr<TransactionInfo>& record) {
            if (const auto* electrum = dynamic_cast<const ElectrumTransactionInfo*>(record.get());
                electrum && keep(*electrum))
                out.push_back(std::static_pointer_cast<ElectrumTransactionInfo>(record));
        });
        return out;
    }
    qint64 height() const { return m_height; }
    QString filePath() const;
    // What the file writer did: writes begun, for the engine's own accounting.
    int writesStarted() const { return m_writer.writesStarted(); }

private:
    // The file's text, in UTF-8.
    QByteArray encodeFile() const;
    std::uint64_t currentRevision() const;

    std::shared_ptr<EncryptionFileUtils> m_files;
    QString m_password;
    std::shared_ptr<WalletInfo> m_walletInfo;
    qint64 m_height = 0;
    CoalescingWriter m_writer;
    // What the last write that succeeded put into the file, under the password now in use.
    struct Written {
        QString path;
        QByteArray text;
        // The map's revision and the height the text was made of.
        std::uint64_t revision = 0;
        qint64 height = 0;
    };
    std::optional<Written> m_written;
    // A write begun under an earlier password must not mark its text as written under the new one.
    int m_passwordChanges = 0;
};

} // namespace qv
