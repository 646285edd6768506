#pragma once
// The one watcher of the server's mempool for every account of the open engine database: collects the
// unconfirmed transactions it reports, keyed by normalised id, and tells the wallets of the accounts they
// touch. A new block drops the collection; a stream that ends or fails is started again 5 s later.

#include "wallets/zcash/scheduler_delay.h"
#include "wallets/zcash/zenvik_api/zenvik_lib.h"

#include <QCoroTask>
#include <QString>
#include <qvreactive/scheduler.h>

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace qv::zcashwallet {

class ZcashMempoolService {
public:
    // The engine's watcher object and its stream: the bridge's in the application.
    class Watchers {
    public:
        virtual ~Watchers() = default;
        virtual std::shared_ptr<void> create() = 0;
        virtual zenvik::BridgeStream<zenvik::MempoolMsg> run(const std::shared_ptr<void>& watcher,
                                                             const zenvik::Coin& c) = 0;
        virtual QCoro::Task<void> cancel(std::shared_ptr<void> watcher) = 0;
    };
    static std::unique_ptr<Watchers> bridgeWatchers();

    using AccountsHook = std::function<void(const std::set<std::uint32_t>&)>;

    ZcashMempoolService(std::unique_ptr<Watchers> watchers, reactive::Scheduler& scheduler);
    ~ZcashMempoolService();
    ZcashMempoolService(const ZcashMempoolService&) = delete;
    ZcashMempoolService& operator=(const ZcashMempoolService&) = delete;

    // The process's service, on the bridge and the Qt event loop.
    static ZcashMempoolService& instance();

    // Starts watching the context's server unless it already watches that one; an empty URL changes
    // nothing.
    QCoro::Task<void> ensureRunning(zenvik::Coin c);
    // Ends the watcher and forgets what it collected.
    QCoro::Task<void> stop();

    // The collected transactions that touch the account, in the order they first came.
    std::vector<zenvik::MempoolTx> txsForAccount(std::uint32_t accountId) const;
    const std::vector<std::pair<QString, zenvik::MempoolTx>>& txs() const { return m_txs; }
    // The history drops a transaction the engine's own history lists. True when one was held.
    bool removeTx(const QString& normalizedId);

    // Called with the accounts whose unconfirmed transactions changed.
    AccountsHook onAccountsChanged;

    bool running() const { return m_running; }
    const QString& url() const { return m_url; }
    std::optional<std::uint32_t> lastBlockHeight() const { return m_lastBlockHeight; }

    static std::set<std::uint32_t> affectedAccountsForTx(const zenvik::MempoolTx& tx);

private:
    QCoro::Task<void> runLoop(zenvik::Coin c, std::uint64_t generation);
    bool current(std::uint64_t generation) const { return m_running && m_generation == generation; }
    void onMessage(const zenvik::MempoolMsg& message);
    void onMempoolTx(const zenvik::MempoolTx& tx);
    void onBlockHeight(std::uint32_t height);
    std::set<std::uint32_t> allAffectedAccounts() const;

    std::unique_ptr<Watchers> m_watchers;
    reactive::Scheduler& m_scheduler;
    std::shared_ptr<void> m_mempool;
    std::vector<std::pair<QString, zenvik::MempoolTx>> m_txs;
    bool m_running = false;
    QString m_url;
    std::optional<std::uint32_t> m_lastBlockHeight;
    zenvik::StreamSubscription m_subscription;
    // What the running loop waits for now, its stream's end or its restart time: signalled by the stream,
    // the scheduler, stop() or the destructor, whichever comes first.
    std::shared_ptr<WakeableWait> m_completion;
    // Each start is its own generation: a loop of an earlier one, or a message of its stream, is ignored
    // even when the same server is started again.
    std::uint64_t m_generation = 0;
    // Each call of ensureRunning that goes on to start a watcher.
    std::uint64_t m_asked = 0;
    // False once the service is being destroyed: the loop and its stream's callbacks, which share it,
    // then touch nothing of the service.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv::zcashwallet
