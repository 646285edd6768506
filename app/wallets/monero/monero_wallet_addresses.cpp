#include "wallets/monero/monero_wallet_addresses.h"

#include "core/amount_text.h"
#include "core/subaddress.h"
#include "core/transaction_history.h"
#include "core/wallet_info.h"
#include "core/wallet_info_address_info.h"
#include "core_services/payment_uri.h"
#include "core_services/print_v.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/library_pool.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_transaction_history.h"
#include "wallets/monero/monero_wallet_api.h"

#include <QCoroFuture>
#include <QHash>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::monero {

namespace {

// path -> account -> subaddress -> address
std::map<QString, std::map<int, std::map<int, QString>>>& addressCache() {
    static std::map<QString, std::map<int, std::map<int, QString>>> cache;
    return cache;
}
std::map<QString, std::vector<MoneroAccount>>& cachedAccounts() {
    static std::map<QString, std::vector<MoneroAccount>> cache;
    return cache;
}

// What each subaddress received over the incoming rows, by (account, index): the row names its
// subaddresses by index, and their address texts are needed only for the ones listed.
struct TransactionDetails {
    QHash<quint64, std::pair<std::uint64_t, int>> totals;
    int count = -1;
    QString walletKey;
};
TransactionDetails& ttDetails() {
    static TransactionDetails details;
    return details;
}
int& listedAccount() {
    static int account = 0;
    return account;
}

quint64 subaddressKey(std::uint32_t account, std::uint32_t index) {
    return (quint64(account) << 32) | index;
}

QString summaryLabel(int index, const QString& stored) {
    return subaddressDisplayLabel(index, stored);
}

// The subaddress indices of a row ("0", "2,5"), each once; a part that is no index counts as the primary
// address, as does an empty list.
void parseSubaddressIndices(std::string_view text, std::vector<std::uint32_t>& indices) {
    indices.clear();
    while (true) {
        const std::size_t comma = text.find(',');
        std::string_view part = text.substr(0, comma);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ')
            part.remove_suffix(1);
        std::uint32_t index = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), index);
        if (error != std::errc() || end != part.data() + part.size() || index > 0x7fffffffu)
            index = 0;
        if (std::find(indices.begin(), indices.end(), index) == indices.end())
            indices.push_back(index);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
}

// What the incoming rows of `history` paid to each subaddress; thread-agnostic.
QHash<quint64, std::pair<std::uint64_t, int>> readTransactionTotals(void* history, int count) {
    QHash<quint64, std::pair<std::uint64_t, int>> totals;
    std::vector<std::uint32_t> indices;
    const int outgoing = *Drazmel::resolve<const int*>("MONERO_TransactionInfoDirection_Out");
    for (int i = 0; i < count; ++i) {
        void* const info = DRAZMEL(MONERO_TransactionHistory_transaction)(history, i);
        if (info == nullptr || DRAZMEL(MONERO_TransactionInfo_direction)(info) == outgoing)
            continue;
        const char* const text = DRAZMEL(MONERO_TransactionInfo_subaddrIndex)(info, ",");
        parseSubaddressIndices(text == nullptr ? std::string_view() : std::string_view(text), indices);
        if (text != nullptr)
            DRAZMEL(MONERO_free)(const_cast<char*>(text));
        const auto account = static_cast<std::uint32_t>(DRAZMEL(MONERO_TransactionInfo_subaddrAccount)(info));
        const std::uint64_t amount = DRAZMEL(MONERO_TransactionInfo_amount)(info);
        for (const std::uint32_t index : indices) {
            auto& total = totals[subaddressKey(account, index)];
            total.first += amount;
            ++total.second;
        }
    }
    return totals;
}

void rebuildTransactionDetails(void* wallet) {
    void* const history = DRAZMEL(MONERO_Wallet_history)(wallet);
    const int count = history == nullptr ? 0 : DRAZMEL(MONERO_TransactionHistory_count)(history);
    TransactionDetails& details = ttDetails();
    const QString key = currentWalletKey();
    if (count == details.count && key == details.walletKey)
        return;
    details.totals = readTransactionTotals(history, count);
    details.count = count;
    details.walletKey = key;
}

SubaddressSummary summaryOf(int account, int index, const QString& storedLabel) {
    SubaddressSummary summary;
    summary.addressIndex = index;
    summary.accountIndex = account;
    summary.address = getAddress(account, index);
    if (const auto total = ttDetails().totals.constFind(
            subaddressKey(static_cast<std::uint32_t>(account), static_cast<std::uint32_t>(index)));
        total != ttDetails().totals.cend()) {
        summary.received = total->first;
        summary.txCount = total->second;
    }
    summary.label = summaryLabel(index, storedLabel);
    return summary;
}

} // namespace

QString currentWalletKey() {
    void* const w = currentWallet();
    return w == nullptr ? QString() : currentWalletPath();
}

void clearWalletCaches(const QString& path) {
    addressCache().erase(path);
    cachedAccounts().erase(path);
    clearTransactionCaches(path);
    if (ttDetails().walletKey == path)
        ttDetails() = TransactionDetails{};
}

void forgetTransactionDetails() {
    ttDetails() = TransactionDetails{};
}

int numSubaddresses(int accountIndex) {
    void* const w = currentWallet();
    if (w == nullptr || accountIndex < 0)
        return 0;
    return static_cast<int>(
        DRAZMEL(MONERO_Wallet_numSubaddresses)(w, static_cast<std::uint32_t>(accountIndex)));
}

QString getAddress(int accountIndex, int addressIndex) {
    void* const w = currentWallet();
    if (w == nullptr)
        return QStringLiteral("<wallet not ready (%1:%2)>").arg(accountIndex).arg(addressIndex);
    if (accountIndex < 0 || addressIndex < 0)
        throw MoneroWalletException(
            QStringLiteral("No address %1 in account %2").arg(addressIndex).arg(accountIndex));
    const QString key = currentWalletKey();
    auto& cached = addressCache()[key];
    if (const auto account = cached.find(accountIndex); account != cached.end())
        if (const auto found = account->second.find(addressIndex); found != account->second.end())
            return found->second;
    const int accounts = static_cast<int>(DRAZMEL(MONERO_Wallet_numSubaddressAccounts)(w));
    if (accountIndex > accounts)
        throw MoneroWalletException(
            QStringLiteral("No account %1: the wallet has %2").arg(accountIndex).arg(accounts));
    if (accountIndex == accounts)
        DRAZMEL(MONERO_Wallet_addSubaddressAccount)(w, "");
    int count = numSubaddresses(accountIndex);
    // One past the last is made on request; further ones would lie beyond the look-ahead.
    if (addressIndex == count) {
        DRAZMEL(MONERO_Wallet_addSubaddress)(w, static_cast<std::uint32_t>(accountIndex), "");
        count = numSubaddresses(accountIndex);
    }
    if (addressIndex >= count)
        throw MoneroWalletException(QStringLiteral("No address %1 in account %2: it has %3")
                                        .arg(addressIndex)
                                        .arg(accountIndex)
                                        .arg(count));
    const QString address = takeText(DRAZMEL(MONERO_Wallet_address)(
        w, static_cast<std::uint64_t>(accountIndex), static_cast<std::uint64_t>(addressIndex)));
    if (!address.isEmpty())
        cached[accountIndex][addressIndex] = address;
    return address;
}

QString getSubaddressLabel(int accountIndex, int addressIndex) {
    void* const w = currentWallet();
    if (w == nullptr || accountIndex < 0 || addressIndex < 0)
        return {};
    return takeText(DRAZMEL(MONERO_Wallet_getSubaddressLabel)(w, static_cast<std::uint32_t>(accountIndex),
                                                              static_cast<std::uint32_t>(addressIndex)));
}

void refreshSubaddresses(int accountIndex) {
    listedAccount() = accountIndex;
}

void addSubaddressNative(int accountIndex, const QString& label) {
    if (void* w = currentWallet(); w != nullptr && accountIndex >= 0)
        DRAZMEL(MONERO_Wallet_addSubaddress)
    (w, static_cast<std::uint32_t>(accountIndex), label.toUtf8().constData());
    listedAccount() = accountIndex;
}

std::vector<SubaddressSummary> getAllSubaddresses() {
    const int account = listedAccount();
    std::vector<SubaddressSummary> summaries;
    void* const w = currentWallet();
    if (w != nullptr) {
        rebuildTransactionDetails(w);
        const int count = numSubaddresses(account);
        for (int i = count - 1; i >= 0; --i)
            summaries.push_back(summaryOf(account, i, getSubaddressLabel(account, i)));
    }
    if (summaries.empty()) {
        SubaddressSummary empty;
        empty.accountIndex = account;
        empty.address = getAddress(account, 0);
        empty.label = summaryLabel(0, getSubaddressLabel(account, 0));
        summaries.push_back(std::move(empty));
    }
    return summaries;
}

QCoro::Task<std::vector<SubaddressSummary>> listSubaddressesOnWorker(int account) {
    // The listed account is process-wide; it is set again before each read of it below.
    const auto onTheWindowsThread = [account] {
        listedAccount() = account;
        return getAllSubaddresses();
    };
    listedAccount() = account;
    void* const w = currentWallet();
    if (w == nullptr || account < 0)
        co_return onTheWindowsThread();
    // The reads wait while the library's refresh holds the wallet, which a slow node can make long; the
    // window's thread only puts the answers together. A close waits for this lock.
    AsyncMutex::Lock held = co_await txHistoryMutex().lock();
    const QString key = currentWalletKey();
    if (currentWallet() != w || key.isEmpty())
        co_return onTheWindowsThread();
    const auto& cachedAddresses = addressCache()[key][account];
    std::vector<int> known;
    for (const auto& [index, address] : cachedAddresses)
        known.push_back(index);
    const int knownCount = ttDetails().walletKey == key ? ttDetails().count : -1;
    struct Book {
        int count = 0;
        std::vector<QString> labels;
        std::map<int, QString> addresses;
        int historyCount = 0;
        std::optional<QHash<quint64, std::pair<std::uint64_t, int>>> totals;
    };
    const std::uintptr_t handle = handleValue(w);
    QFuture<Book> read = runLibraryCall([handle, account, known, knownCount] {
        void* const wallet = handleFrom(handle);
        Book book;
        void* const history = DRAZMEL(MONERO_Wallet_history)(wallet);
        book.historyCount = history == nullptr ? 0 : DRAZMEL(MONERO_TransactionHistory_count)(history);
        if (book.historyCount != knownCount)
            book.totals = readTransactionTotals(history, book.historyCount);
        // An account the wallet lacks is left to the window's path, which adds it as a read would.
        if (static_cast<std::size_t>(account) >= DRAZMEL(MONERO_Wallet_numSubaddressAccounts)(wallet))
            return book;
        const auto index = static_cast<std::uint32_t>(account);
        book.count = static_cast<int>(DRAZMEL(MONERO_Wallet_numSubaddresses)(wallet, index));
        for (int i = 0; i < book.count; ++i) {
            const auto at = static_cast<std::uint32_t>(i);
            book.labels.push_back(takeText(DRAZMEL(MONERO_Wallet_getSubaddressLabel)(wallet, index, at)));
            if (!std::binary_search(known.begin(), known.end(), i))
                book.addresses[i] = takeText(DRAZMEL(MONERO_Wallet_address)(wallet, index, at));
        }
        return book;
    });
    const Book book = co_await read;
    if (currentWallet() != w || currentWalletKey() != key)
        co_return onTheWindowsThread();
    if (book.totals) {
        TransactionDetails& details = ttDetails();
        details.totals = *book.totals;
        details.count = book.historyCount;
        details.walletKey = key;
    }
    auto& addresses = addressCache()[key][account];
    for (const auto& [index, address] : book.addresses)
        if (!address.isEmpty())
            addresses[index] = address;
    if (book.count == 0)
        co_return onTheWindowsThread();
    std::vector<SubaddressSummary> summaries;
    for (int i = book.count - 1; i >= 0; --i)
        summaries.push_back(summaryOf(account, i, book.labels[static_cast<std::size_t>(i)]));
    co_return summaries;
}

QCoro::Task<void> addSubaddressOnWorker(int accountIndex, QString label) {
    listedAccount() = accountIndex;
    void* const w = currentWallet();
    if (w == nullptr || accountIndex < 0)
        co_return;
    AsyncMutex::Lock held = co_await txHistoryMutex().lock();
    if (currentWallet() != w)
        co_return;
    const std::uintptr_t handle = handleValue(w);
    const QByteArray text = label.toUtf8();
    QFuture<void> add = runLibraryCall([handle, accountIndex, text] {
        DRAZMEL(MONERO_Wallet_addSubaddress)
        (handleFrom(handle), static_cast<std::uint32_t>(accountIndex), text.constData());
    });
    co_await add;
}

QCoro::Task<SubaddressText> readSubaddressOnWorker(int accountIndex, int addressIndex) {
    SubaddressText text;
    void* const w = currentWallet();
    if (w == nullptr) {
        text.address = QStringLiteral("<wallet not ready (%1:%2)>").arg(accountIndex).arg(addressIndex);
        co_return text;
    }
    if (accountIndex < 0 || addressIndex < 0)
        throw MoneroWalletException(
            QStringLiteral("No address %1 in account %2").arg(addressIndex).arg(accountIndex));
    // The reads wait while the library's refresh holds the wallet, which a slow node can make long. A close
    // waits for this lock.
    AsyncMutex::Lock held = co_await txHistoryMutex().lock();
    if (currentWallet() != w)
        throw MoneroWalletException(QStringLiteral("The wallet changed before its address was read"));
    const QString key = currentWalletKey();
    std::optional<QString> known;
    {
        const auto& cached = addressCache()[key];
        if (const auto account = cached.find(accountIndex); account != cached.end())
            if (const auto found = account->second.find(addressIndex); found != account->second.end())
                known = found->second;
    }
    struct Read {
        std::size_t accounts = 0;
        std::size_t count = 0;
        QString address;
        QString label;
    };
    const std::uintptr_t handle = handleValue(w);
    const bool needAddress = !known.has_value();
    QFuture<Read> read = runLibraryCall([handle, accountIndex, addressIndex, needAddress] {
        void* const wallet = handleFrom(handle);
        const auto account = static_cast<std::uint32_t>(accountIndex);
        const auto index = static_cast<std::uint32_t>(addressIndex);
        Read out;
        // The library ends the process for an index it does not have: both are checked first.
        out.accounts = DRAZMEL(MONERO_Wallet_numSubaddressAccounts)(wallet);
        if (account >= out.accounts)
            return out;
        out.count = DRAZMEL(MONERO_Wallet_numSubaddresses)(wallet, account);
        if (index >= out.count)
            return out;
        if (needAddress)
            out.address = takeText(DRAZMEL(MONERO_Wallet_address)(wallet, account, index));
        out.label = takeText(DRAZMEL(MONERO_Wallet_getSubaddressLabel)(wallet, account, index));
        return out;
    });
    Read answer = co_await read;
    if (static_cast<std::size_t>(accountIndex) >= answer.accounts)
        throw MoneroWalletException(
            QStringLiteral("No account %1: the wallet has %2").arg(accountIndex).arg(answer.accounts));
    if (static_cast<std::size_t>(addressIndex) >= answer.count)
        throw MoneroWalletException(QStringLiteral("No address %1 in account %2: it has %3")
                                        .arg(addressIndex)
                                        .arg(accountIndex)
                                        .arg(answer.count));
    if (known) {
        text.address = *known;
    } else {
        text.address = std::move(answer.address);
        // The wallet stays open while the lock is held: its path still names it.
        if (!text.address.isEmpty())
            addressCache()[key][accountIndex][addressIndex] = text.address;
    }
    text.label = std::move(answer.label);
    co_return text;
}

MoneroSubaddress toSubaddress(const SubaddressSummary& summary) {
    // Six decimals of XMR from piconero, exact.
    const std::uint64_t micro = summary.received / 1000000;
    const QString balance = QStringLiteral("%1.%2")
                                .arg(micro / 1000000)
                                .arg(static_cast<qulonglong>(micro % 1000000), 6, 10, QLatin1Char('0'));
    return MoneroSubaddress{summary.addressIndex, summary.address, summary.label, balance, summary.txCount};
}

// ---- accounts ----

MoneroAccountList::MoneroAccountList() {
    try {
        refresh();
    } catch (const std::exception& e) {
        printV(QStringLiteral("account list: ") + QString::fromUtf8(e.what()));
    }
}

void MoneroAccountList::refresh() {
    if (m_refreshing)
        return;
    m_refreshing = true;
    try {
        void* const w = currentWallet();
        m_accountList = w == nullptr ? nullptr : DRAZMEL(MONERO_Wallet_subaddressAccount)(w);
        if (m_accountList != nullptr)
            DRAZMEL(MONERO_SubaddressAccount_refresh)(m_accountList);
    } catch (...) {
        m_refreshing = false;
        throw;
    }
    m_refreshing = false;
}

std::vector<MoneroAccount> MoneroAccountList::getAll() {
    refresh();
    void* const w = currentWallet();
    std::vector<MoneroAccount> rows;
    if (m_accountList != nullptr) {
        const int count = DRAZMEL(MONERO_SubaddressAccount_getAll_size)(m_accountList);
        for (int i = 0; i < count; ++i) {
            void* const row = DRAZMEL(MONERO_SubaddressAccount_getAll_byIndex)(m_accountList, i);
            if (row == nullptr)
                continue;
            const QString unlocked = takeText(DRAZMEL(MONERO_SubaddressAccountRow_getUnlockedBalance)(row));
            const std::uint64_t piconero =
                DRAZMEL(MONERO_Wallet_amountFromString)(unlocked.toUtf8().constData());
            rows.push_back(MoneroAccount{static_cast<int>(DRAZMEL(MONERO_SubaddressAccountRow_getRowId)(row)),
                                         takeText(DRAZMEL(MONERO_SubaddressAccountRow_getLabel)(row)),
                                         moneroAmountToString(static_cast<qint64>(piconero))});
        }
        if (count == 0 && w != nullptr) {
            DRAZMEL(MONERO_Wallet_addSubaddressAccount)(w, "");
            walletStatus(w);
        }
    }
    if (w == nullptr)
        return rows;
    auto& cached = cachedAccounts()[currentWalletKey()];
    if (cached.size() != rows.size())
        cached = rows;
    return cached;
}

QCoro::Task<std::vector<MoneroAccount>> MoneroAccountList::readOnWorker() {
    const std::shared_ptr<bool> alive = m_alive;
    void* const w = currentWallet();
    if (w == nullptr)
        co_return getAll();
    // Read straight from the wallet rather than through the shared account-list object, which the
    // window's thread may refresh meanwhile; a refresh of the library holding the wallet makes these wait.
    m_accountList = DRAZMEL(MONERO_Wallet_subaddressAccount)(w);
    AsyncMutex::Lock held = co_await txHistoryMutex().lock();
    if (!*alive)
        co_return {};
    if (currentWallet() != w)
        co_return getAll();
    const std::uintptr_t handle = handleValue(w);
    QFuture<std::vector<MoneroAccount>> read = runLibraryCall([handle] {
        void* const wallet = handleFrom(handle);
        std::vector<MoneroAccount> rows;
        const auto count = static_cast<std::uint32_t>(DRAZMEL(MONERO_Wallet_numSubaddressAccounts)(wallet));
        for (std::uint32_t i = 0; i < count; ++i)
            rows.push_back(MoneroAccount{static_cast<int>(i),
                                         takeText(DRAZMEL(MONERO_Wallet_getSubaddressLabel)(wallet, i, 0)),
                                         moneroAmountToString(static_cast<qint64>(
                                             DRAZMEL(MONERO_Wallet_unlockedBalance)(wallet, i)))});
        return rows;
    });
    std::vector<MoneroAccount> rows = co_await read;
    if (!*alive)
        co_return {};
    if (currentWallet() != w)
        co_return getAll();
    if (rows.empty())
        co_return getAll();
    auto& cached = cachedAccounts()[currentWalletKey()];
    if (cached.size() != rows.size())
        cached = std::move(rows);
    // The task library moves from a returned lvalue: the cache gets a copy returned, not emptied.
    co_return std::as_const(cached);
}

QCoro::Task<void> MoneroAccountList::update() {
    // A caller that comes while one update runs waits for a read of its own, which sees what it changed.
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<AsyncMutex> busy = m_busy;
    AsyncMutex::Lock turn = co_await busy->lock();
    if (!*alive)
        co_return;
    std::vector<MoneroAccount> all = co_await readOnWorker();
    if (!*alive)
        co_return;
    if (!all.empty())
        accounts.replace(std::move(all));
}

QCoro::Task<void> MoneroAccountList::addAccount(QString label) {
    // The list may be gone when the store resumes this frame.
    const std::shared_ptr<bool> alive = m_alive;
    if (void* w = currentWallet())
        DRAZMEL(MONERO_Wallet_addSubaddressAccount)(w, label.toUtf8().constData());
    co_await store();
    if (!*alive)
        co_return;
    co_await update();
}

QCoro::Task<void> MoneroAccountList::setLabelAccount(int accountIndex, QString label) {
    if (m_accountList != nullptr && accountIndex >= 0)
        DRAZMEL(MONERO_SubaddressAccount_setLabel)
    (m_accountList, static_cast<std::uint32_t>(accountIndex), label.toUtf8().constData());
    cachedAccounts().erase(currentWalletKey());
    refresh();
    const std::shared_ptr<bool> alive = m_alive;
    co_await store();
    if (!*alive)
        co_return;
    co_await update();
}

// ---- subaddresses ----

std::vector<MoneroSubaddress> MoneroSubaddressList::getAll() {
    return inListingOrder(getAllSubaddresses());
}

std::vector<MoneroSubaddress>
MoneroSubaddressList::inListingOrder(const std::vector<SubaddressSummary>& summaries) {
    std::vector<MoneroSubaddress> result;
    result.reserve(summaries.size());
    if (summaries.size() > 2) {
        // The newest first, then the rest from the primary address up.
        result.push_back(toSubaddress(summaries.front()));
        for (auto it = summaries.rbegin(); it != summaries.rend() - 1; ++it)
            result.push_back(toSubaddress(*it));
    } else {
        for (const SubaddressSummary& summary : summaries)
            result.push_back(toSubaddress(summary));
    }
    return result;
}

QCoro::Task<void> MoneroSubaddressList::update(int accountIndex) {
    // Callers that come while one update runs wait for their own turn: each sees its account listed.
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<AsyncMutex> busy = m_busy;
    AsyncMutex::Lock turn = co_await busy->lock();
    if (!*alive)
        co_return;
    std::vector<SubaddressSummary> summaries = co_await listSubaddressesOnWorker(accountIndex);
    if (!*alive)
        co_return;
    subaddresses.replace(inListingOrder(summaries));
}

QCoro::Task<void> MoneroSubaddressList::addSubaddress(int accountIndex, QString label) {
    const std::shared_ptr<bool> alive = m_alive;
    addSubaddressNative(accountIndex, label);
    co_await store();
    if (!*alive)
        co_return;
    co_await update(accountIndex);
}

QCoro::Task<void> MoneroSubaddressList::setLabelSubaddress(int accountIndex, int addressIndex,
                                                           QString label) {
    if (void* w = currentWallet(); w != nullptr && accountIndex >= 0 && addressIndex >= 0)
        DRAZMEL(MONERO_Wallet_setSubaddressLabel)
    (w, static_cast<std::uint32_t>(accountIndex), static_cast<std::uint32_t>(addressIndex),
     label.toUtf8().constData());
    const std::shared_ptr<bool> alive = m_alive;
    co_await store();
    if (!*alive)
        co_return;
    co_await update(accountIndex);
}

QCoro::Task<std::vector<MoneroSubaddress>> MoneroSubaddressList::freshAddressListing(int accountIndex,
                                                                                     QString label) {
    // Taken before the first wait: the list may be gone when a listing resumes this frame.
    const std::shared_ptr<bool> alive = m_alive;
    const std::vector<SubaddressSummary> first = co_await listSubaddressesOnWorker(accountIndex);
    if (!*alive)
        co_return {};
    std::vector<SubaddressSummary> current = first;
    // Bounded: each round adds one subaddress, and a new one is unused unless the used set names it.
    for (int round = 0; round < 1000 && *alive; ++round) {
        if (!current.empty() && !m_usedAddresses.contains(current.front().address))
            break;
        if (currentWallet() == nullptr)
            break;
        co_await addSubaddressOnWorker(accountIndex, label);
        current = co_await listSubaddressesOnWorker(accountIndex);
        if (!*alive)
            break;
        bool anyUnused = false;
        for (const SubaddressSummary& summary : current)
            anyUnused = anyUnused || !m_usedAddresses.contains(summary.address);
        if (anyUnused)
            break;
    }
    std::vector<MoneroSubaddress> result;
    for (auto it = first.rbegin(); it != first.rend(); ++it)
        result.push_back(toSubaddress(*it));
    co_return result;
}

QCoro::Task<void> MoneroSubaddressList::updateWithAutoGenerate(int accountIndex, QString defaultLabel,
                                                               QStringList usedAddresses) {
    for (const QString& address : usedAddresses)
        if (!m_usedAddresses.contains(address))
            m_usedAddresses.push_back(address);
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<AsyncMutex> busy = m_busy;
    AsyncMutex::Lock turn = co_await busy->lock();
    if (!*alive)
        co_return;
    std::vector<MoneroSubaddress> listing = co_await freshAddressListing(accountIndex, defaultLabel);
    if (!*alive)
        co_return;
    subaddresses.clear();
    subaddresses.replace(std::move(listing));
}

// ---- the wallet's addresses ----

MoneroWalletAddresses::MoneroWalletAddresses(std::shared_ptr<WalletInfo> walletInfo,
                                             std::shared_ptr<TransactionHistoryBase> history)
    : WalletAddresses(std::move(walletInfo)), m_history(std::move(history)) {}

QCoro::Task<void> MoneroWalletAddresses::init() {
    const std::shared_ptr<bool> alive = m_alive;
    co_await accountList.update();
    if (!*alive)
        co_return;
    // No conditional expressions over temporaries in coroutines: g++ 12 destroys them twice.
    MoneroAccount first{0, QStringLiteral("Primary address"), QStringLiteral("0.00")};
    if (!accountList.accounts.values().empty())
        first = accountList.accounts.values().front();
    account.set(first);
    co_await updateSubaddressList(first.id);
    if (!*alive)
        co_return;
    co_await updateAddressesInBox();
}

QCoro::Task<void> MoneroWalletAddresses::updateSubaddressList(int accountIndex) {
    const std::shared_ptr<bool> alive = m_alive;
    co_await subaddressList.update(accountIndex);
    if (!*alive)
        co_return;
    QString shown;
    if (subaddressList.subaddresses.values().empty())
        shown = getAddress(0, 0);
    else
        shown = subaddressList.subaddresses.values().front().address;
    addressValue.set(shown);
}

QCoro::Task<void> MoneroWalletAddresses::updateUnusedSubaddress(int accountIndex, QString defaultLabel) {
    const std::shared_ptr<bool> alive = m_alive;
    const std::vector<QString> used = usedAddresses.values();
    // Named, not a temporary of the awaited call: g++ 12 mishandles temporaries that live across a
    // suspension.
    const QStringList usedList(used.begin(), used.end());
    co_await subaddressList.updateWithAutoGenerate(accountIndex, defaultLabel, usedList);
    if (!*alive)
        co_return;
    MoneroSubaddress chosen{0, addressValue.get(), defaultLabel, QStringLiteral("0"), 0};
    if (!subaddressList.subaddresses.values().empty())
        chosen = subaddressList.subaddresses.values().back();
    bool ok = false;
    const double received = chosen.balance.toDouble(&ok);
    if (!ok || received != 0.0)
        getAddress(accountIndex, chosen.id + 1);
    subaddress.set(chosen);
    addressValue.set(chosen.address);
}

QCoro::Task<void> MoneroWalletAddresses::updateUsedSubaddress() {
    if (!m_history)
        co_return;
    for (const auto& [id, transaction] : m_history->transactions.entries()) {
        (void)id;
        if (!transaction)
            continue;
        const QVariantMap& info = transaction->additionalInfo();
        const int accountIndex = info.value(QStringLiteral("accountIndex"), 0).toInt();
        const int addressIndex = info.value(QStringLiteral("addressIndex"), 0).toInt();
        usedAddresses.add(getAddress(accountIndex, addressIndex));
    }
}

QCoro::Task<void> MoneroWalletAddresses::updateAddressesInBox() {
    const std::shared_ptr<bool> alive = m_alive;
    try {
        MoneroSubaddressList temporary;
        addressesMap.clear();
        addressInfos.clear();
        const std::vector<MoneroAccount> accounts = accountList.accounts.values();
        for (const MoneroAccount& each : accounts) {
            co_await temporary.update(each.id);
            if (!*alive)
                co_return;
            for (const MoneroSubaddress& sub : temporary.subaddresses.values()) {
                addressesMap.set(sub.address, sub.label);
                auto info = std::make_shared<WalletInfoAddressInfo>();
                info->walletInfoId = walletInfo() ? walletInfo()->walletInfoId : 0;
                info->mapKey = each.id;
                info->mapValueAccountIndex = each.id;
                info->mapValueAddress = sub.address;
                info->mapValueLabel = sub.label;
                addressInfos[each.id].push_back(std::move(info));
            }
        }
        if (walletInfo())
            saveAddressesInBox();
    } catch (const std::exception& e) {
        printV(QStringLiteral("updateAddressesInBox: ") + QString::fromUtf8(e.what()));
    }
}

std::shared_ptr<PaymentURI> MoneroWalletAddresses::getPaymentUri(const QString& amount) {
    return std::make_shared<MoneroURI>(addressValue.get(), amount);
}

QString MoneroWalletAddresses::primaryAddress() const {
    return getAddress(currentAccountIndex(), 0);
}

QString MoneroWalletAddresses::newestAddress(bool forExchange) const {
    const int accountIndex = currentAccountIndex();
    int index = std::max(0, numSubaddresses(accountIndex) - 1);
    QString address = getAddress(accountIndex, index);
    auto rejected = [&](const QString& candidate, int at) {
        if (hiddenAddresses.contains(candidate))
            return true;
        return forExchange &&
               (manualAddresses.contains(candidate) || !getSubaddressLabel(accountIndex, at).isEmpty());
    };
    // Bounded so that a hidden set naming every new address cannot run on without end.
    for (int step = 0; step < 1000 && rejected(address, index); ++step) {
        ++index;
        address = getAddress(accountIndex, index);
        [](MoneroSubaddressList* list, int account) -> QCoro::Task<void> {
            try {
                co_await list->update(account);
            } catch (const std::exception& e) {
                printV(QStringLiteral("subaddress update: ") + QString::fromUtf8(e.what()));
            }
        }(const_cast<MoneroSubaddressList*>(&subaddressList), accountIndex);
    }
    return address;
}

QString MoneroWalletAddresses::latestAddress() const {
    return newestAddress(false);
}
QString MoneroWalletAddresses::addressForExchange() const {
    return newestAddress(true);
}

bool MoneroWalletAddresses::containsAddress(const QString& address) const {
    const auto found = addressInfos.find(currentAccountIndex());
    if (found == addressInfos.end())
        return false;
    for (const auto& info : found->second)
        if (info && info->mapValueAddress == address)
            return true;
    return false;
}

void MoneroWalletAddresses::setUsedAddresses(const QStringList& addresses) {
    usedAddresses.replace({addresses.begin(), addresses.end()});
}

} // namespace qv::monero
