#include "wallets/zcash/zcash_taddress_rotation.h"

#include "core_services/print_v.h"
#include "wallets/zcash/scheduler_delay.h"
#include "wallets/zcash/zcash_autoshield_list.h"
#include "wallets/zcash/zcash_crc32.h"
#include "wallets/zcash/zcash_prover.h"
#include "wallets/zcash/zcash_wallet.h"
#include "wallets/zcash/zcash_wallet_addresses.h"

#include <boost/stacktrace.hpp>

#include <algorithm>
#include <coroutine>
#include <map>
#include <set>
#include <sstream>

namespace qv::zcashwallet {

namespace {

struct RotationState {
    std::map<std::uint32_t, std::uint32_t> rotationAccountByMain;
    std::map<std::uint32_t, std::vector<ZenvikApiTx>> shieldedAccountsTx;
    std::set<std::uint32_t> resyncedRotationAccounts;
    std::set<QString> poolRescanAttempted;
    std::map<std::uint32_t, QDateTime> lastSweepBroadcastAt;
    bool jobStarted = false;
    bool sweepRunning = false;
    int backgroundRefreshes = 0;
    // Bumped by a reset: a job of an earlier generation stops at its next wake-up.
    int generation = 0;
    // The wait the sweep job is in, which a reset signals so that the job ends at once instead of
    // staying suspended on a time that may never come.
    std::shared_ptr<WakeableWait> jobWait;
    int runningJobs = 0;
    std::unique_ptr<ZcashRotationEngine> engine;
    reactive::Scheduler* scheduler = nullptr;
    std::function<QDateTime()> clock;
};

RotationState& state() {
    static RotationState* s = new RotationState(); // lives as long as the process's wallets
    return *s;
}

QString text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// The failure's line, then where it was caught, one line per frame.
void writeFailure(const QString& line) {
    printV(line);
    std::ostringstream trace;
    trace << boost::stacktrace::stacktrace();
    for (const QString& frame :
         QString::fromStdString(trace.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        printV(frame, {}, LogLevel::info);
}

reactive::Scheduler* scheduler() {
    return ZcashTaddressRotation::timers();
}

// Waits `delay` of the job, or until a reset; true while the job's generation is still the current one.
QCoro::Task<bool> jobPause(int generation, std::chrono::milliseconds delay) {
    if (generation != state().generation)
        co_return false;
    state().jobWait = scheduleWakeableWait(*scheduler(), delay);
    const WakeableWaitAwaiter due{state().jobWait};
    co_await due;
    co_return generation == state().generation;
}

QDateTime now() {
    const RotationState& s = state();
    return s.clock ? s.clock() : QDateTime::currentDateTime();
}

bool used(const zenvik::TAddressTxCount& slot) {
    return slot.txCount > 0;
}

QString addressOf(const zenvik::TAddressTxCount& slot) {
    return QString::fromStdString(slot.address);
}

const zenvik::TAddressTxCount* firstUnused(const std::vector<zenvik::TAddressTxCount>& pool) {
    const auto it = std::find_if(pool.begin(), pool.end(), [](const auto& s) { return !used(s); });
    return it == pool.end() ? nullptr : &*it;
}

} // namespace

// --- rules ---

zenvik::Seed ZcashTaddressRotation::seedForOffset(const zenvik::Seed& main) {
    QString phrase = QString::fromStdString(main.phrase);
    phrase.replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString combined = (QString::fromStdString(main.mnemonic) + QLatin1Char(' ') + phrase).trimmed();
    QStringList parts = combined.split(QLatin1Char(' '));
    if (parts.size() == 12 || parts.size() == 24)
        parts << QString();
    parts.last() += QLatin1String(kRotationTag) + QString::number(CRC32::compute(combined));
    const QString last = parts.takeLast();
    zenvik::Seed derived;
    derived.mnemonic = parts.join(QLatin1Char(' ')).toStdString();
    derived.phrase = last.toStdString();
    derived.aindex = 0;
    return derived;
}

std::vector<zenvik::TAddressTxCount>
ZcashTaddressRotation::receiveSlots(std::vector<zenvik::TAddressTxCount> counts) {
    std::erase_if(counts, [](const auto& c) { return c.scope != 0; });
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto& a, const auto& b) { return a.dindex < b.dindex; });
    return counts;
}

std::optional<QString>
ZcashTaddressRotation::addressToShow(const std::vector<zenvik::TAddressTxCount>& pool) {
    if (pool.empty())
        return std::nullopt;
    if (const auto* first = firstUnused(pool))
        return addressOf(*first);
    return addressOf(pool.back());
}

QStringList ZcashTaddressRotation::usedAddresses(const std::vector<zenvik::TAddressTxCount>& pool) {
    QStringList out;
    for (const auto& slot : pool)
        if (used(slot))
            out << addressOf(slot);
    return out;
}

QStringList ZcashTaddressRotation::allAddresses(const std::vector<zenvik::TAddressTxCount>& pool) {
    QStringList out;
    for (const auto& slot : pool)
        out << addressOf(slot);
    return out;
}

int ZcashTaddressRotation::missingLookahead(const std::vector<zenvik::TAddressTxCount>& pool) {
    const auto unused = std::count_if(pool.begin(), pool.end(), [](const auto& s) { return !used(s); });
    return unused >= kLookahead ? 0 : kLookahead - int(unused);
}

bool ZcashTaddressRotation::poolNeedsRescan(const std::vector<zenvik::TAddressTxCount>& pool) {
    const auto* first = firstUnused(pool);
    if (!first)
        return false;
    const std::uint32_t from = first->dindex;
    const bool paidAfter = std::any_of(pool.begin(), pool.end(),
                                       [from](const auto& s) { return s.dindex > from && s.txCount >= 1; });
    if (paidAfter)
        return true;
    return std::uint64_t(pool.back().dindex) >= std::uint64_t(from) + 100;
}

std::chrono::seconds ZcashTaddressRotation::scanTimeout(std::uint32_t highestIndex) {
    const std::uint64_t wanted = std::uint64_t(highestIndex) + 2;
    return std::chrono::seconds(std::clamp<std::uint64_t>(wanted, 8, 45));
}

std::uint32_t ZcashTaddressRotation::resyncLimit(const std::vector<zenvik::TAddressTxCount>& pool) {
    return pool.empty() ? 100 : pool.back().dindex + 1;
}

std::uint64_t ZcashTaddressRotation::spendableTransparentTotal(const std::vector<zenvik::TxNote>& notes,
                                                               std::uint32_t tip) {
    std::uint64_t total = 0;
    for (const zenvik::TxNote& note : notes)
        if (note.pool == 0 && !note.locked && note.value >= kSmallestSweptNote && note.height <= tip)
            total += note.value;
    return total;
}

zenvik::Recipient ZcashTaddressRotation::sweepRecipient(std::string dest, std::uint64_t total,
                                                        bool ironwood) {
    zenvik::Recipient recipient;
    recipient.address = std::move(dest);
    recipient.amount = total;
    if (ironwood)
        recipient.pools = 8;
    recipient.asset = zenvik::Bytes(32, 0); // native ZEC
    return recipient;
}

zenvik::PaymentOptions ZcashTaddressRotation::sweepOptions() {
    zenvik::PaymentOptions options;
    options.srcPools = 1;
    options.recipientPaysFee = true;
    options.migration = false;
    options.mode = 0;
    return options;
}

void ZcashTaddressRotation::requireSweepable(std::uint64_t total) {
    if (total < kSweepThreshold)
        throw AddressRotationException(
            QStringLiteral("rotation sweep: insufficient spendable transparent notes"));
}

// --- the rotation account and its addresses ---

QCoro::Task<std::optional<std::uint32_t>>
ZcashTaddressRotation::getRotationAccountForMainAccount(std::uint32_t main) {
    RotationState& s = state();
    if (const auto it = s.rotationAccountByMain.find(main); it != s.rotationAccountByMain.end())
        co_return it->second;
    const std::optional<std::uint32_t> rot = co_await engine().findOrCreateRotationAccount(main);
    if (rot)
        state().rotationAccountByMain[main] = *rot;
    co_return rot;
}

QCoro::Task<std::vector<zenvik::TAddressTxCount>>
ZcashTaddressRotation::_transparentSlots(std::uint32_t rot) {
    std::vector<zenvik::TAddressTxCount> counts = co_await engine().addressTxCounts(rot);
    co_return receiveSlots(std::move(counts));
}

// The receive slots of the main account's companion; none without one.
QCoro::Task<std::optional<std::vector<zenvik::TAddressTxCount>>>
ZcashTaddressRotation::_poolOf(std::uint32_t main) {
    const std::optional<std::uint32_t> rot = co_await getRotationAccountForMainAccount(main);
    if (!rot)
        co_return std::nullopt;
    std::optional<std::vector<zenvik::TAddressTxCount>> pool = co_await _transparentSlots(*rot);
    co_return pool;
}

QCoro::Task<std::optional<QString>> ZcashTaddressRotation::addressForAccount(std::uint32_t main) {
    const auto pool = co_await _poolOf(main);
    if (!pool)
        co_return std::nullopt;
    co_return addressToShow(*pool);
}

QCoro::Task<QStringList> ZcashTaddressRotation::usedAddressesForAccount(std::uint32_t main) {
    const auto pool = co_await _poolOf(main);
    co_return pool ? usedAddresses(*pool) : QStringList();
}

QCoro::Task<QStringList> ZcashTaddressRotation::allAddressesForAccount(std::uint32_t main) {
    const auto pool = co_await _poolOf(main);
    co_return pool ? allAddresses(*pool) : QStringList();
}

std::vector<ZenvikApiTx> ZcashTaddressRotation::rotationTxsForMainAccount(std::uint32_t main) {
    const auto& cache = state().shieldedAccountsTx;
    const auto it = cache.find(main);
    return it == cache.end() ? std::vector<ZenvikApiTx>() : it->second;
}

QCoro::Task<void> ZcashTaddressRotation::_ensureLookahead(std::uint32_t rot) {
    const std::vector<zenvik::TAddressTxCount> pool = co_await _transparentSlots(rot);
    const int missing = missingLookahead(pool);
    for (int i = 0; i < missing; ++i)
        co_await engine().generateNextDindex(rot);
    if (missing > 0)
        printV(QStringLiteral("topped up disposable taddr pool by %1 (had %2)")
                   .arg(missing)
                   .arg(kLookahead - missing));
}

QCoro::Task<void> ZcashTaddressRotation::_ensurePoolScanned(std::uint32_t rot) {
    std::vector<zenvik::TAddressTxCount> pool = co_await _transparentSlots(rot);
    RotationState& s = state();
    if (!s.resyncedRotationAccounts.insert(rot).second) {
        if (!poolNeedsRescan(pool))
            co_return;
        const QString key =
            QString::number(rot) + QLatin1Char(':') + QString::number(firstUnused(pool)->dindex);
        if (!s.poolRescanAttempted.insert(key).second)
            co_return;
    }
    co_await _ensureLookahead(rot);
    {
        const std::vector<zenvik::TAddressTxCount> counts = co_await _transparentSlots(rot);
        if (!counts.empty()) {
            std::uint32_t top = 0;
            for (const auto& c : counts)
                top = std::max(top, c.dindex);
            co_await engine().scanTransparentChain(rot, scanBound(top), scanTimeout(top));
        }
    }
    pool = co_await _transparentSlots(rot);
    const std::uint32_t limit = resyncLimit(pool);
    printV(QStringLiteral("rotation pool resync account %1 limit %2").arg(rot).arg(limit));
    co_await engine().resyncPool(rot, limit);
}

QCoro::Task<void> ZcashTaddressRotation::_refreshWalletAddresses(std::uint32_t main) {
    const std::shared_ptr<ZcashWallet> wallet = ZcashWallet::walletForAccount(main);
    if (!wallet)
        co_return;
    try {
        co_await wallet->zcashAddresses().refreshRotationAddresses();
    } catch (const std::exception& e) {
        printV(QStringLiteral("rotation address refresh: ") + text(e));
    }
}

void ZcashTaddressRotation::_refreshWalletAfterRotationChange(std::uint32_t main) {
    std::shared_ptr<ZcashWallet> wallet = ZcashWallet::walletForAccount(main);
    if (!wallet)
        return;
    ZcashWallet::refreshHolding(wallet);
    // The wallet's background work, which holds it until the balance is read and which its close waits for.
    wallet->runInBackground(wallet->updateBalance(), QStringLiteral("Refreshing the Zcash balance failed"));
}

QCoro::Task<void> ZcashTaddressRotation::updateCache(std::uint32_t main) {
    const std::optional<std::uint32_t> rot = co_await getRotationAccountForMainAccount(main);
    if (!rot) {
        printV(QStringLiteral("rotationAccount is null"));
        co_return;
    }
    co_await _ensureLookahead(*rot);
    co_await _ensurePoolScanned(*rot);
    std::vector<ZenvikApiTx> txs = co_await engine().loadTxHistory(*rot);
    RotationState& s = state();
    s.shieldedAccountsTx[main] = std::move(txs);
    if (*rot != main)
        s.shieldedAccountsTx.erase(*rot);
    const std::vector<ZenvikApiTx> cached = s.shieldedAccountsTx[main];
    for (const ZenvikApiTx& tx : cached) {
        if (tx.direction() != TransactionDirection::outgoing)
            continue;
        const QString id = tx.txHash();
        co_await ZcashAutoshieldList::addShieldedTx(id);
    }
    co_await _refreshWalletAddresses(main);
    _refreshWalletAfterRotationChange(main);
}

void ZcashTaddressRotation::startUpdateCache(std::uint32_t main) {
    // What the refresh ends with, the wallet's addresses, history and balance, needs the open wallet: it
    // runs as that wallet's background work, which its close waits for. Without one there is nothing to
    // refresh, and the wallet's start asks for the refresh again.
    const std::shared_ptr<ZcashWallet> wallet = ZcashWallet::walletForAccount(main);
    if (!wallet)
        return;
    ++state().backgroundRefreshes;
    wallet->runInBackground(
        [](std::uint32_t account) -> QCoro::Task<void> {
            struct Count {
                ~Count() { --state().backgroundRefreshes; }
            } count;
            co_await updateCache(account);
        }(main),
        QStringLiteral("rotation cache refresh"));
}

int ZcashTaddressRotation::backgroundRefreshes() {
    return state().backgroundRefreshes;
}

int ZcashTaddressRotation::runningJobs() {
    return state().runningJobs;
}

// --- the sweep job ---

bool ZcashTaddressRotation::jobStarted() {
    return state().jobStarted;
}

QCoro::Task<void> ZcashTaddressRotation::init() {
    RotationState& s = state();
    if (s.jobStarted)
        co_return;
    if (!scheduler()) {
        // Without a clock there is nothing to pace the passes; a later start with one runs the job.
        printV(QStringLiteral("rotation sweep job not started: no timer"));
        co_return;
    }
    s.jobStarted = true;
    ++s.runningJobs;
    [](int generation) -> QCoro::Task<void> {
        struct Count {
            ~Count() { --state().runningJobs; }
        } count;
        if (co_await jobPause(generation, kFirstPassDelay))
            co_await _jobRunner();
    }(s.generation);
}

QCoro::Task<void> ZcashTaddressRotation::_jobRunner() {
    const int generation = state().generation;
    for (;;) {
        if (!co_await jobPause(generation, kPassDelay))
            co_return;
        try {
            co_await createAndSweepTAddresses();
        } catch (const std::exception& e) {
            writeFailure(QStringLiteral("createAndSweepTAddresses error: ") + text(e));
        }
        if (!co_await jobPause(generation, kPassPause))
            co_return;
    }
}

QCoro::Task<void> ZcashTaddressRotation::createAndSweepTAddresses() {
    RotationState& s = state();
    if (s.sweepRunning)
        co_return;
    s.sweepRunning = true;
    struct Clear {
        ~Clear() { state().sweepRunning = false; }
    } clear;
    std::vector<std::uint32_t> ids;
    for (const auto& [id, wallet] : ZcashWallet::walletsByAccountId())
        ids.push_back(id);
    if (ids.size() < 2) {
        co_await createAndSweepTAddressesForAccount(engine().currentAccount());
        co_return;
    }
    for (std::uint32_t id : ids) {
        try {
            co_await createAndSweepTAddressesForAccount(id);
        } catch (const std::exception& e) {
            writeFailure(QStringLiteral("createAndSweepTAddresses for %1 error: ").arg(id) + text(e));
        }
    }
}

bool ZcashTaddressRotation::_canBroadcastSweep(std::uint32_t main) {
    const auto& last = state().lastSweepBroadcastAt;
    const auto it = last.find(main);
    if (it == last.end())
        return true;
    return !(it->second > now().addSecs(-kSweepInterval.count()));
}

bool ZcashTaddressRotation::_isWalletSynced(std::uint32_t main) {
    const std::shared_ptr<ZcashWallet> wallet = ZcashWallet::walletForAccount(main);
    return wallet && isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get());
}

QCoro::Task<void> ZcashTaddressRotation::createAndSweepTAddressesForAccount(std::uint32_t main) {
    if (!_isWalletSynced(main)) {
        printV(QStringLiteral("rotation sweep waiting for wallet sync (account %1)").arg(main));
        co_return;
    }
    printV(QStringLiteral("createAndSweepTAddresses for account %1").arg(main));
    const std::optional<std::uint32_t> rot = co_await getRotationAccountForMainAccount(main);
    if (!rot) {
        printV(QStringLiteral("rotation account is null, bailing out"));
        co_return;
    }
    co_await _ensureLookahead(*rot);
    co_await _ensurePoolScanned(*rot);
    co_await _refreshWalletAddresses(main);
    std::uint64_t balance = 0;
    try {
        balance = co_await engine().transparentBalance(*rot);
    } catch (const std::exception& e) {
        printV(QStringLiteral("getTBalance: ") + text(e));
        co_return;
    }
    printV(QStringLiteral("rotation account %1 transparent balance: %2").arg(*rot).arg(balance));
    if (balance >= kSweepThreshold && !ZcashProver::unavailable()) {
        if (_canBroadcastSweep(main)) {
            const std::optional<std::string> dest = co_await engine().orchardAddress(main);
            if (!dest || dest->empty())
                throw AddressRotationException(
                    QStringLiteral("Orchard address unavailable for rotation sweep"));
            QString txid;
            try {
                const std::string broadcast = co_await engine().sweep(*rot, *dest);
                txid = QString::fromStdString(broadcast);
            } catch (const std::exception& e) {
                // This build cannot prove: said once, and no wallet tries again in this process.
                if (!ZcashProver::noteFailure(QStringLiteral("rotation sweep"), text(e)))
                    throw;
                co_return;
            }
            printV(QStringLiteral("rotation sweep broadcast: ") + txid);
            if (txid.isEmpty())
                throw AddressRotationException(QStringLiteral("rotation sweep broadcast failed"));
            co_await ZcashAutoshieldList::addShieldedTx(txid);
            state().lastSweepBroadcastAt[main] = now();
            co_await updateCache(main);
            _refreshWalletAfterRotationChange(main);
            co_return;
        }
        printV(QStringLiteral("rotation sweep rate-limited for account %1").arg(main));
    }
    co_await updateCache(main);
    _refreshWalletAfterRotationChange(main);
}

// --- wiring ---

void ZcashTaddressRotation::setEngine(std::unique_ptr<ZcashRotationEngine> engine) {
    state().engine = std::move(engine);
}

ZcashRotationEngine& ZcashTaddressRotation::engine() {
    RotationState& s = state();
    if (!s.engine)
        s.engine = ZcashRotationEngine::bridge();
    return *s.engine;
}

void ZcashTaddressRotation::setScheduler(reactive::Scheduler* scheduler) {
    state().scheduler = scheduler;
}

reactive::Scheduler* ZcashTaddressRotation::timers() {
    RotationState& s = state();
    return s.scheduler ? s.scheduler : reactive::defaultScheduler();
}

void ZcashTaddressRotation::setClock(std::function<QDateTime()> clock) {
    state().clock = std::move(clock);
}

void ZcashTaddressRotation::forgetAccounts() {
    RotationState& s = state();
    s.rotationAccountByMain.clear();
    s.shieldedAccountsTx.clear();
    s.resyncedRotationAccounts.clear();
    s.poolRescanAttempted.clear();
    s.lastSweepBroadcastAt.clear();
}

void ZcashTaddressRotation::resetProcessState() {
    forgetAccounts();
    RotationState& s = state();
    s.jobStarted = false;
    s.sweepRunning = false;
    ++s.generation;
    if (auto wait = std::exchange(s.jobWait, {}))
        wait->signal();
}

} // namespace qv::zcashwallet
