#include "wallets/zcash/zcash_mempool_service.h"

#include "core/qova_exception.h"
#include "core/qt_timer_scheduler.h"
#include "core_services/print_v.h"
#include "wallets/zcash/zcash_autoshield_list.h"

#include <algorithm>

namespace qv::zcashwallet {

using zenvik::MempoolMsg;
using zenvik::MempoolTx;

namespace {

constexpr std::chrono::milliseconds kRestartDelay{5000};

class BridgeWatchers final : public ZcashMempoolService::Watchers {
public:
    std::shared_ptr<void> create() override { return zenvik::MempoolImpl::create(); }
    zenvik::BridgeStream<MempoolMsg> run(const std::shared_ptr<void>& watcher,
                                         const zenvik::Coin& c) override {
        return std::static_pointer_cast<zenvik::MempoolImpl>(watcher)->run(c);
    }
    QCoro::Task<void> cancel(std::shared_ptr<void> watcher) override {
        co_await zenvik::ZenvikLib::instance().api().mempoolCancel(
            std::static_pointer_cast<zenvik::MempoolImpl>(watcher));
    }
};

} // namespace

std::unique_ptr<ZcashMempoolService::Watchers> ZcashMempoolService::bridgeWatchers() {
    return std::make_unique<BridgeWatchers>();
}

ZcashMempoolService::ZcashMempoolService(std::unique_ptr<Watchers> watchers, reactive::Scheduler& scheduler)
    : m_watchers(std::move(watchers)), m_scheduler(scheduler) {}

ZcashMempoolService::~ZcashMempoolService() {
    // The loop, waiting on its stream or its restart, is woken to end here: left waiting, it and what it
    // holds would never be freed, and a restart time would resume it on a service that is gone.
    m_running = false;
    *m_alive = false;
    m_subscription.cancel();
    if (auto waiting = std::exchange(m_completion, {}))
        waiting->signal();
}

ZcashMempoolService& ZcashMempoolService::instance() {
    static QtTimerScheduler scheduler;
    static ZcashMempoolService service(bridgeWatchers(), scheduler);
    return service;
}

QCoro::Task<void> ZcashMempoolService::ensureRunning(zenvik::Coin c) {
    const QString url = QString::fromStdString(c.url);
    if (url.isEmpty())
        co_return;
    if (m_running && url == m_url)
        co_return;
    const std::uint64_t asked = ++m_asked;
    co_await stop();
    // Another start came while the old watcher was being cancelled (two wallets connecting at once): the
    // latest one runs the loop. Both going on would leave the earlier loop waiting for ever on a stream
    // whose subscription the later one replaced.
    if (asked != m_asked)
        co_return;
    m_url = url;
    m_running = true;
    const std::uint64_t generation = ++m_generation;
    // The loop runs on its own; this call only starts it.
    runLoop(std::move(c), generation);
}

QCoro::Task<void> ZcashMempoolService::runLoop(zenvik::Coin c, std::uint64_t generation) {
    const std::shared_ptr<bool> alive = m_alive;
    while (*alive && current(generation)) {
        try {
            auto completion = std::make_shared<WakeableWait>();
            m_completion = completion;
            if (!m_mempool)
                m_mempool = m_watchers->create();
            auto stream = m_watchers->run(m_mempool, c);
            std::weak_ptr<WakeableWait> weak = completion;
            m_subscription = stream.listen(
                [this, generation, alive](const MempoolMsg& message) {
                    if (*alive && current(generation))
                        onMessage(message);
                },
                [weak](std::exception_ptr error) {
                    printV(QStringLiteral("mempool stream error: %1").arg(describeError(error)));
                    if (auto done = weak.lock())
                        done->signal();
                },
                [weak] {
                    if (auto done = weak.lock())
                        done->signal();
                });
            const WakeableWaitAwaiter streamEnded{completion};
            co_await streamEnded;
        } catch (const std::exception& e) {
            printV(QStringLiteral("mempool loop error: %1").arg(QString::fromUtf8(e.what())));
        }
        if (!*alive || !current(generation))
            break;
        m_completion = scheduleWakeableWait(m_scheduler, kRestartDelay);
        const WakeableWaitAwaiter restartDue{m_completion};
        co_await restartDue;
    }
}

QCoro::Task<void> ZcashMempoolService::stop() {
    m_running = false;
    m_subscription.cancel();
    // The loop waiting on the cancelled stream or on its restart sees that it is no longer wanted and ends.
    if (auto completion = std::exchange(m_completion, {}))
        completion->signal();
    m_txs.clear();
    m_lastBlockHeight.reset();
    if (auto watcher = std::exchange(m_mempool, {})) {
        try {
            co_await m_watchers->cancel(std::move(watcher));
        } catch (const std::exception& e) {
            printV(QStringLiteral("mempool cancel: %1").arg(QString::fromUtf8(e.what())));
        }
    }
}

void ZcashMempoolService::onMessage(const MempoolMsg& message) {
    if (const auto* height = std::get_if<MempoolMsg::blockHeight>(&message.value))
        onBlockHeight(height->field0);
    else if (const auto* tx = std::get_if<MempoolMsg::txId>(&message.value))
        onMempoolTx(tx->field0);
}

std::set<std::uint32_t> ZcashMempoolService::affectedAccountsForTx(const MempoolTx& tx) {
    std::set<std::uint32_t> accounts;
    for (const auto& note : tx.notes)
        accounts.insert(note.account);
    for (const auto& amount : tx.amounts)
        accounts.insert(amount.account);
    return accounts;
}

void ZcashMempoolService::onMempoolTx(const MempoolTx& tx) {
    const QString id = ZcashAutoshieldList::normalizeTxId(QString::fromStdString(tx.txid));
    auto it = std::find_if(m_txs.begin(), m_txs.end(), [&](const auto& entry) { return entry.first == id; });
    if (it != m_txs.end())
        it->second = tx;
    else
        m_txs.emplace_back(id, tx);
    if (onAccountsChanged)
        onAccountsChanged(affectedAccountsForTx(tx));
}

std::set<std::uint32_t> ZcashMempoolService::allAffectedAccounts() const {
    std::set<std::uint32_t> accounts;
    for (const auto& [id, tx] : m_txs)
        accounts.merge(affectedAccountsForTx(tx));
    return accounts;
}

void ZcashMempoolService::onBlockHeight(std::uint32_t height) {
    const bool advanced = m_lastBlockHeight && *m_lastBlockHeight < height;
    m_lastBlockHeight = height;
    if (!advanced)
        return;
    // Mined ones reach the history through synchronisation; the others the watcher reports again.
    const std::set<std::uint32_t> accounts = allAffectedAccounts();
    m_txs.clear();
    if (onAccountsChanged)
        onAccountsChanged(accounts);
}

std::vector<MempoolTx> ZcashMempoolService::txsForAccount(std::uint32_t accountId) const {
    std::vector<MempoolTx> out;
    for (const auto& [id, tx] : m_txs)
        if (affectedAccountsForTx(tx).contains(accountId))
            out.push_back(tx);
    return out;
}

bool ZcashMempoolService::removeTx(const QString& normalizedId) {
    auto it = std::find_if(m_txs.begin(), m_txs.end(),
                           [&](const auto& entry) { return entry.first == normalizedId; });
    if (it == m_txs.end())
        return false;
    m_txs.erase(it);
    return true;
}

} // namespace qv::zcashwallet
