#pragma once
// Disposable transparent receive addresses of a Zcash wallet. Each wallet's engine account has a
// companion account made from the same phrase with a derived passphrase and transparent keys only; its
// receive addresses form a pool that is kept topped up and scanned, its history is cached for the
// wallet's history, and a background job sweeps what it receives into the wallet's Orchard pool.
// Everything here is process-wide and lives in memory; the engine database keeps the accounts.

#include "core/qova_exception.h"
#include "wallets/zcash/zenvik_api_tx.h"

#include <qvreactive/scheduler.h>

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv::zcashwallet {

class AddressRotationException : public QovaException {
public:
    using QovaException::QovaException;
};

// What the rotation asks of the engine. The application's goes through the bridge, each step under the
// engine lock; tests script one.
class ZcashRotationEngine {
public:
    virtual ~ZcashRotationEngine() = default;
    // The companion account of `main`, found by its seed or made, under one hold of the engine lock.
    // None when `main` has no seed or is not an account of the database.
    virtual QCoro::Task<std::optional<std::uint32_t>> findOrCreateRotationAccount(std::uint32_t main) = 0;
    // The account the shared context is set to.
    virtual std::uint32_t currentAccount() = 0;
    virtual QCoro::Task<std::vector<zenvik::TAddressTxCount>> addressTxCounts(std::uint32_t rot) = 0;
    virtual QCoro::Task<void> generateNextDindex(std::uint32_t rot) = 0;
    // Looks for payments to the receive addresses up to `bound`; ends at the latest after `timeout`.
    virtual QCoro::Task<void> scanTransparentChain(std::uint32_t rot, std::uint32_t bound,
                                                   std::chrono::seconds timeout) = 0;
    // Synchronises `rot` alone from its birth, `limit` receive addresses deep.
    virtual QCoro::Task<void> resyncPool(std::uint32_t rot, std::uint32_t limit) = 0;
    // A transaction whose details cannot be read is left out and logged.
    virtual QCoro::Task<std::vector<ZenvikApiTx>> loadTxHistory(std::uint32_t rot) = 0;
    virtual QCoro::Task<std::uint64_t> transparentBalance(std::uint32_t rot) = 0;
    virtual QCoro::Task<std::optional<std::string>> orchardAddress(std::uint32_t main) = 0;
    // Spends every spendable transparent note of `rot` to `dest`; answers the broadcast's id.
    virtual QCoro::Task<std::string> sweep(std::uint32_t rot, std::string dest) = 0;

    // The engine bridge's.
    static std::unique_ptr<ZcashRotationEngine> bridge();
};

class ZcashTaddressRotation {
public:
    // Appended to the last word of the phrase, before its checksum: fixed for good, since it decides
    // which companion account a phrase yields.
    static constexpr const char* kRotationTag = "qvtrot";
    static constexpr int kLookahead = 5;
    static constexpr std::uint64_t kSweepThreshold = 30000;
    static constexpr std::uint64_t kSmallestSweptNote = 5000;
    static constexpr std::chrono::milliseconds kFirstPassDelay{2000};
    static constexpr std::chrono::milliseconds kPassDelay{5000};
    static constexpr std::chrono::milliseconds kPassPause{30000};
    static constexpr std::chrono::seconds kSweepInterval{120};

    // --- rules, on what the engine answered ---

    static zenvik::Seed seedForOffset(const zenvik::Seed& main);
    // The receive slots: scope 0, lowest index first.
    static std::vector<zenvik::TAddressTxCount> receiveSlots(std::vector<zenvik::TAddressTxCount> counts);
    // The first unused slot's address, else the last slot's; none for an empty pool.
    static std::optional<QString> addressToShow(const std::vector<zenvik::TAddressTxCount>& pool);
    static QStringList usedAddresses(const std::vector<zenvik::TAddressTxCount>& pool);
    static QStringList allAddresses(const std::vector<zenvik::TAddressTxCount>& pool);
    // How many addresses to add so that five unused ones wait.
    static int missingLookahead(const std::vector<zenvik::TAddressTxCount>& pool);
    // A paid address after the first unused one, or a tail of 100 or more behind it.
    static bool poolNeedsRescan(const std::vector<zenvik::TAddressTxCount>& pool);
    static std::uint32_t scanBound(std::uint32_t highestIndex) { return highestIndex + 6; }
    static std::chrono::seconds scanTimeout(std::uint32_t highestIndex);
    static std::uint32_t resyncLimit(const std::vector<zenvik::TAddressTxCount>& pool);
    // Transparent, unlocked, at least 5,000 and mined at or below `tip`.
    static std::uint64_t spendableTransparentTotal(const std::vector<zenvik::TxNote>& notes,
                                                   std::uint32_t tip);
    static zenvik::Recipient sweepRecipient(std::string dest, std::uint64_t total, bool ironwood);
    static zenvik::PaymentOptions sweepOptions();
    // A spendable total below the threshold fails the sweep.
    static void requireSweepable(std::uint64_t total);

    // --- the rotation account and its addresses ---

    // Cached after the first success; a failure caches nothing.
    static QCoro::Task<std::optional<std::uint32_t>> getRotationAccountForMainAccount(std::uint32_t main);
    static QCoro::Task<std::optional<QString>> addressForAccount(std::uint32_t main);
    static QCoro::Task<QStringList> usedAddressesForAccount(std::uint32_t main);
    static QCoro::Task<QStringList> allAddressesForAccount(std::uint32_t main);
    static std::vector<ZenvikApiTx> rotationTxsForMainAccount(std::uint32_t main);
    // Pool, scan state and cached history, then the wallet's addresses, history and balance.
    static QCoro::Task<void> updateCache(std::uint32_t main);
    // Starts updateCache without waiting; a failure is logged as "rotation cache refresh: ".
    static void startUpdateCache(std::uint32_t main);
    // How many of those are still running.
    static int backgroundRefreshes();

    static QCoro::Task<void> _ensureLookahead(std::uint32_t rot);
    static QCoro::Task<void> _ensurePoolScanned(std::uint32_t rot);
    static QCoro::Task<void> _refreshWalletAddresses(std::uint32_t main);
    static void _refreshWalletAfterRotationChange(std::uint32_t main);

    // --- the sweep job ---

    // Starts the job the first time it is called in the process.
    static QCoro::Task<void> init();
    // One pass over the open wallets; a call during a pass returns at once.
    static QCoro::Task<void> createAndSweepTAddresses();
    static QCoro::Task<void> createAndSweepTAddressesForAccount(std::uint32_t main);
    static bool _canBroadcastSweep(std::uint32_t main);
    static bool _isWalletSynced(std::uint32_t main);
    static bool jobStarted();
    // Sweep jobs whose coroutine has not ended yet; a reset ends the waiting one at once.
    static int runningJobs();

    // --- wiring ---

    // None restores the engine bridge.
    static void setEngine(std::unique_ptr<ZcashRotationEngine> engine);
    static ZcashRotationEngine& engine();
    // The job's timers; none restores the process's default scheduler.
    static void setScheduler(reactive::Scheduler* scheduler);
    static reactive::Scheduler* timers();
    // The present time for the sweep interval; none restores the wall clock.
    static void setClock(std::function<QDateTime()> clock);
    // Forgets what was learnt about the accounts of a database: another one is open now.
    static void forgetAccounts();
    // Forgets every cache, the job and the sweep times, as a new process would.
    static void resetProcessState();

private:
    static QCoro::Task<std::vector<zenvik::TAddressTxCount>> _transparentSlots(std::uint32_t rot);
    static QCoro::Task<std::optional<std::vector<zenvik::TAddressTxCount>>> _poolOf(std::uint32_t main);
    static QCoro::Task<void> _jobRunner();
};

} // namespace qv::zcashwallet
