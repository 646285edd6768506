#pragma once
// Building and broadcasting Monero transactions through the library. The builds and the plain commit run
// on workers given only integers and the addresses of text copies made (and freed) here; every read of a
// pending transaction runs on the calling thread. Pending-transaction handles belong to the library.

#include "core/money.h"
#include "core/pending_transaction.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qv {
class TransactionPriority;
}

namespace qv::monero {

class MoneroWallet;

// One destination of a payment to several: the amount as decimal XMR text.
struct MoneroOutput {
    QString address;
    QString amount;
};

// What a build answers.
struct PendingTransactionDescription {
    std::uint64_t amount = 0;
    std::uint64_t fee = 0;
    QString hash;
    QString hex;
    std::uintptr_t pointerAddress = 0;
    std::uint64_t txCount = 0;
};

// The largest part of an animated code for the signer.
inline constexpr int kCommitUrFragmentLength = 120;

// Removes the source locations the library puts into its messages; a node's failure gets a hint first.
QString formatTransactionError(const QString& text);

// `amount` none spends the account's whole unlocked balance; `preferredInputs` are key images.
QCoro::Task<PendingTransactionDescription> createTransactionSync(int accountIndex, QString address,
                                                                 std::optional<QString> amount,
                                                                 std::vector<QString> preferredInputs,
                                                                 int priority);
QCoro::Task<PendingTransactionDescription>
createTransactionMultDest(int accountIndex, std::vector<MoneroOutput> outputs, int priority);
// Broadcasts (or, with `ur`, exports the unsigned set for the signer and answers its text). The outcome is
// the commit's own result and the pending transaction's status: the wallet's status is shared with its
// refresh thread and may hold an unrelated error. Starts two forced stores of the wallet, 5 s apart.
QCoro::Task<std::optional<QString>> commitTransactionFromPointerAddress(std::uintptr_t address, bool ur);

// The fee shown before building, by priority, in piconero: a fixed table; 0 for a priority of another
// family.
qint64 estimatedFeeFor(const TransactionPriority& priority);

class PendingMoneroTransaction : public PendingTransaction {
public:
    PendingMoneroTransaction(PendingTransactionDescription description, MoneroWallet* wallet);

    QString id() const override { return m_description.hash; }
    QString hex() const override { return m_description.hex; }
    Money amount() const override;
    Money fee() const override;
    QString amountFormatted() const override;
    // A view-only wallet hands the transaction to its signer, unless a Trezor signs it.
    bool shouldCommitUR() const override;
    QCoro::Task<void> commit() override;
    // {"xmr-txsigned": the unsigned set's animated-code text}, or empty when the library gave none.
    QCoro::Task<QMap<QString, QString>> commitUR() override;
    const PendingTransactionDescription& description() const { return m_description; }

private:
    void afterCommit();

    PendingTransactionDescription m_description;
    MoneroWallet* m_wallet;
    std::weak_ptr<bool> m_walletAlive;
};

} // namespace qv::monero
