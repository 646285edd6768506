// The balance of a Zcash wallet and the two movements that run from its refresh: the automatic shielding
// of transparent and Sapling funds into the Orchard address, and the engine's step-by-step move of Orchard
// funds into the Ironwood pool. Both are process-wide: one at a time, with one cool-down shared by all
// Zcash wallets, so that a refresh burst never spends the same notes twice.

#include "wallets/zcash/zcash_wallet.h"

#include "wallets/zcash/zcash_autoshield_list.h"
#include "wallets/zcash/zcash_balance.h"
#include "wallets/zcash/zcash_prover.h"
#include "wallets/zcash/zcash_wallet_addresses.h"

#include <variant>

namespace qv::zcashwallet {

namespace {

namespace api = zenvik::api;
using zenvik::TxNote;

enum NotePool : std::uint8_t { transparentPool = 0, saplingPool = 1, orchardPool = 2, ironwoodPool = 3 };
// Pool masks: the source of a shield, and the Ironwood pool as a recipient's.
constexpr std::uint8_t kTransparentAndSapling = 1 | 2;
constexpr std::uint8_t kIronwoodMask = 8;

struct BalanceState {
    std::optional<bool> ironwoodActive;
    AsyncMutex autoShieldMutex;
    AsyncMutex ironwoodMigrateMutex;
    std::optional<std::chrono::steady_clock::time_point> lastAutoShieldAt;
    std::optional<std::chrono::steady_clock::time_point> lastMigrationStepAt;
    ZcashWallet::Clock clock = [] { return std::chrono::steady_clock::now(); };
};

BalanceState& balanceState() {
    static BalanceState* s = new BalanceState(); // process-wide like the engine state
    return *s;
}

QString text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

bool coolingDown(const std::optional<std::chrono::steady_clock::time_point>& last) {
    return last && *last > balanceState().clock() - ZcashWallet::kCoolDown;
}

// The asset id of native ZEC.
zenvik::Bytes zecBase() {
    return zenvik::Bytes(32, 0);
}

} // namespace

std::optional<bool> ZcashWallet::sharedIronwoodActive() {
    return balanceState().ironwoodActive;
}

void ZcashWallet::setCoolDownClock(Clock clock) {
    balanceState().clock = std::move(clock);
}

std::uint64_t ZcashWallet::sweepableTotal(const std::vector<TxNote>& notes) {
    std::uint64_t total = 0;
    for (const TxNote& note : notes)
        if ((note.pool == transparentPool || note.pool == saplingPool) &&
            note.value >= kSmallestShieldableNote)
            total += note.value;
    return total;
}

std::uint64_t ZcashWallet::migratableOrchardTotal(const std::vector<TxNote>& notes) {
    std::uint64_t total = 0;
    for (const TxNote& note : notes)
        if (note.pool == orchardPool && !note.locked && note.value >= kSmallestMigratableNote)
            total += note.value;
    return total;
}

ZcashWallet::BalanceAmounts ZcashWallet::balanceAmounts(const zenvik::PoolBalance& pools,
                                                        std::uint64_t sweepable, std::uint64_t migratable,
                                                        std::optional<bool> ironwoodActive) {
    const auto& b = pools.balances;
    const std::uint64_t orchard = b.size() > orchardPool ? b[orchardPool] : 0;
    const std::uint64_t ironwood = b.size() > ironwoodPool ? b[ironwoodPool] : 0;
    const bool active = ironwoodActive.value_or(false);
    BalanceAmounts amounts;
    if (active && orchard > 0) {
        // Orchard funds are spendable only once moved: they count as on their way.
        amounts.available = ironwood;
        amounts.additional = migratable + (sweepable > shieldingThreshold(true) ? sweepable : 0);
    } else {
        amounts.available = orchard + ironwood;
        amounts.additional = sweepable > shieldingThreshold(active) ? sweepable : 0;
    }
    amounts.orchardMigratable = active && migratable > 0;
    return amounts;
}

std::optional<bool> ZcashWallet::ironwoodFrom(std::optional<bool> engine, ZcashNetwork network,
                                              std::optional<std::uint32_t> tip) {
    if (engine)
        return engine;
    if (network == ZcashNetwork::regtest && tip)
        return *tip >= kRegtestIronwoodHeight;
    return std::nullopt;
}

QCoro::Task<std::uint64_t> ZcashWallet::_sweepableTotal(Coin c) {
    const std::vector<TxNote> notes = co_await api::account::listNotes(std::move(c));
    co_return sweepableTotal(notes);
}

QCoro::Task<std::uint64_t> ZcashWallet::_migratableOrchardTotal(Coin c) {
    const std::vector<TxNote> notes = co_await api::account::listNotes(std::move(c));
    co_return migratableOrchardTotal(notes);
}

QCoro::Task<void> ZcashWallet::updateBalance() {
    co_await _refreshBalance(true, true);
}

QCoro::Task<void> ZcashWallet::_updateIronwoodActive() {
    const auto self = weak_from_this().lock();
    std::optional<bool> engine;
    try {
        engine = co_await runWithOwnCoin<bool>(
            [](Coin coin) -> QCoro::Task<bool> { co_return co_await api::network::isIronwoodActive(coin); });
    } catch (const std::exception& e) {
        printV(QStringLiteral("isIronwoodActive: ") + text(e));
    }
    std::optional<bool> active = engine;
    if (!engine && m_network == ZcashNetwork::regtest) {
        try {
            const std::uint32_t tip =
                co_await runWithOwnCoin<std::uint32_t>([](Coin coin) -> QCoro::Task<std::uint32_t> {
                    co_return co_await api::network::getCurrentHeight(coin);
                });
            active = ironwoodFrom(engine, m_network, tip);
            printV(QStringLiteral("regtest ironwood inferred from height %1: %2")
                       .arg(tip)
                       .arg(*active ? QStringLiteral("true") : QStringLiteral("false")));
        } catch (const std::exception& e) {
            printV(QStringLiteral("regtest height check failed: ") + text(e));
        }
    }
    if (!active)
        co_return;
    balanceState().ironwoodActive = *active;
    reactive::runInAction([&] { zcashAddresses().setIronwoodActive(*active); });
    printV(QStringLiteral("ironwoodActive=%1 (account %2)")
               .arg(*active ? QStringLiteral("true") : QStringLiteral("false"))
               .arg(m_accountId));
}

QCoro::Task<void> ZcashWallet::_refreshBalance(bool autoShield, bool runIronwoodMigrate) {
    const auto self = weak_from_this().lock();
    co_await _updateIronwoodActive();
    if (autoShield)
        co_await _autoShield();
    if (runIronwoodMigrate)
        co_await _ironwoodMigrate();
    try {
        struct Read {
            zenvik::PoolBalance pools;
            std::uint64_t sweepable = 0;
            std::uint64_t migratable = 0;
        };
        // One section, so no account switch of another wallet comes between the three reads.
        const Read read = co_await runWithOwnCoin<Read>([](Coin coin) -> QCoro::Task<Read> {
            Read r;
            r.pools = co_await api::sync::balance(coin);
            const std::vector<TxNote> notes = co_await api::account::listNotes(coin);
            r.sweepable = sweepableTotal(notes);
            r.migratable = migratableOrchardTotal(notes);
            co_return r;
        });
        const BalanceAmounts amounts =
            balanceAmounts(read.pools, read.sweepable, read.migratable, sharedIronwoodActive());
        const CryptoCurrency::Ptr zec = currency();
        reactive::runInAction([&] {
            _orchardMigratable.set(amounts.orchardMigratable);
            balance.set(zec, std::make_shared<ZcashBalance>(Money::fromInt(BigInt(amounts.available), zec),
                                                            Money::fromInt(BigInt(amounts.additional), zec)));
        });
    } catch (const std::exception& e) {
        printV(QStringLiteral("Balance update error: ") + text(e));
    }
}

QCoro::Task<void> ZcashWallet::_autoShield() {
    BalanceState& b = balanceState();
    if (coolingDown(b.lastAutoShieldAt) || ZcashProver::unavailable())
        co_return;
    const auto self = weak_from_this().lock();
    AsyncMutex::Lock lock = co_await b.autoShieldMutex.lock();
    std::optional<QString> failure;
    try {
        // Asked again: a refresh that waited for another's shield must not spend the same notes again.
        if (coolingDown(b.lastAutoShieldAt) || ZcashProver::unavailable())
            co_return;
        if (!isSyncStatus<SyncedSyncStatus>(syncStatus.get()))
            co_return;
        const QString orchard = zcashAddresses().orchardAddress.get();
        if (ZcashWalletAddresses::isPlaceholderAddress(orchard))
            throw ZcashAccountException(QStringLiteral("The wallet has no Orchard address to shield to"));
        // A named function, not a capturing closure in the co_await's operand: g++ 12 destroys such a
        // temporary twice, and the second time takes a count from the address text it holds.
        std::function<QCoro::Task<std::optional<QString>>(Coin)> shield =
            [address = orchard.toStdString()](Coin coin) -> QCoro::Task<std::optional<QString>> {
            const std::vector<TxNote> notes = co_await api::account::listNotes(coin);
            const std::uint64_t total = sweepableTotal(notes);
            const bool active = co_await api::network::isIronwoodActive(coin);
            if (total <= shieldingThreshold(active))
                co_return std::nullopt;
            zenvik::Recipient recipient;
            recipient.address = address;
            recipient.amount = total;
            if (active)
                recipient.pools = kIronwoodMask;
            recipient.asset = zecBase();
            zenvik::PaymentOptions options;
            options.srcPools = kTransparentAndSapling;
            options.recipientPaysFee = true;
            options.migration = false;
            options.mode = 0;
            std::vector<zenvik::Recipient> recipients{recipient};
            zenvik::PcztPackage package = co_await api::pay::prepare(std::move(recipients), options, coin);
            package = co_await api::pay::signTransaction(std::move(package), coin);
            zenvik::Bytes raw = co_await api::pay::extractTransaction(std::move(package));
            const std::uint32_t tip = co_await api::network::getCurrentHeight(coin);
            const std::string txid = co_await api::pay::broadcastTransaction(tip, std::move(raw), coin);
            co_return QString::fromStdString(txid);
        };
        const std::optional<QString> id = co_await runWithOwnCoin<std::optional<QString>>(std::move(shield));
        if (id) {
            // First: a failure to record it below must not let the next refresh shield the same notes.
            b.lastAutoShieldAt = b.clock();
            printV(QStringLiteral("shielded: ") + *id);
            co_await ZcashAutoshieldList::addShieldedTx(*id);
            co_await updateTransactions();
            co_await _refreshBalance(false, false);
        }
    } catch (const std::exception& e) {
        failure = text(e);
    }
    if (failure && !ZcashProver::noteFailure(QStringLiteral("shielding"), *failure))
        printV(QStringLiteral("shielding failed: ") + *failure);
}

QCoro::Task<void> ZcashWallet::_ironwoodMigrate() {
    BalanceState& b = balanceState();
    if (coolingDown(b.lastMigrationStepAt) || ZcashProver::unavailable())
        co_return;
    const auto self = weak_from_this().lock();
    AsyncMutex::Lock lock = co_await b.ironwoodMigrateMutex.lock();
    std::optional<QString> failure;
    try {
        if (coolingDown(b.lastMigrationStepAt) || ZcashProver::unavailable())
            co_return;
        if (!isSyncStatus<SyncedSyncStatus>(syncStatus.get()))
            co_return;
        const std::optional<zenvik::MigrationEvent> event =
            co_await runWithOwnCoin<std::optional<zenvik::MigrationEvent>>(
                [](Coin coin) -> QCoro::Task<std::optional<zenvik::MigrationEvent>> {
                    const bool active = co_await api::network::isIronwoodActive(coin);
                    if (!active)
                        co_return std::nullopt;
                    // The whole Orchard balance, not only the notes large enough to count as migratable.
                    const zenvik::PoolBalance pools = co_await api::sync::balance(coin);
                    if (pools.balances.size() <= orchardPool || pools.balances[orchardPool] == 0)
                        co_return std::nullopt;
                    co_return co_await api::migrate::stepMigration(coin);
                });
        if (!event)
            co_return;
        using Event = zenvik::MigrationEvent;
        if (const auto* error = std::get_if<Event::error>(&event->value)) {
            const QString message = QString::fromStdString(error->message);
            if (!ZcashProver::noteFailure(QStringLiteral("ironwood migration"), message))
                printV(QStringLiteral("ironwood migration error: ") + message);
            co_return;
        }
        if (const auto* step = std::get_if<Event::migrateComplete>(&event->value))
            printV(QStringLiteral("ironwood migrate step complete, fee: %1").arg(step->fee));
        else if (const auto* split = std::get_if<Event::splitComplete>(&event->value))
            printV(QStringLiteral("ironwood split step complete, fee: %1").arg(split->fee));
        else
            co_return; // nothing to do, or complete
        b.lastMigrationStepAt = b.clock();
        co_await updateTransactions();
        co_await _refreshBalance(false, false);
    } catch (const std::exception& e) {
        failure = text(e);
    }
    if (failure && !ZcashProver::noteFailure(QStringLiteral("ironwood migration"), *failure))
        printV(QStringLiteral("ironwood migration failed: ") + *failure);
}

} // namespace qv::zcashwallet
