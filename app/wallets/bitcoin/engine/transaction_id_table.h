#pragma once
// A table keyed by transaction ids, for the sync's large tables of facts by id.
//
// An id in its usual form (64 lower-case hexadecimal digits) is kept as its 32 bytes, in the table's own
// slots: a look-up reads no text of another allocation and hashes 32 bytes, not 128. Any other text is
// kept as it is, in a table of its own, so that ids in upper case or malformed ones stay distinct keys
// as they were in a table of texts.

#include <QHash>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qv {

namespace transaction_id {
// The value of each hexadecimal digit below 128, -1 for any other character.
using Digits = std::array<std::int8_t, 128>;
constexpr Digits digits(bool anyCase) {
    Digits d{};
    for (auto& v : d)
        v = -1;
    for (int i = 0; i < 10; ++i)
        d[std::size_t('0' + i)] = std::int8_t(i);
    for (int i = 0; i < 6; ++i) {
        d[std::size_t('a' + i)] = std::int8_t(10 + i);
        if (anyCase)
            d[std::size_t('A' + i)] = std::int8_t(10 + i);
    }
    return d;
}
inline constexpr Digits kLowerDigits = digits(false);
inline constexpr Digits kAnyDigits = digits(true);
} // namespace transaction_id

struct TransactionIdKey {
    std::array<std::uint8_t, 32> bytes{};
    // Four words compared in place: the library's memcmp is a call for each probe of a table.
    friend bool operator==(const TransactionIdKey& a, const TransactionIdKey& b) noexcept {
        std::uint64_t x[4];
        std::uint64_t y[4];
        std::memcpy(x, a.bytes.data(), sizeof x);
        std::memcpy(y, b.bytes.data(), sizeof y);
        return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
    }
    // Seeded, as every hash of outside text: a server cannot choose ids that share a bucket.
    friend std::size_t qHash(const TransactionIdKey& key, std::size_t seed) noexcept {
        return qHashBits(key.bytes.data(), key.bytes.size(), seed);
    }
    // The key of an id in its usual form; none for any other text.
    static std::optional<TransactionIdKey> of(const QString& id) {
        return parse(id, transaction_id::kLowerDigits);
    }
    // The same, with digits of either case: what an id compared without regard to case names.
    static std::optional<TransactionIdKey> ofAnyCase(const QString& id) {
        return parse(id, transaction_id::kAnyDigits);
    }
    // The key of a hash in the order the chain keeps it, which an id writes backwards.
    static TransactionIdKey ofInternalOrder(const std::uint8_t* hash) {
        TransactionIdKey key;
        for (std::size_t i = 0; i < 32; ++i)
            key.bytes[i] = hash[31 - i];
        return key;
    }
    QString text() const {
        static constexpr char kDigits[] = "0123456789abcdef";
        QString out(64, Qt::Uninitialized);
        QChar* at = out.data();
        for (const std::uint8_t b : bytes) {
            *at++ = QLatin1Char(kDigits[b >> 4]);
            *at++ = QLatin1Char(kDigits[b & 15]);
        }
        return out;
    }

private:
    static std::optional<TransactionIdKey> parse(const QString& id, const transaction_id::Digits& digit) {
        if (id.size() != 64)
            return std::nullopt;
        TransactionIdKey key;
        const char16_t* text = reinterpret_cast<const char16_t*>(id.constData());
        int bad = 0;
        for (std::size_t i = 0; i < 32; ++i) {
            const char16_t hi = text[2 * i];
            const char16_t lo = text[2 * i + 1];
            const int high = hi < 128 ? digit[hi] : -1;
            const int low = lo < 128 ? digit[lo] : -1;
            bad |= high | low; // a digit left -1 sets the sign bit
            key.bytes[i] = std::uint8_t((high & 15) << 4 | (low & 15));
        }
        if (bad < 0)
            return std::nullopt;
        return key;
    }
};

template <class V> class TransactionIdTable {
public:
    V* find(const QString& id) { return lookUp(*this, id); }
    // Through the tables' const look-ups: a shared table is not copied to be read.
    const V* find(const QString& id) const { return lookUp(*this, id); }
    bool contains(const QString& id) const { return find(id) != nullptr; }
    const V& at(const QString& id) const {
        if (const V* value = find(id))
            return *value;
        throw std::out_of_range("no such transaction id");
    }
    V& operator[](const QString& id) {
        if (const auto key = TransactionIdKey::of(id))
            return m_ids[*key];
        return m_others[id];
    }
    void reserve(std::size_t n) { m_ids.reserve(qsizetype(n)); }
    void clear() {
        m_ids.clear();
        m_others.clear();
    }
    void swap(TransactionIdTable& other) noexcept {
        m_ids.swap(other.m_ids);
        m_others.swap(other.m_others);
    }
    std::size_t size() const { return std::size_t(m_ids.size() + m_others.size()); }
    bool empty() const { return m_ids.isEmpty() && m_others.isEmpty(); }
    // Every entry of `other` set here, as `(*this)[id] = value` for each would, without reading its ids
    // again.
    void assignFrom(TransactionIdTable&& other) {
        if (empty()) {
            swap(other);
            return;
        }
        for (auto it = other.m_ids.begin(); it != other.m_ids.end(); ++it)
            m_ids[it.key()] = std::move(it.value());
        for (auto it = other.m_others.begin(); it != other.m_others.end(); ++it)
            m_others[it.key()] = std::move(it.value());
        other.clear();
    }
    void assignFrom(const TransactionIdTable& other) {
        for (auto it = other.m_ids.cbegin(); it != other.m_ids.cend(); ++it)
            m_ids[it.key()] = it.value();
        for (auto it = other.m_others.cbegin(); it != other.m_others.cend(); ++it)
            m_others[it.key()] = it.value();
    }
    // The values in the order of their ids' texts. An id in its usual form sorts by its bytes as by its
    // text; only a table that holds other texts as well compares texts.
    std::vector<V> valuesInIdOrder() const {
        std::vector<V> out;
        out.reserve(size());
        if (m_others.isEmpty()) {
            std::vector<std::pair<TransactionIdKey, const V*>> byKey;
            byKey.reserve(std::size_t(m_ids.size()));
            for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
                byKey.emplace_back(it.key(), &it.value());
            std::ranges::sort(
                byKey, {}, [](const auto& e) -> const auto& { return e.first.bytes; });
            for (const auto& e : byKey)
                out.push_back(*e.second);
            return out;
        }
        std::vector<std::pair<QString, const V*>> byText;
        byText.reserve(size());
        forEach([&byText](QString text, const V& value) { byText.emplace_back(std::move(text), &value); });
        std::ranges::sort(byText, {}, [](const auto& e) -> const QString& { return e.first; });
        for (const auto& e : byText)
            out.push_back(*e.second);
        return out;
    }
    // Every id with its value, in no particular order.
    template <class F> void forEach(F&& f) const {
        for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
            f(it.key().text(), it.value());
        for (auto it = m_others.cbegin(); it != m_others.cend(); ++it)
            f(it.key(), it.value());
    }

private:
    template <class Self> static auto* lookUp(Self& self, const QString& id) {
        if (const auto key = TransactionIdKey::of(id)) {
            const auto it = self.m_ids.find(*key);
            return it == self.m_ids.end() ? nullptr : &it.value();
        }
        const auto it = self.m_others.find(id);
        return it == self.m_others.end() ? nullptr : &it.value();
    }

    QHash<TransactionIdKey, V> m_ids;
    QHash<QString, V> m_others;
};

} // namespace qv
