#include "wallets/monero/monero_transaction_history.h"

#include "core/money.h"
#include "core_services/print_v.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/library_pool.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_wallet_addresses.h"
#include "wallets/monero/monero_wallet_api.h"

#include <QAnyStringView>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QTimeZone>

#include <limits>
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

// Each account's full and unlocked balance, read just before the rows of the history's last refresh.
struct AccountBalance {
    std::uint32_t account;
    std::uint64_t full;
    std::uint64_t unlocked;
};
std::vector<AccountBalance> readAccountBalances(void* wallet) {
    std::vector<AccountBalance> balances;
    const auto accounts = static_cast<std::uint32_t>(DRAZMEL(MONERO_Wallet_numSubaddressAccounts)(wallet));
    for (std::uint32_t account = 0; account < accounts; ++account)
        balances.push_back({account, DRAZMEL(MONERO_Wallet_balance)(wallet, account),
                            DRAZMEL(MONERO_Wallet_unlockedBalance)(wallet, account)});
    return balances;
}
// wallet path -> the balances read with its history's last refresh
std::map<QString, std::vector<AccountBalance>>& balancesAtRefresh() {
    static std::map<QString, std::vector<AccountBalance>> balances;
    return balances;
}
std::chrono::nanoseconds g_longestStretch{0};

int outgoingDirection() {
    static const int outgoing = *Drazmel::resolve<const int*>("MONERO_TransactionInfoDirection_Out");
    return outgoing;
}

// The lowest subaddress index the row names; the library lists them in ascending order. Read from the
// library's text in place: no string is made for it on each row.
int firstAddressIndex(void* info) {
    const char* const indices = DRAZMEL(MONERO_TransactionInfo_subaddrIndex)(info, ", ");
    if (indices == nullptr)
        return 0;
    std::int64_t first = 0;
    const char* at = indices;
    for (; *at >= '0' && *at <= '9' && first <= std::numeric_limits<int>::max(); ++at)
        first = first * 10 + (*at - '0');
    const bool ok = at != indices && (*at == '\0' || *at == ',') && first <= std::numeric_limits<int>::max();
    DRAZMEL(MONERO_free)(const_cast<char*>(indices));
    return ok ? static_cast<int>(first) : 0;
}

// Whether the library's UTF-8 `text` reads as `earlier`, without decoding it: ASCII is compared in place,
// anything else through the UTF-8 comparison.
bool sameText(const QString& earlier, const char* text) {
    const QChar* at = earlier.constData();
    const QChar* const end = at + earlier.size();
    for (const char* byte = text;; ++byte, ++at) {
        const auto value = static_cast<unsigned char>(*byte);
        if (value == 0)
            return at == end;
        if (value >= 0x80)
            return QAnyStringView::equal(earlier, QUtf8StringView(text));
        if (at == end || at->unicode() != value)
            return false;
    }
}

// A text of the library's: the earlier read's copy when it reads the same, so that a row read again
// makes no new string and frees none.
QString textFrom(const char* text, const QString* earlier) {
    if (text == nullptr)
        return {};
    QString out = earlier != nullptr && sameText(*earlier, text) ? *earlier : QString::fromUtf8(text);
    DRAZMEL(MONERO_free)(const_cast<char*>(text));
    return out;
}

// The tx keys of `ids`, read from the library on a worker: the read waits while the library's refresh
// holds the wallet, which a slow node can make long. Empty for a hash the wallet has no key of. Called
// with txHistoryMutex held, which a close waits for, so `wallet` stays open meanwhile.
QCoro::Task<std::vector<QString>> readTxKeysOnWorker(void* wallet, std::vector<QByteArray> ids) {
    const std::uintptr_t handle = handleValue(wallet);
    QFuture<std::vector<QString>> read = runLibraryCall([handle, ids = std::move(ids)] {
        void* const w = handleFrom(handle);
        std::vector<QString> keys;
        keys.reserve(ids.size());
        for (const QByteArray& id : ids) {
            QString key = takeText(DRAZMEL(MONERO_Wallet_getTxKey)(w, id.constData()));
            if (walletStatus(w) != 0) {
                (void)walletErrorString(w);
                key.clear();
            }
            keys.push_back(std::move(key));
        }
        return keys;
    });
    co_return co_await read;
}

// `earlier` is this row as an earlier read made it: what reads the same is taken from it (a date-time
// is costly to make, a copy is not; an equal text is shared, not made again), and its tx key, which never
// changes once asked for, is not asked again. Without an earlier row the key is the one asked for before,
// if any: the caller asks the library for the others.
Transaction transactionFrom(void* info, QString hash, const QTimeZone& zone, const Transaction* earlier,
                            const QHash<QString, QString>& keys) {
    Transaction t;
    t.displayLabel =
        textFrom(DRAZMEL(MONERO_TransactionInfo_label)(info), earlier ? &earlier->displayLabel : nullptr);
    t.hash = std::move(hash);
    const auto seconds = static_cast<qint64>(DRAZMEL(MONERO_TransactionInfo_timestamp)(info));
    t.timeStamp = earlier != nullptr && earlier->timeStamp.toSecsSinceEpoch() == seconds &&
                          earlier->timeStamp.timeZone() == zone
                      ? earlier->timeStamp
                      : QDateTime::fromMSecsSinceEpoch(seconds * 1000, zone);
    t.isSpend = DRAZMEL(MONERO_TransactionInfo_direction)(info) == outgoingDirection();
    t.amount = DRAZMEL(MONERO_TransactionInfo_amount)(info);
    t.paymentId =
        textFrom(DRAZMEL(MONERO_TransactionInfo_paymentId)(info), earlier ? &earlier->paymentId : nullptr);
    t.accountIndex = static_cast<int>(DRAZMEL(MONERO_TransactionInfo_subaddrAccount)(info));
    t.addressIndex = firstAddressIndex(info);
    t.blockheight = DRAZMEL(MONERO_TransactionInfo_blockHeight)(info);
    t.confirmations = DRAZMEL(MONERO_TransactionInfo_confirmations)(info);
    t.fee = DRAZMEL(MONERO_TransactionInfo_fee)(info);
    t.description = textFrom(DRAZMEL(MONERO_TransactionInfo_description)(info),
                             earlier ? &earlier->description : nullptr);
    if (earlier != nullptr)
        t.key = earlier->key;
    else if (const auto known = keys.constFind(t.hash); known != keys.constEnd())
        t.key = known.value();
    return t;
}

} // namespace

QCoro::Task<void> Transaction::readSubaddress() const {
    SubaddressText text = co_await readSubaddressOnWorker(accountIndex, addressIndex);
    m_address = std::move(text.address);
    m_subaddressLabel = std::move(text.label);
}

QCoro::Task<QString> Transaction::address() const {
    if (!m_address)
        co_await readSubaddress();
    co_return *m_address;
}

QCoro::Task<QString> Transaction::subaddressLabel() const {
    if (!m_subaddressLabel)
        co_await readSubaddress();
    co_return *m_subaddressLabel;
}

QCoro::Task<QVariantMap> Transaction::toMap() const {
    if (!m_address || !m_subaddressLabel)
        co_await readSubaddress();
    // QVariantMap sorts its keys; the details view lists them in this order, so it reads them by name.
    QVariantMap map;
    map.insert(QStringLiteral("displayLabel"), displayLabel);
    map.insert(QStringLiteral("subaddressLabel"), *m_subaddressLabel);
    map.insert(QStringLiteral("address"), *m_address);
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
    co_return map;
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
    if (txhistory() == nullptr) {
        g_refreshing = false;
        co_return;
    }
    AsyncMutex::Lock held = co_await txHistoryMutex().lock();
    // Taken again under the lock: a close that went first has dropped the wallet it was taken from.
    void* const history = txhistory();
    void* const w = currentWallet();
    if (history == nullptr || w == nullptr) {
        g_refreshing = false;
        co_return;
    }
    const std::uintptr_t handle = handleValue(history);
    const std::uintptr_t wallet = handleValue(w);
    const QString path = currentWalletPath();
    // The balances come first: whatever changes them later (a payment sent meanwhile) is in the rows too,
    // so the rows and the locked amount the "pending" row shows agree.
    QFuture<std::vector<AccountBalance>> refresh = runLibraryCall([handle, wallet] {
        std::vector<AccountBalance> balances = readAccountBalances(handleFrom(wallet));
        DRAZMEL(MONERO_TransactionHistory_refresh)
        (handleFrom(handle));
        return balances;
    });
    std::vector<AccountBalance> balances = co_await refresh;
    if (currentWallet() == w && currentWalletPath() == path)
        balancesAtRefresh()[path] = std::move(balances);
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
        // Taken again after every yield: a close or rename drops the caches of the path meanwhile.
        QHash<QString, Transaction>* cache = &txCache()[path];
        QHash<QString, QString>* keys = &txKeys()[path];
        // The zone is looked up once per read: a local date-time made from the process's zone settings
        // asks the system for them again on every row.
        const QTimeZone zone = QTimeZone::systemTimeZone();
        result.reserve(static_cast<std::size_t>(count));
        // The rows whose tx key the wallet was not asked for yet, by their place in the result.
        std::vector<std::size_t> unasked;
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
                cache = &txCache()[path];
                keys = &txKeys()[path];
            }
            void* const info = DRAZMEL(MONERO_TransactionHistory_transaction)(history, i);
            if (info == nullptr)
                continue;
            // One look-up per row: the cached record is the earlier form of this one and takes its place.
            QString hash = takeText(DRAZMEL(MONERO_TransactionInfo_hash)(info));
            const auto cached = cache->find(hash);
            const bool known = cached != cache->end();
            Transaction transaction =
                transactionFrom(info, std::move(hash), zone, known ? &cached.value() : nullptr, *keys);
            if (known) {
                cached.value() = std::move(transaction);
                result.push_back(cached.value());
            } else {
                if (!keys->contains(transaction.hash))
                    unasked.push_back(result.size());
                const QString key = transaction.hash;
                result.push_back(cache->insert(key, std::move(transaction)).value());
            }
        }
        if (stretch.isValid())
            g_longestStretch = std::max(g_longestStretch, std::chrono::nanoseconds(stretch.nsecsElapsed()));
        // The keys of new rows, asked of the library once per wallet, off the window's thread. They go into
        // the caches of the wallet read even if another became current meanwhile: they are that wallet's.
        if (!unasked.empty()) {
            std::vector<QByteArray> ids;
            ids.reserve(unasked.size());
            for (const std::size_t at : unasked)
                ids.push_back(result[at].hash.toUtf8());
            const std::vector<QString> read = co_await readTxKeysOnWorker(wallet, std::move(ids));
            auto& keysNow = txKeys()[path];
            auto& cacheNow = txCache()[path];
            for (std::size_t i = 0; i < unasked.size(); ++i) {
                Transaction& row = result[unasked[i]];
                keysNow.insert(row.hash, read[i]);
                row.key = read[i];
                if (const auto stored = cacheNow.find(row.hash); stored != cacheNow.end())
                    stored->key = read[i];
            }
        }
    }

    // The locked amounts are those read with the rows' refresh. Without one (rows the library refreshed by
    // itself) they are read now, on a worker: the account count waits while the library's refresh holds
    // the wallet, which a slow node can make long. A close waits for this lock.
    AsyncMutex::Lock held = co_await txHistoryMutex().lock();
    void* const w = currentWallet();
    if (w == nullptr)
        co_return result;
    std::vector<AccountBalance> balances;
    if (const auto found = balancesAtRefresh().find(currentWalletPath());
        found != balancesAtRefresh().end()) {
        balances = found->second;
    } else {
        const std::uintptr_t handle = handleValue(w);
        QFuture<std::vector<AccountBalance>> read =
            runLibraryCall([handle] { return readAccountBalances(handleFrom(handle)); });
        balances = co_await read;
        if (currentWallet() != w)
            co_return result;
    }
    for (const auto& [account, full, unlocked] : balances) {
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
    void* const wallet = currentWallet();
    if (history == nullptr || wallet == nullptr)
        throw MoneroWalletException(QStringLiteral("No wallet is open"));
    const QString path = currentWalletPath();
    const QByteArray id = hash.toUtf8();
    void* const info = DRAZMEL(MONERO_TransactionHistory_transactionById)(history, id.constData());
    if (info == nullptr)
        throw MoneroWalletException(QStringLiteral("No transaction ") + hash);
    Transaction transaction = transactionFrom(info, takeText(DRAZMEL(MONERO_TransactionInfo_hash)(info)),
                                              QTimeZone::systemTimeZone(), nullptr, txKeys()[path]);
    if (!txKeys()[path].contains(transaction.hash)) {
        std::vector<QByteArray> ids{transaction.hash.toUtf8()};
        transaction.key = (co_await readTxKeysOnWorker(wallet, std::move(ids))).front();
        txKeys()[path].insert(transaction.hash, transaction.key);
    }
    Transaction stored = txCache()[path].insert(hash, std::move(transaction)).value();
    co_return stored;
}

QCoro::Task<QString> getTxKey(QString hash) {
    AsyncMutex::Lock held = co_await txHistoryMutex().lock();
    void* const w = currentWallet();
    if (w == nullptr)
        co_return QString();
    const QString path = currentWalletPath();
    if (const auto known = txKeys()[path].constFind(hash); known != txKeys()[path].constEnd())
        co_return known.value();
    std::vector<QByteArray> ids{hash.toUtf8()};
    const QString key = (co_await readTxKeysOnWorker(w, std::move(ids))).front();
    txKeys()[path].insert(hash, key);
    co_return key;
}

void forgetHistoryHandle() {
    historyHandle() = HistoryHandle{};
}

void clearTransactionCaches(const QString& path) {
    txCache().erase(path);
    txKeys().erase(path);
    balancesAtRefresh().erase(path);
}

std::chrono::nanoseconds longestStretchWithoutYield() {
    return g_longestStretch;
}

} // namespace qv::monero
