#pragma once

#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// A set of address texts, each with the number it was first inserted with, for the engine's checks of
// thousands of scripts against a wallet of up to hundreds of thousands of addresses. A slot keeps a
// part of its text's hash beside the text's place in a list in insertion order, so that probing and
// growing read no text but the one asked for. Copies share the contents until either changes.
class AddressTextSet {
    struct Entry {
        QString text;
        std::size_t hash;
        int value;
    };

public:
    AddressTextSet() = default;
    AddressTextSet(std::initializer_list<QString> texts);

    bool contains(const QString& text) const { return find(text) != nullptr; }
    // The number the text was first inserted with; none when it is not held.
    std::optional<int> valueOf(const QString& text) const;
    // Adds the text; false, and the number it holds kept, when it is held already.
    bool insert(const QString& text, int value = 0);
    qsizetype size() const { return m_d ? qsizetype(m_d->entries.size()) : 0; }
    bool isEmpty() const { return size() == 0; }
    QSet<QString> toQSet() const;

    // The texts in the order they were inserted.
    class const_iterator {
    public:
        explicit const_iterator(std::vector<Entry>::const_iterator at) : m_at(at) {}
        const QString& operator*() const { return m_at->text; }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        std::vector<Entry>::const_iterator m_at;
    };
    const_iterator begin() const;
    const_iterator end() const;

    // The same texts, whatever their order and numbers.
    friend bool operator==(const AddressTextSet& a, const AddressTextSet& b);

private:
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
    struct Slot {
        std::uint32_t tag = 0; // the hash's upper half
        std::uint32_t entry = kFree;
    };
    struct Data {
        std::vector<Entry> entries;
        std::vector<Slot> buckets; // a power of two of them, at most half in use
    };

    const Entry* find(const QString& text) const;
    const Entry* find(const QString& text, std::size_t hash) const;
    static void place(Data& d, std::uint32_t entry);
    const std::vector<Entry>& entries() const;

    std::shared_ptr<Data> m_d;
};

} // namespace qv
