#pragma once
// Engine history entries and mempool reports built by hand, a history that counts its saves, and a
// mempool watcher whose stream the test feeds.

#include "core/crypto_currency.h"
#include "core/transaction_history.h"
#include "wallets/zcash/zcash_mempool_service.h"
#include "wallets/zcash/zenvik_api_tx.h"

#include <coroutine>
#include <memory>
#include <string>
#include <vector>

namespace qv::zcashwallet::test {

inline CryptoCurrency::Ptr zec() {
    return CryptoCurrency::deserialize(currency_raw::zec);
}

// 32 bytes, the first one `n`: its hash (reversed) ends in n.
inline std::vector<std::uint8_t> txid(std::uint8_t n) {
    std::vector<std::uint8_t> bytes(32, 0xab);
    bytes[0] = n;
    return bytes;
}
inline QString hashOf(std::uint8_t n) {
    return uint8ListToHex(std::vector<std::uint8_t>(32, 0xab)).left(62) + uint8ListToHex({n});
}

inline zenvik::TxNote note(std::uint8_t pool, std::uint64_t value) {
    zenvik::TxNote n;
    n.pool = pool;
    n.value = value;
    return n;
}
inline zenvik::TxSpend spend(std::uint8_t pool, std::uint64_t value) {
    zenvik::TxSpend s;
    s.pool = pool;
    s.value = value;
    return s;
}
inline zenvik::TxOutput output(std::uint8_t pool, std::uint64_t value, std::string address) {
    zenvik::TxOutput o;
    o.pool = pool;
    o.value = value;
    o.address = std::move(address);
    return o;
}

struct Entry {
    std::uint8_t n = 1;
    std::optional<std::uint8_t> tpe;
    std::int64_t value = 0;
    std::int64_t fee = 0;
    std::uint32_t height = 0;
    std::uint32_t time = 0;
    std::vector<zenvik::TxNote> notes;
    std::vector<zenvik::TxSpend> spends;
    std::vector<zenvik::TxOutput> outputs;
    std::optional<std::string> memo;

    ZenvikApiTx build() const {
        zenvik::Tx tx;
        tx.id = n;
        tx.txid = txid(n);
        tx.height = height;
        tx.time = time;
        tx.value = value;
        tx.fee = fee;
        tx.tpe = tpe;
        zenvik::TxAccount account;
        account.id = n;
        account.txid = txid(n);
        account.height = height;
        account.notes = notes;
        account.spends = spends;
        account.outputs = outputs;
        if (memo) {
            zenvik::TxMemo m;
            m.memo = memo;
            account.memos.push_back(m);
        }
        return ZenvikApiTx(tx, account);
    }
};

inline zenvik::MempoolTx mempoolTx(std::string id, std::vector<std::pair<std::uint32_t, std::int64_t>> notes,
                                   std::vector<std::uint32_t> amountAccounts = {},
                                   std::optional<std::string> memo = std::nullopt) {
    zenvik::MempoolTx tx;
    tx.txid = std::move(id);
    for (const auto& [account, value] : notes) {
        zenvik::MempoolNote n;
        n.account = account;
        n.value = value;
        n.memo = memo;
        tx.notes.push_back(n);
    }
    for (std::uint32_t account : amountAccounts) {
        zenvik::MempoolAmount a;
        a.account = account;
        tx.amounts.push_back(a);
    }
    return tx;
}

class CountingHistory final : public TransactionHistoryBase {
public:
    void addOne(std::shared_ptr<TransactionInfo> t) override {
        const QString id = t->id();
        transactions.set(id, std::move(t));
    }
    void addMany(const std::vector<std::shared_ptr<TransactionInfo>>& ts) override {
        for (const auto& t : ts)
            addOne(t);
    }
    QCoro::Task<void> save() override {
        ++saves;
        co_return;
    }
    int saves = 0;
};

// Each run hands out a stream the test pushes into.
class ScriptedWatchers final : public ZcashMempoolService::Watchers {
public:
    using State = zenvik::BridgeStream<zenvik::MempoolMsg>::State;
    struct Log {
        int created = 0;
        std::vector<std::shared_ptr<void>> runs;
        std::vector<std::shared_ptr<void>> cancelled;
        std::vector<std::shared_ptr<State>> streams;
        bool failCancel = false;
        // Cancels wait here until the test resumes them.
        bool holdCancel = false;
        std::coroutine_handle<> heldCancel;
    };
    explicit ScriptedWatchers(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    std::shared_ptr<void> create() override {
        ++m_log->created;
        return std::make_shared<int>(m_log->created);
    }
    zenvik::BridgeStream<zenvik::MempoolMsg> run(const std::shared_ptr<void>& watcher,
                                                 const zenvik::Coin&) override {
        m_log->runs.push_back(watcher);
        auto state = std::make_shared<State>();
        m_log->streams.push_back(state);
        return zenvik::BridgeStream<zenvik::MempoolMsg>(state);
    }
    QCoro::Task<void> cancel(std::shared_ptr<void> watcher) override {
        m_log->cancelled.push_back(watcher);
        if (m_log->holdCancel) {
            struct Held {
                Log* log;
                bool await_ready() const noexcept { return false; }
                void await_suspend(std::coroutine_handle<> h) const { log->heldCancel = h; }
                void await_resume() const noexcept {}
            };
            const Held held{m_log.get()};
            co_await held;
        }
        if (m_log->failCancel)
            throw std::runtime_error("watcher already gone");
        co_return;
    }

private:
    std::shared_ptr<Log> m_log;
};

inline zenvik::MempoolMsg txMessage(zenvik::MempoolTx tx) {
    return zenvik::MempoolMsg{zenvik::MempoolMsg::txId{std::move(tx)}};
}
inline zenvik::MempoolMsg heightMessage(std::uint32_t h) {
    return zenvik::MempoolMsg{zenvik::MempoolMsg::blockHeight{h}};
}

inline zenvik::Coin coinAt(std::string url) {
    zenvik::Coin c;
    c.url = std::move(url);
    return c;
}

} // namespace qv::zcashwallet::test
