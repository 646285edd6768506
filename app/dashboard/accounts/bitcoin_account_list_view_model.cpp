#include "dashboard/accounts/bitcoin_account_list_view_model.h"

#include "core/wallet_info.h"
#include "proxies/proxy_globals.h"

#include <coroutine>
#include <exception>
#include <vector>

namespace qv {

// A load in progress that later loads join: they wait for it and share its outcome.
struct BitcoinAccountListViewModel::RunningLoad {
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    struct Wait {
        std::shared_ptr<RunningLoad> load;
        bool await_ready() const noexcept { return load->done; }
        void await_suspend(std::coroutine_handle<> h) { load->waiters.push_back(h); }
        void await_resume() const {
            if (load->error)
                std::rethrow_exception(load->error);
        }
    };
    void finish(std::exception_ptr failure) {
        done = true;
        error = std::move(failure);
        for (auto h : std::exchange(waiters, {}))
            h.resume();
    }
};

namespace {

// Map equality over what a balance holds.
struct SameBalances {
    static bool same(const Money& a, const Money& b) { return a.currency() == b.currency() && a == b; }
    static bool same(const std::optional<Money>& a, const std::optional<Money>& b) {
        return a.has_value() == b.has_value() && (!a || same(*a, *b));
    }
    bool operator()(const std::map<int, Balance>& a, const std::map<int, Balance>& b) const {
        if (a.size() != b.size())
            return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
            if (i->first != j->first || !same(i->second.available(), j->second.available()) ||
                !same(i->second.additional(), j->second.additional()) ||
                !same(i->second.frozen(), j->second.frozen()) ||
                !same(i->second.secondAvailable(), j->second.secondAvailable()) ||
                !same(i->second.secondAdditional(), j->second.secondAdditional()))
                return false;
        }
        return true;
    }
};

QCoro::Task<QList<WalletInfoAccount>> storedAccounts(std::shared_ptr<WalletInfo> info) {
    co_return info->getAccounts();
}

QCoro::Task<QList<WalletInfoAccount>> cachedAccounts(QList<WalletInfoAccount> records) {
    co_return records;
}

} // namespace

BitcoinAccountListViewModel::BitcoinAccountListViewModel(std::shared_ptr<WalletBase> wallet,
                                                         AccountReader read)
    : m_wallet(std::move(wallet)), m_read(std::move(read)) {
    if (!m_read)
        m_read = [info = m_wallet->walletInfo()] { return storedAccounts(info); };
    [[maybe_unused]] auto first = reload();
    auto expression = [wallet = m_wallet] { return bitcoin()->accountBalancesSnapshot(*wallet); };
    auto effect = [this, alive = m_alive](const std::map<int, Balance>& balances) {
        if (*alive) [[maybe_unused]]
            auto refresh = refreshBalances(balances);
    };
    m_balanceReaction =
        reactive::reaction<decltype(expression), decltype(effect), std::map<int, Balance>, SameBalances>(
            std::move(expression), std::move(effect), {.name = "bitcoin account balances"});
}

// Ends the balance reaction with the list; a load still running sees that and stops.
BitcoinAccountListViewModel::~BitcoinAccountListViewModel() {
    *m_alive = false;
}

QCoro::Task<void> BitcoinAccountListViewModel::reload() {
    // Built outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    Source source = m_read;
    co_await runLoad(std::move(source));
}

QCoro::Task<void> BitcoinAccountListViewModel::runLoad(Source source) {
    // The awaiters are named: g++ 12 destroys a co_await expression's temporaries twice, and each
    // holds a reference to the load.
    if (m_runningLoad) {
        RunningLoad::Wait joined{m_runningLoad};
        co_await joined;
        co_return;
    }
    auto load = std::make_shared<RunningLoad>();
    m_runningLoad = load;
    [[maybe_unused]] auto running = applyAccounts(std::move(source), load);
    RunningLoad::Wait own{load};
    co_await own;
}

QCoro::Task<void> BitcoinAccountListViewModel::applyAccounts(Source source,
                                                             std::shared_ptr<RunningLoad> load) {
    const auto alive = m_alive;
    std::exception_ptr failure;
    try {
        QList<WalletInfoAccount> records = co_await source();
        if (!*alive) {
            load->finish(nullptr);
            co_return;
        }
        m_cachedAccounts = records;
        const int current = m_wallet->walletInfo()->currentAccountIndex;
        std::vector<AccountListItem> rows;
        rows.reserve(std::size_t(records.size()));
        for (const WalletInfoAccount& record : records) {
            rows.push_back(AccountListItem{record.label, record.accountIndex, record.accountIndex == current,
                                           bitcoin()->balanceForAccount(*m_wallet, record.accountIndex)});
        }
        std::optional<AccountListItem> selected;
        for (const AccountListItem& row : rows) {
            if (row.isSelected) {
                selected = row;
                break;
            }
        }
        if (!selected && !rows.empty())
            selected = rows.front();
        reactive::runInAction([&] {
            m_accounts.set(std::move(rows));
            m_selectedAccount.set(std::move(selected));
        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive && m_runningLoad == load)
        m_runningLoad.reset();
    load->finish(failure);
    co_return;
}

QCoro::Task<void> BitcoinAccountListViewModel::refreshBalances(std::map<int, Balance> balances) {
    bool cached = m_cachedAccounts.has_value();
    for (const auto& [index, _] : balances) {
        if (!cached)
            break;
        cached = std::any_of(m_cachedAccounts->begin(), m_cachedAccounts->end(),
                             [index = index](const WalletInfoAccount& a) { return a.accountIndex == index; });
    }
    try {
        if (cached) {
            Source source = [records = *m_cachedAccounts] { return cachedAccounts(records); };
            co_await runLoad(std::move(source));
        } else {
            co_await reload();
        }
    } catch (...) {
        // Nobody waits for a refresh the engine started; the next balance change tries again.
        reactive::reportError(std::current_exception(), "bitcoin account balances");
    }
}

QCoro::Task<void> BitcoinAccountListViewModel::select(AccountListItem item) {
    const auto alive = m_alive;
    co_await bitcoin()->setCurrentAccount(*m_wallet, item.id);
    if (!*alive)
        co_return;
    reactive::runInAction([&] { m_selectedAccount.set(item); });
    co_await reload();
}

QString BitcoinAccountListViewModel::toString() const {
    QStringList rows;
    for (const AccountListItem& row : m_accounts.get())
        rows << row.toString();
    const auto selected = m_selectedAccount.get();
    return QStringLiteral("accounts: [%1]\nselectedAccount: %2")
        .arg(rows.join(QStringLiteral(", ")), selected ? selected->toString() : QStringLiteral("null"));
}

} // namespace qv
