#include "wallets/monero/monero_coins.h"

#include "core_services/print_v.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/library_pool.h"
#include "wallets/monero/monero_wallet_api.h"

#include <QCoroFuture>

#include <limits>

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

bool MoneroUnspent::readsAs(const char* address, const char* hash, const char* keyImage, qint64 value,
                            bool isSpent, bool isUnlocked) const noexcept {
    const std::optional<QString>& image = keyImageText();
    return value == this->value() && isSpent == m_isSpent && isUnlocked == m_isUnlocked && image &&
           sameText(hashText(), hash) && sameText(*image, keyImage) && sameText(addressText(), address);
}

void MoneroUnspent::setIsFrozen(bool frozen) {
    Unspent::setIsFrozen(frozen);
    const QString image = keyImage().value_or(QString());
    // Never the key image: it ties the coin to the transaction that spends it.
    printV(QStringLiteral("set isFrozen: %1").arg(frozen));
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

namespace {

// The value of each ASCII unit as a lower-case hexadecimal digit, 16 for any other: read from a table, as
// a branch on digits and letters guesses wrong on a third of a hash's units.
struct HexDigits {
    std::array<std::uint8_t, 128> value{};
    constexpr HexDigits() {
        for (auto& each : value)
            each = 16;
        for (int i = 0; i < 10; ++i)
            value[static_cast<std::size_t>('0' + i)] = static_cast<std::uint8_t>(i);
        for (int i = 0; i < 6; ++i)
            value[static_cast<std::size_t>('a' + i)] = static_cast<std::uint8_t>(10 + i);
    }
};
constexpr HexDigits kHexDigits;

} // namespace

std::optional<TxidBytes> txidBytes(const QString& text) noexcept {
    if (text.size() != 64)
        return std::nullopt;
    const char16_t* const units = reinterpret_cast<const char16_t*>(text.constData());
    TxidBytes bytes{};
    unsigned bad = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A unit past ASCII reads as the table's last entry, which is no digit.
        const unsigned high = kHexDigits.value[std::min<unsigned>(units[2 * i], 127)];
        const unsigned low = kHexDigits.value[std::min<unsigned>(units[2 * i + 1], 127)];
        bad |= high | low;
        bytes[i] = static_cast<std::uint8_t>((high << 4) | (low & 15));
    }
    if (bad & 16)
        return std::nullopt;
    return bytes;
}

std::size_t qHash(const CoinIdentity& coin, std::size_t seed) noexcept {
    // The transaction and value almost always tell coins apart; the long address is left to the equality.
    return hashOfTransactionText(coin.hash, seed) ^
           (static_cast<std::size_t>(coin.value) * 0x9e3779b97f4a7c15ull);
}

CoinIdentity coinIdentity(const UnspentComparable& coin) {
    return CoinIdentity{coin.value(), coin.hash(), coin.address()};
}

std::vector<std::optional<std::int64_t>> pairCoinRecords(
    const std::vector<std::shared_ptr<MoneroUnspent>>& outputs,
    const std::vector<std::pair<std::int64_t, std::shared_ptr<const UnspentCoinsInfo>>>& records) {
    std::vector<std::optional<std::int64_t>> out;
    out.reserve(outputs.size());
    for (const std::optional<std::size_t> at : pairCoinRecordPositions(outputs, records))
        out.push_back(at ? std::optional<std::int64_t>(records[*at].first) : std::nullopt);
    return out;
}

std::vector<std::optional<std::size_t>> pairCoinRecordPositions(
    const std::vector<std::shared_ptr<MoneroUnspent>>& outputs,
    const std::vector<std::pair<std::int64_t, std::shared_ptr<const UnspentCoinsInfo>>>& records) {
    // Indexed: a wallet's records are looked up once per output, and there can be thousands of both. One
    // flat table of chains of record positions, each chain in record order (the first free record of a coin
    // is taken when none has the output's key image); coins whose digests meet share a chain and are told
    // apart by their fields. Texts are compared in place.
    constexpr std::uint32_t kEnd = std::numeric_limits<std::uint32_t>::max();
    const auto digest = [](qint64 value, const QString& hash) {
        return static_cast<std::uint64_t>(hashOfTransactionText(hash) ^
                                          (static_cast<std::size_t>(value) * 0x9e3779b97f4a7c15ull));
    };
    int bits = 4;
    while ((std::size_t{1} << bits) < 2 * records.size())
        ++bits;
    const auto slotOf = [bits](std::uint64_t mixed) {
        return static_cast<std::size_t>((mixed * 0x9e3779b97f4a7c15ull) >> (64 - bits));
    };
    std::vector<std::uint32_t> heads(std::size_t{1} << bits, kEnd);
    std::vector<std::uint32_t> next(records.size(), kEnd);
    // Put in from the last, each at its chain's head: the chains read in record order.
    for (std::size_t i = records.size(); i-- > 0;) {
        const UnspentCoinsInfo& record = *records[i].second;
        std::uint32_t& head = heads[slotOf(digest(record.value(), record.hashText()))];
        next[i] = head;
        head = static_cast<std::uint32_t>(i);
    }
    std::vector<char> taken(records.size(), 0);
    std::vector<std::optional<std::size_t>> out;
    out.reserve(outputs.size());
    for (const auto& output : outputs) {
        const qint64 value = output->value();
        const QString& hash = output->hashText();
        const QString& address = output->addressText();
        std::optional<std::size_t> chosen;
        for (std::uint32_t at = heads[slotOf(digest(value, hash))]; at != kEnd; at = next[at]) {
            const UnspentCoinsInfo& record = *records[at].second;
            if (taken[at] || record.value() != value || !sameUnits(record.hashText(), hash) ||
                !sameUnits(record.addressText(), address))
                continue;
            if (sameUnits(record.keyImageText(), output->keyImageText())) {
                chosen = at;
                break;
            }
            if (!chosen)
                chosen = at;
        }
        if (chosen)
            taken[*chosen] = 1;
        out.push_back(chosen);
    }
    return out;
}

} // namespace qv::monero
