#pragma once
// Polls the library's refresh results every 1.2 s and reports new blocks and transactions to the
// engine. Each tick runs on its own; a tick may still be running when the next one starts.

#include <QCoroTask>
#include <qvreactive/scheduler.h>

#include <chrono>
#include <functional>
#include <memory>

namespace qv::monero {

class SyncListener {
public:
    static constexpr std::chrono::milliseconds kInterval{1200};

    // Where a tick reads the wallet's and the daemon's heights; the default reads the current wallet.
    struct Sources {
        std::function<bool()> isNewTransactionExist;
        std::function<int()> syncingHeight;
        std::function<QCoro::Task<int>()> nodeHeight;
        static Sources native();
    };
    using OnNewBlock = std::function<void(int height, int blocksLeft, double progress)>;
    using OnNewTransaction = std::function<void()>;

    // Starts at once: the first tick comes one interval later. `scheduler` must outlive the listener.
    SyncListener(OnNewBlock onNewBlock, OnNewTransaction onNewTransaction, reactive::Scheduler& scheduler,
                 Sources sources = Sources::native(), std::chrono::milliseconds interval = kInterval);
    ~SyncListener();
    SyncListener(const SyncListener&) = delete;
    SyncListener& operator=(const SyncListener&) = delete;

    void stop();
    bool running() const { return m_state->running; }
    // One poll, as the timer runs it.
    QCoro::Task<void> tick();

private:
    struct State {
        bool running = false;
        int nodeHeight = 0;
        int lastSyncHeight = 0;
        int startHeight = 0;
        int lastNodeHeight = 0;
        int unchangedTicks = 0;
    };
    void schedule();
    static QCoro::Task<void> runTick(std::shared_ptr<State> state, Sources sources, OnNewBlock onNewBlock,
                                     OnNewTransaction onNewTransaction);

    OnNewBlock m_onNewBlock;
    OnNewTransaction m_onNewTransaction;
    reactive::Scheduler& m_scheduler;
    Sources m_sources;
    std::chrono::milliseconds m_interval;
    // Shared with the scheduled task and the running ticks, which stop once it is no longer running.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace qv::monero
