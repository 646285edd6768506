#include "wallets/monero/sync_listener.h"

#include "core_services/print_v.h"
#include "wallets/monero/monero_wallet_api.h"

namespace qv::monero {

SyncListener::Sources SyncListener::Sources::native() {
    return Sources{[] { return monero::isNewTransactionExist(); }, [] { return monero::getSyncingHeight(); },
                   []() -> QCoro::Task<int> { return monero::getNodeHeight(); }};
}

SyncListener::SyncListener(OnNewBlock onNewBlock, OnNewTransaction onNewTransaction,
                           reactive::Scheduler& scheduler, Sources sources,
                           std::chrono::milliseconds interval)
    : m_onNewBlock(std::move(onNewBlock)), m_onNewTransaction(std::move(onNewTransaction)),
      m_scheduler(scheduler), m_sources(std::move(sources)), m_interval(interval) {
    m_state->running = true;
    schedule();
}

SyncListener::~SyncListener() {
    stop();
}

void SyncListener::stop() {
    m_state->running = false;
}

void SyncListener::schedule() {
    std::weak_ptr<State> weak = m_state;
    m_scheduler.schedule(m_interval, [this, weak] {
        const auto state = weak.lock();
        if (!state || !state->running)
            return;
        tick();
        schedule();
    });
}

QCoro::Task<void> SyncListener::tick() {
    return runTick(m_state, m_sources, m_onNewBlock, m_onNewTransaction);
}

QCoro::Task<void> SyncListener::runTick(std::shared_ptr<State> state, Sources sources, OnNewBlock onNewBlock,
                                        OnNewTransaction onNewTransaction) {
    try {
        if (sources.isNewTransactionExist())
            onNewTransaction();
        int syncHeight = sources.syncingHeight();
        if (syncHeight <= 0)
            syncHeight = sources.syncingHeight();
        if (state->startHeight < 1)
            state->startHeight = syncHeight;
        if (state->nodeHeight < syncHeight || state->nodeHeight == 0) {
            const int fetched = co_await sources.nodeHeight();
            state->nodeHeight = fetched;
        }
        if (!state->running)
            co_return;
        const int nodeHeight = state->nodeHeight;
        if (nodeHeight == 0)
            co_return;
        const int tip = std::max(nodeHeight, syncHeight);
        ++state->unchangedTicks;
        if (syncHeight == state->lastSyncHeight && nodeHeight == state->lastNodeHeight &&
            state->unchangedTicks < 5)
            co_return;
        state->unchangedTicks = 0;
        state->lastSyncHeight = syncHeight;
        state->lastNodeHeight = nodeHeight;
        const int left = tip - syncHeight;
        const int done = syncHeight - state->startHeight;
        const double progress =
            done > 0 ? static_cast<double>(done) / static_cast<double>(tip - state->startHeight) : 0.0;
        if (syncHeight < 0 || left < 0) {
            printV(
                QStringLiteral("not calling onNewBlock: syncHeight: %1, left: %2").arg(syncHeight).arg(left));
            co_return;
        }
        onNewBlock(syncHeight, left, progress);
    } catch (const std::exception& e) {
        printV(QStringLiteral("sync listener: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace qv::monero
