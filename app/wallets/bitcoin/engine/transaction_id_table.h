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
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qv {

struct TransactionIdKey {
    std::array<std::uint8_t, 32> bytes{};
    friend bool operator==(const TransactionIdKey&, const TransactionIdKey&) = default;
    // Seeded, as every hash of outside text: a server cannot choose ids that share a bucket.
    friend std::size_t qHash(const TransactionIdKey& key, std::size_t seed) noexcept {
        return qHashBits(key.bytes.data(), key.bytes.size(), seed);
    }
    // The key of an id in its usual form; none for any other text.
    static std::optional<TransactionIdKey> of(const QString& id) {
        if (id.size() != 64)
            return std::nullopt;
        TransactionIdKey key;
        const QChar* text = id.constData();
        for (std::size_t i = 0; i < 32; ++i) {
            const int high = digit(text[2 * i].unicode());
            const int low = digit(text[2 * i + 1].unicode());
            if (high < 0 || low < 0)
                return std::nullopt;
            key.bytes[i] = std::uint8_t(high << 4 | low);
        }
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
    static int digit(char16_t c) {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        return -1;
    }
};

template <class V> class TransactionIdTable {
public:
    V* find(const QString& id) {
        if (const auto key = TransactionIdKey::of(id)) {
            const auto it = m_ids.find(*key);
            return it == m_ids.end() ? nullptr : &it.value();
        }
        const auto it = m_others.find(id);
        return it == m_others.end() ? nullptr : &it.value();
    }
    const V* find(const QString& id) const { return const_cast<TransactionIdTable*>(this)->find(id); }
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
            std::ranges::sort(byKey, {}, [](const auto& e) -> const auto& { return e.first.bytes; });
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
    QHash<TransactionIdKey, V> m_ids;
    QHash<QString, V> m_others;
};

} // namespace qv
