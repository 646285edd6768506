#include "wallets/monero/monero_coins.h"

#include "core_services/print_v.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/library_pool.h"
#include "wallets/monero/monero_wallet_api.h"

#include <QCoroFuture>
#include <QHash>
#include <QSet>
#include <QVarLengthArray>

namespace qv::monero {

namespace {

struct CoinsHandle {
    void* wallet = nullptr;
    void* coins = nullptr;
};
CoinsHandle& coinsHandle() {
    static CoinsHandle handle;
    return handle;
}
// The handle of the current wallet: one of another wallet is never used.
void* coins() {
    void* const w = currentWallet();
    if (w == nullptr)
        return nullptr;
    CoinsHandle& handle = coinsHandle();
    if (handle.wallet != w || handle.coins == nullptr)
        handle = CoinsHandle{w, DRAZMEL(MONERO_Wallet_coins)(w)};
    return handle.coins;
}

// The library ends the process for an index it does not have.
QCoro::Task<void> onWorker(void (*call)(void*, int), int index) {
    void* const handle = coins();
    if (handle == nullptr || index < 0 || index >= DRAZMEL(MONERO_Coins_count)(handle))
        co_return;
    const std::uintptr_t value = handleValue(handle);
    QFuture<void> run = runLibraryCall([call, value, index] { call(handleFrom(value), index); });
    co_await run;
}

std::optional<int> findCoin(const QString& keyImage) {
    const int count = countOfCoins();
    for (int i = 0; i < count; ++i) {
        void* const coin = getCoin(i);
        if (coin != nullptr && takeText(DRAZMEL(MONERO_CoinsInfo_keyImage)(coin)) == keyImage)
            return i;
    }
    return std::nullopt;
}

} // namespace

void forgetCoinsHandle() {
    coinsHandle() = CoinsHandle{};
}

AsyncMutex& coinsMutex() {
    static AsyncMutex mutex;
    return mutex;
}

QCoro::Task<void> refreshCoins() {
    if (coinsMutex().isLocked())
        co_return;
    void* const w = currentWallet();
    if (w == nullptr)
        co_return;
    coinsHandle() = CoinsHandle{w, DRAZMEL(MONERO_Wallet_coins)(w)};
    AsyncMutex::Lock held = co_await coinsMutex().lock();
    const std::uintptr_t value = handleValue(coinsHandle().coins);
    QFuture<void> run = runLibraryCall([value] { DRAZMEL(MONERO_Coins_refresh)(handleFrom(value)); });
    co_await run;
}

int countOfCoins() {
    void* const handle = coins();
    return handle == nullptr ? 0 : DRAZMEL(MONERO_Coins_count)(handle);
}

void* getCoin(int index) {
    void* const handle = coins();
    if (handle == nullptr || index < 0 || index >= DRAZMEL(MONERO_Coins_count)(handle))
        return nullptr;
    return DRAZMEL(MONERO_Coins_coin)(handle, index);
}

QCoro::Task<std::optional<int>> getCoinByKeyImage(QString keyImage) {
    AsyncMutex::Lock held = co_await coinsMutex().lock();
    co_return findCoin(keyImage);
}

QCoro::Task<bool> setCoinFrozen(QString keyImage, bool frozen) {
    AsyncMutex::Lock held = co_await coinsMutex().lock();
    const std::optional<int> index = findCoin(keyImage);
    if (!index)
        co_return false;
    co_await onWorker(frozen ? DRAZMEL(MONERO_Coins_setFrozen) : DRAZMEL(MONERO_Coins_thaw), *index);
    co_return true;
}

QCoro::Task<void> freezeCoin(int index) {
    AsyncMutex::Lock held = co_await coinsMutex().lock();
    co_await onWorker(DRAZMEL(MONERO_Coins_setFrozen), index);
}

QCoro::Task<void> thawCoin(int index) {
    AsyncMutex::Lock held = co_await coinsMutex().lock();
    co_await onWorker(DRAZMEL(MONERO_Coins_thaw), index);
}

MoneroUnspent::MoneroUnspent(QString address, QString hash, QString keyImage, qint64 value, bool isFrozen,
                             bool isSpent, bool isUnlocked)
    : Unspent(std::move(address), std::move(hash), value, 0, std::move(keyImage)), m_isUnlocked(isUnlocked),
      m_isSpent(isSpent) {
    Unspent::setIsFrozen(isFrozen);
}

void MoneroUnspent::setIsFrozen(bool frozen) {
    Unspent::setIsFrozen(frozen);
    const QString image = keyImage().value_or(QString());
    printV(QStringLiteral("set isFrozen: %1 %2 %3").arg(frozen).arg(image).arg(frozen));
    if (image.isEmpty())
        return;
    [](QString keyImage, bool frozen) -> QCoro::Task<void> {
        try {
            co_await setCoinFrozen(keyImage, frozen);
        } catch (const std::exception& e) {
            printV(QStringLiteral("setIsFrozen: ") + QString::fromUtf8(e.what()));
        }
    }(image, frozen);
}

QVariantMap MoneroUnspent::toMap() const {
    QVariantMap map;
    map.insert(QStringLiteral("address"), address());
    map.insert(QStringLiteral("hash"), hash());
    map.insert(QStringLiteral("keyImage"), keyImage().value_or(QString()));
    map.insert(QStringLiteral("value"), value());
    map.insert(QStringLiteral("isFrozen"), isFrozen());
    map.insert(QStringLiteral("isUnlocked"), isUnlocked());
    map.insert(QStringLiteral("isChange"), isChange());
    map.insert(QStringLiteral("isSpent"), isSpent());
    return map;
}

std::size_t qHash(const CoinIdentity& coin, std::size_t seed) noexcept {
    // The transaction and value almost always tell coins apart; the long address is left to the equality.
    return hashOfTransactionText(coin.hash, seed) ^ (static_cast<std::size_t>(coin.value) * 0x9e3779b97f4a7c15ull);
}

CoinIdentity coinIdentity(const UnspentComparable& coin) {
    return CoinIdentity{coin.value(), coin.hash(), coin.address()};
}

std::vector<std::optional<std::int64_t>>
pairCoinRecords(const std::vector<std::shared_ptr<MoneroUnspent>>& outputs,
                const std::vector<std::pair<std::int64_t, std::shared_ptr<const UnspentCoinsInfo>>>& records) {
    // Indexed: a wallet's records are looked up once per output, and there can be thousands of both.
    // Most coins have one record: kept in place, with no allocation of its own.
    QHash<CoinIdentity, QVarLengthArray<const std::pair<std::int64_t, std::shared_ptr<const UnspentCoinsInfo>>*, 1>>
        byCoin;
    byCoin.reserve(static_cast<qsizetype>(records.size()));
    for (const auto& entry : records)
        byCoin[coinIdentity(*entry.second)].push_back(&entry);
    QSet<std::int64_t> paired;
    std::vector<std::optional<std::int64_t>> out;
    out.reserve(outputs.size());
    for (const auto& output : outputs) {
        std::optional<std::int64_t> chosen;
        const auto candidates = byCoin.constFind(coinIdentity(*output));
        if (candidates != byCoin.constEnd()) {
            for (const auto* entry : candidates.value()) {
                if (paired.contains(entry->first))
                    continue;
                if (entry->second->keyImage() == output->keyImage()) {
                    chosen = entry->first;
                    break;
                }
                if (!chosen)
                    chosen = entry->first;
            }
        }
        if (chosen)
            paired.insert(*chosen);
        out.push_back(chosen);
    }
    return out;
}

} // namespace qv::monero
