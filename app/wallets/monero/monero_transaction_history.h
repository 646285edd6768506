#pragma once
// The library's transaction history of the current wallet read into our own records. Reads go under one
// lock and give way to the event loop every 25 rows; records and transaction keys are cached per wallet
// path (a later wallet can be given the same native handle, never the same path).

#include "core/async_mutex.h"
#include "core/crypto_currency.h"
#include "core/transaction_info.h"
#include "wallets/monero/monero_coins.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qv::monero {

// A transaction below this many confirmations is pending.
inline constexpr std::uint64_t kConfirmationsToSettle = 10;

// One library transaction.
class Transaction {
public:
    QString displayLabel;
    QString hash;
    QDateTime timeStamp;
    bool isSpend = false;
    std::uint64_t amount = 0;
    QString paymentId;
    int accountIndex = 0;
    int addressIndex = 0;
    std::uint64_t blockheight = 0;
    std::uint64_t confirmations = 0;
    std::uint64_t fee = 0;
    QString description;
    QString key;

    bool isPending() const { return confirmations < kConfirmationsToSettle; }
    bool isConfirmed() const { return !isPending(); }
    // Read from the current wallet on a worker the first time either is asked for, then kept with this
    // copy of the row, which must outlive the wait.
    QCoro::Task<QString> address() const;
    QCoro::Task<QString> subaddressLabel() const;
    // The sixteen keys in the order the details view lists them.
    QCoro::Task<QVariantMap> toMap() const;

private:
    QCoro::Task<void> readSubaddress() const;
    mutable std::optional<QString> m_address;
    mutable std::optional<QString> m_subaddressLabel;
};

// A history entry of a Monero wallet.
class MoneroTransactionInfo : public TransactionInfo {
public:
    MoneroTransactionInfo(const Transaction& transaction, const CryptoCurrency::Ptr& currency);
    int accountIndex() const { return m_accountIndex; }
    // hash "_" amount "_" account "_" 0
    static QString idFor(const QString& hash, const QString& amountText, int accountIndex);

private:
    int m_accountIndex;
};

// Resumes the awaiting coroutine from the event loop, after the events already queued.
struct YieldToEventLoop {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const;
    void await_resume() const noexcept {}
};

AsyncMutex& txHistoryMutex();
// Refreshes the library's history on a worker; a refresh already running makes this one do nothing.
QCoro::Task<void> refreshTransactions();
// Every row of the library's history, then one synthetic "pending" row per account whose locked funds
// no unconfirmed row explains. Stops early (keeping what it read) when the current wallet changes.
QCoro::Task<std::vector<Transaction>> getAllTransactions();
int countOfTransactions();
// The cached record, else the library's; throws MoneroWalletException when the library has none.
QCoro::Task<Transaction> getTransaction(QString hash);
// The cached record of the current wallet, without waiting; none when it was not read yet.
std::optional<Transaction> cachedTransaction(const QString& hash);
// All cached records of the current wallet by hash, read in place; valid until the next read or wallet
// change, so taken again after any wait.
const std::unordered_map<QString, Transaction, TransactionTextHash>& cachedTransactions();
// The change flags (isSpend) of one wallet's cached records, in one flat table keyed by the bytes of their
// hashes: an update looks up the transaction of every output, thousands of them, and a look-up in the
// records themselves reads a record and its hash text each.
class SpendFlags {
public:
    // The flag of the cached record of `hash`; none when no record of it is cached.
    std::optional<bool> of(const QString& hash) const;
    void rebuild(const std::unordered_map<QString, Transaction, TransactionTextHash>& records);
    // The flag of one record cached under `hash`, put in or changed in place; false, changing nothing,
    // when the table has no room left for it (made again by the next rebuild).
    bool set(const QString& hash, bool isSpend);
    // Changes with every rebuild and every flag put in or changed, and is never the same for two tables
    // (0 for one never built): a flag read at one version holds while the table is still at it.
    std::uint64_t version() const noexcept { return m_version; }

private:
    struct Slot {
        TxidBytes id{};
        bool used = false;
        bool isSpend = false;
    };
    std::size_t slotOf(const TxidBytes& id) const;
    // A power of two of them, at most half in use.
    std::vector<Slot> m_slots;
    int m_shift = 64;
    std::size_t m_used = 0;
    // Records whose hash is not a library hash text.
    QHash<QString, bool> m_others;
    std::uint64_t m_version = 0;
};
// Those of the current wallet's cached records, made again after a read that changed them; valid until the
// next read or wallet change, so taken again after any wait.
const SpendFlags& cachedSpendFlags();
// Asked of the library once per wallet, on a worker; empty when it has none.
QCoro::Task<QString> getTxKey(QString hash);
// The history handle is made again for the next current wallet.
void forgetHistoryHandle();
// Drops what is cached for the wallet at `path`.
void clearTransactionCaches(const QString& path);
// The longest time the last full read ran between two yields (the benchmark reads it).
std::chrono::nanoseconds longestStretchWithoutYield();

} // namespace qv::monero
