#include "wallets/monero/monero_transaction_history.h"

#include "core/money.h"
#include "core_services/print_v.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/library_pool.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_wallet_addresses.h"
#include "wallets/monero/monero_wallet_api.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QTimeZone>

#include <map>

namespace qv::monero {

namespace {

constexpr int kRowsPerYield = 25;

// The history handle belongs to one native wallet; a new current wallet gets its own.
struct HistoryHandle {
    void* wallet = nullptr;
    void* history = nullptr;
};
HistoryHandle& historyHandle() {
    static HistoryHandle handle;
    return handle;
}
void* txhistory() {
    void* const w = currentWallet();
    HistoryHandle& handle = historyHandle();
    if (w == nullptr)
        return nullptr;
    if (handle.wallet != w || handle.history == nullptr)
        handle = HistoryHandle{w, DRAZMEL(MONERO_Wallet_history)(w)};
    return handle.history;
}

// wallet path -> hash -> record / key
std::map<QString, QHash<QString, Transaction>>& txCache() {
    static std::map<QString, QHash<QString, Transaction>> cache;
    return cache;
}
std::map<QString, QHash<QString, QString>>& txKeys() {
    static std::map<QString, QHash<QString, QString>> keys;
    return keys;
}

bool g_refreshing = false;
std::chrono::nanoseconds g_longestStretch{0};

int outgoingDirection() {
    static const int outgoing = *Drazmel::resolve<const int*>("MONERO_TransactionInfoDirection_Out");
    return outgoing;
}

// The lowest subaddress index the row names; the library lists them in ascending order.
int firstAddressIndex(void* info) {
    const QString indices = takeText(DRAZMEL(MONERO_TransactionInfo_subaddrIndex)(info, ", "));
    bool ok = false;
    const int first = indices.section(QStringLiteral(", "), 0, 0).toInt(&ok);
    return ok ? first : 0;
}

// The zone is looked up once per read: a local date-time made from the process's zone settings asks the
// system for them again on every row.
Transaction transactionFrom(void* info, const QTimeZone& zone) {
    Transaction t;
    t.displayLabel = takeText(DRAZMEL(MONERO_TransactionInfo_label)(info));
    t.hash = takeText(DRAZMEL(MONERO_TransactionInfo_hash)(info));
    t.timeStamp = QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(DRAZMEL(MONERO_TransactionInfo_timestamp)(info)) * 1000, zone);
    t.isSpend = DRAZMEL(MONERO_TransactionInfo_direction)(info) == outgoingDirection();
    t.amount = DRAZMEL(MONERO_TransactionInfo_amount)(info);
    t.paymentId = takeText(DRAZMEL(MONERO_TransactionInfo_paymentId)(info));
    t.accountIndex = static_cast<int>(DRAZMEL(MONERO_TransactionInfo_subaddrAccount)(info));
    t.addressIndex = firstAddressIndex(info);
    t.blockheight = DRAZMEL(MONERO_TransactionInfo_blockHeight)(info);
    t.confirmations = DRAZMEL(MONERO_TransactionInfo_confirmations)(info);
    t.fee = DRAZMEL(MONERO_TransactionInfo_fee)(info);
    t.description = takeText(DRAZMEL(MONERO_TransactionInfo_description)(info));
    t.key = getTxKey(t.hash);
    return t;
}

} // namespace

QString Transaction::address() const {
    if (!m_address)
        m_address = getAddress(accountIndex, addressIndex);
    return *m_address;
}

QString Transaction::subaddressLabel() const {
    if (!m_subaddressLabel)
        m_subaddressLabel = getSubaddressLabel(accountIndex, addressIndex);
    return *m_subaddressLabel;
}

QVariantMap Transaction::toMap() const {
    // QVariantMap sorts its keys; the details view lists them in this order, so it reads them by name.
    QVariantMap map;
    map.insert(QStringLiteral("displayLabel"), displayLabel);
    map.insert(QStringLiteral("subaddressLabel"), subaddressLabel());
    map.insert(QStringLiteral("address"), address());
    map.insert(QStringLiteral("description"), description);
    map.insert(QStringLiteral("fee"), QVariant::fromValue<qulonglong>(fee));
    map.insert(QStringLiteral("confirmations"), QVariant::fromValue<qulonglong>(confirmations));
    map.insert(QStringLiteral("isPending"), isPending());
    map.insert(QStringLiteral("blockheight"), QVariant::fromValue<qulonglong>(blockheight));
    map.insert(QStringLiteral("accountIndex"), accountIndex);
    map.insert(QStringLiteral("addressIndex"), addressIndex);
    map.insert(QStringLiteral("paymentId"), paymentId);
    map.insert(QStringLiteral("amount"), QVariant::fromValue<qulonglong>(amount));
    map.insert(QStringLiteral("isSpend"), isSpend);
    map.insert(QStringLiteral("timeStamp"), timeStamp.toString(Qt::ISODateWithMs));
    map.insert(QStringLiteral("isConfirmed"), isConfirmed());
    map.insert(QStringLiteral("hash"), hash);
    return map;
}

MoneroTransactionInfo::MoneroTransactionInfo(const Transaction& t, const CryptoCurrency::Ptr& currency)
    : m_accountIndex(t.accountIndex) {
    const Money amount = Money::fromInt(BigInt(t.amount), currency);
    setId(idFor(t.hash, amount.toString(), t.accountIndex));
    setTxHash(t.hash);
    setHeight(static_cast<int>(t.blockheight));
    setDirection(t.isSpend ? TransactionDirection::outgoing : TransactionDirection::incoming);
    setDate(t.timeStamp);
    setIsPending(t.isPending());
    setAmount(amount);
    setFee(Money::fromInt(BigInt(t.fee), currency));
    setConfirmations(static_cast<int>(t.confirmations));
    additionalInfo().insert(QStringLiteral("key"), t.key);
    additionalInfo().insert(QStringLiteral("accountIndex"), t.accountIndex);
    additionalInfo().insert(QStringLiteral("addressIndex"), t.addressIndex);
}

QString MoneroTransactionInfo::idFor(const QString& hash, const QString& amountText, int accountIndex) {
    return hash + QLatin1Char('_') + amountText + QLatin1Char('_') + QString::number(accountIndex) +
           QStringLiteral("_0");
}

void YieldToEventLoop::await_suspend(std::coroutine_handle<> handle) const {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

AsyncMutex& txHistoryMutex() {
    static AsyncMutex mutex;
    return mutex;
}

QCoro::Task<void> refreshTransactions() {
    if (g_refreshing)
        co_return;
    g_refreshing = true;
    void* const history = txhistory();
    if (history == nullptr) {
        g_refreshing = false;
        co_return;
    }
    AsyncMutex::Lock held = co_await txHistoryMutex().lock();
    const std::uintptr_t handle = handleValue(history);
    QFuture<void> refresh = runLibraryCall([handle] {
        DRAZMEL(MONERO_TransactionHistory_refresh)
        (handleFrom(handle));
    });
    co_await refresh;
    co_await YieldToEventLoop{};
    g_refreshing = false;
}

int countOfTransactions() {
    void* const history = txhistory();
    return history == nullptr ? 0 : DRAZMEL(MONERO_TransactionHistory_count)(history);
}

QCoro::Task<std::vector<Transaction>> getAllTransactions() {
    std::vector<Transaction> result;
    {
        AsyncMutex::Lock held = co_await txHistoryMutex().lock();
        void* const history = txhistory();
        void* const wallet = currentWallet();
        if (history == nullptr)
            co_return result;
        // The wallet, its path and its history handle as the read began: a wallet opened meanwhile may
        // have been given a handle that was freed, so all three are compared.
        const QString path = currentWalletPath();
        const int count = DRAZMEL(MONERO_TransactionHistory_count)(history);
        auto& cache = txCache()[path];
        const QTimeZone zone = QTimeZone::systemTimeZone();
        result.reserve(static_cast<std::size_t>(count));
        g_longestStretch = std::chrono::nanoseconds{0};
        QElapsedTimer stretch;
        for (int i = 0; i < count; ++i) {
            if (i % kRowsPerYield == 0) {
                if (i > 0)
                    g_longestStretch =
                        std::max(g_longestStretch, std::chrono::nanoseconds(stretch.nsecsElapsed()));
                co_await YieldToEventLoop{};
                stretch.start();
                if (currentWallet() != wallet || txhistory() != history || currentWalletPath() != path) {
                    printV("Loop broken because the current wallet or its history changed");
                    break;
                }
            }
            void* const info = DRAZMEL(MONERO_TransactionHistory_transaction)(history, i);
            if (info == nullptr)
                continue;
            Transaction transaction = transactionFrom(info, zone);
            const QString hash = transaction.hash;
            result.push_back(cache.insert(hash, std::move(transaction)).value());
        }
        if (stretch.isValid())
            g_longestStretch = std::max(g_longestStretch, std::chrono::nanoseconds(stretch.nsecsElapsed()));
    }

    void* const w = currentWallet();
    if (w == nullptr)
        co_return result;
    const auto accounts = static_cast<std::uint32_t>(DRAZMEL(MONERO_Wallet_numSubaddressAccounts)(w));
    for (std::uint32_t account = 0; account < accounts; ++account) {
        const std::uint64_t full = DRAZMEL(MONERO_Wallet_balance)(w, account);
        const std::uint64_t unlocked = DRAZMEL(MONERO_Wallet_unlockedBalance)(w, account);
        if (unlocked >= full)
            continue;
        const bool explained = std::any_of(result.begin(), result.end(), [account](const Transaction& t) {
            return t.accountIndex == static_cast<int>(account) && !t.isConfirmed() &&
                   t.hash != QLatin1String("pending");
        });
        if (explained)
            continue;
        Transaction locked;
        locked.hash = QStringLiteral("pending");
        locked.amount = full - unlocked;
        locked.accountIndex = static_cast<int>(account);
        locked.timeStamp = QDateTime::currentDateTime();
        result.push_back(std::move(locked));
    }
    co_return result;
}

std::optional<Transaction> cachedTransaction(const QString& hash) {
    const auto& cache = txCache()[currentWalletKey()];
    if (const auto found = cache.constFind(hash); found != cache.constEnd())
        return found.value();
    return std::nullopt;
}

const QHash<QString, Transaction>& cachedTransactions() {
    return txCache()[currentWalletKey()];
}

QCoro::Task<Transaction> getTransaction(QString hash) {
    if (std::optional<Transaction> cached = cachedTransaction(hash))
        co_return *cached;
    AsyncMutex::Lock held = co_await txHistoryMutex().lock();
    void* const history = txhistory();
    if (history == nullptr)
        throw MoneroWalletException(QStringLiteral("No wallet is open"));
    const QByteArray id = hash.toUtf8();
    void* const info = DRAZMEL(MONERO_TransactionHistory_transactionById)(history, id.constData());
    if (info == nullptr)
        throw MoneroWalletException(QStringLiteral("No transaction ") + hash);
    Transaction transaction = transactionFrom(info, QTimeZone::systemTimeZone());
    Transaction stored = txCache()[currentWalletKey()].insert(hash, std::move(transaction)).value();
    co_return stored;
}

QString getTxKey(const QString& hash) {
    void* const w = currentWallet();
    if (w == nullptr)
        return {};
    auto& keys = txKeys()[currentWalletPath()];
    if (const auto found = keys.constFind(hash); found != keys.constEnd())
        return found.value();
    const QByteArray id = hash.toUtf8();
    QString key = takeText(DRAZMEL(MONERO_Wallet_getTxKey)(w, id.constData()));
    if (walletStatus(w) != 0) {
        (void)walletErrorString(w);
        key.clear();
    }
    keys.insert(hash, key);
    return key;
}

void forgetHistoryHandle() {
    historyHandle() = HistoryHandle{};
}

void clearTransactionCaches(const QString& path) {
    txCache().erase(path);
    txKeys().erase(path);
}

std::chrono::nanoseconds longestStretchWithoutYield() {
    return g_longestStretch;
}

} // namespace qv::monero
