#pragma once
// The library's coins of the current wallet. Every use of the coins handle goes under one lock: a
// refresh frees the coin handles read before it. Refresh, freeze and thaw run on workers.

#include "core/async_mutex.h"
#include "core/unspent.h"
#include "core/unspent_coins_info.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv::monero {

AsyncMutex& coinsMutex();
// The coins handle is made again for the next current wallet.
void forgetCoinsHandle();
// Refreshes the coins on a worker; does nothing while another coins operation holds the lock.
QCoro::Task<void> refreshCoins();
// These two are called with coinsMutex held.
int countOfCoins();
void* getCoin(int index);
// The first coin with this key image; none when no coin has it.
QCoro::Task<std::optional<int>> getCoinByKeyImage(QString keyImage);
QCoro::Task<void> freezeCoin(int index);
QCoro::Task<void> thawCoin(int index);
// Finds the coin and freezes or thaws it under one hold of the lock, so no refresh can move it between.
// False when no coin has the key image.
QCoro::Task<bool> setCoinFrozen(QString keyImage, bool frozen);

// One output of the current account.
class MoneroUnspent : public Unspent {
public:
    MoneroUnspent(QString address, QString hash, QString keyImage, qint64 value, bool isFrozen, bool isSpent,
                  bool isUnlocked);

    bool isUnlocked() const { return m_isUnlocked; }
    bool isSpent() const { return m_isSpent; }
    // Whether the library's coin of these fields (its texts as it gives them) is this output: an update
    // keeps the object of an output that did not change instead of making it again. Flags set by the
    // user or the records take no part.
    bool readsAs(const char* address, const char* hash, const char* keyImage, qint64 value, bool isSpent,
                 bool isUnlocked) const noexcept;
    // The version of the change flags (SpendFlags::version) this output's change flag was taken from; 0
    // when it was not taken from them.
    std::uint64_t changeFlagsVersion() const { return m_changeFlagsVersion; }
    void setChangeFlagsVersion(std::uint64_t version) { m_changeFlagsVersion = version; }
    // Also freezes or thaws the library's coin of this key image (not awaited).
    void setIsFrozen(bool frozen) override;
    // Sets the flag only, as the library reported it.
    void setFrozenAsRead(bool frozen) { Unspent::setIsFrozen(frozen); }
    QVariantMap toMap() const;

private:
    bool m_isUnlocked;
    bool m_isSpent;
    std::uint64_t m_changeFlagsVersion = 0;
};

// A hash of a transaction hash's text (64 hexadecimal digits) from its first 16 digits, its 64 bits of
// entropy: thousands are hashed at each update, and the general string hash reads all 128 bytes. Any
// text works; one that differs only after its first 16 characters only shares a bucket.
inline std::size_t hashOfTransactionText(const QString& text, std::size_t seed = 0) noexcept {
    std::uint64_t h = 0xcbf29ce484222325ull ^ seed ^ static_cast<std::uint64_t>(text.size());
    const QChar* const at = text.constData();
    const qsizetype n = std::min<qsizetype>(text.size(), 16);
    for (qsizetype i = 0; i < n; ++i)
        h = (h ^ at[i].unicode()) * 0x100000001b3ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}
struct TransactionTextHash {
    std::size_t operator()(const QString& text) const noexcept { return hashOfTransactionText(text); }
};

// Whether two texts hold the same characters, compared as memory: the general comparison, made for
// orderings and case rules, costs several times more on the thousands of hashes and addresses an update
// compares.
inline bool sameUnits(const QString& a, const QString& b) noexcept {
    return a.size() == b.size() &&
           (a.constData() == b.constData() ||
            std::memcmp(a.constData(), b.constData(), static_cast<std::size_t>(a.size()) * sizeof(QChar)) == 0);
}

// Whether two optional texts (key images) are both missing or hold the same characters.
inline bool sameUnits(const std::optional<QString>& a, const std::optional<QString>& b) noexcept {
    return a.has_value() == b.has_value() && (!a || sameUnits(*a, *b));
}

// A transaction hash as its 32 bytes: the 64 lower-case hexadecimal digits the library writes, and no
// other spelling of them, so that two hashes have the same bytes exactly when their texts are equal.
using TxidBytes = std::array<std::uint8_t, 32>;
std::optional<TxidBytes> txidBytes(const QString& text) noexcept;

// What makes an output the same coin as a stored record: its transaction, address and value. Compared
// and hashed field by field: thousands of coins are paired at each update.
struct CoinIdentity {
    qint64 value = 0; // first: coins that differ mostly differ here, and it is the cheapest to compare
    QString hash;
    QString address;
    friend bool operator==(const CoinIdentity&, const CoinIdentity&) = default;
};
std::size_t qHash(const CoinIdentity& coin, std::size_t seed = 0) noexcept;
CoinIdentity coinIdentity(const UnspentComparable& coin);

// For each output in order, the key of the stored record it takes its flags from: among the records of the
// same coin not taken yet, the one with the output's key image, else the first. None for a new coin.
std::vector<std::optional<std::int64_t>>
pairCoinRecords(const std::vector<std::shared_ptr<MoneroUnspent>>& outputs,
                const std::vector<std::pair<std::int64_t, std::shared_ptr<const UnspentCoinsInfo>>>& records);
// The same pairing as positions in `records`.
std::vector<std::optional<std::size_t>> pairCoinRecordPositions(
    const std::vector<std::shared_ptr<MoneroUnspent>>& outputs,
    const std::vector<std::pair<std::int64_t, std::shared_ptr<const UnspentCoinsInfo>>>& records);

} // namespace qv::monero
