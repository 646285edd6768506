#pragma once
// An open-addressing index from keys to positions kept elsewhere: the entries of an observable map's
// list, which hold the keys themselves.
//
// A standard hash table reaches a key through its bucket, the node before the first one of the bucket
// and the node itself, each a separate allocation; for a history of 100,000 transactions every one of
// them misses the cache. Here each slot holds the key's hash code beside the position, in one array:
// a look-up reads its slots in a row and then only the entry whose code matches.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qv::reactive {

// Pos: a handle to an entry (an iterator of the entries' list); KeyOf{}(pos) gives that entry's key.
// Hash and Equals are made as the standard tables make them, by default construction.
template <class K, class Pos, class KeyOf, class Hash, class Equals> class FlatIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // The slot of key, or npos.
    std::size_t find(const K& key) const {
        if (m_size == 0)
            return npos;
        const std::size_t code = codeOf(key);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = code & mask;; i = (i + 1) & mask) {
            const Slot& s = m_slots[i];
            if (s.code == kEmpty)
                return npos;
            if (s.code == code && Equals{}(KeyOf{}(s.pos), key))
                return i;
        }
    }

    // The slot of key and false, or a slot taken for it and true. A taken slot's position must be set
    // (at) or the slot given back (erase) before any other call: look-ups read every position.
    std::pair<std::size_t, bool> findOrTake(const K& key) {
        if ((m_used + 1) * 10 > m_slots.size() * 7)
            rehash();
        const std::size_t code = codeOf(key);
        const std::size_t mask = m_slots.size() - 1;
        std::size_t removed = npos;
        for (std::size_t i = code & mask;; i = (i + 1) & mask) {
            Slot& s = m_slots[i];
            if (s.code == kEmpty) {
                // A removed slot on the way is reused: the key would have been found before it.
                const std::size_t taken = removed != npos ? removed : i;
                if (taken == i)
                    ++m_used;
                m_slots[taken].code = code;
                ++m_size;
                return {taken, true};
            }
            if (s.code == kRemoved) {
                if (removed == npos)
                    removed = i;
                continue;
            }
            if (s.code == code && Equals{}(KeyOf{}(s.pos), key))
                return {i, false};
        }
    }

    Pos& at(std::size_t slot) { return m_slots[slot].pos; }
    const Pos& at(std::size_t slot) const { return m_slots[slot].pos; }

    void erase(std::size_t slot) {
        const std::size_t mask = m_slots.size() - 1;
        m_slots[slot].pos = Pos{};
        --m_size;
        // A slot before an empty one ends no probe that would go on past it: it can be empty again.
        if (m_slots[(slot + 1) & mask].code == kEmpty) {
            m_slots[slot].code = kEmpty;
            --m_used;
        } else {
            m_slots[slot].code = kRemoved;
        }
    }

private:
    // Codes of keys are never these two.
    static constexpr std::size_t kEmpty = 0;
    static constexpr std::size_t kRemoved = 1;

    struct Slot {
        std::size_t code = kEmpty;
        Pos pos{};
    };

    // The hasher's code, mixed: an identity hash of integers would otherwise fill runs of neighbouring
    // slots, which probing by steps of one makes long.
    static std::size_t codeOf(const K& key) {
        std::uint64_t h = static_cast<std::uint64_t>(Hash{}(key));
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        const auto code = static_cast<std::size_t>(h);
        return code <= kRemoved ? code + 2 : code;
    }

    // Room for one more key at most 70 % full, removed slots dropped; codes are kept, so no key is
    // hashed or read again.
    void rehash() {
        const std::size_t wanted = std::max<std::size_t>(8, std::bit_ceil((m_size + 1) * 10 / 7 + 1));
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(wanted));
        const std::size_t mask = m_slots.size() - 1;
        m_used = 0;
        for (Slot& s : old) {
            if (s.code <= kRemoved)
                continue;
            std::size_t i = s.code & mask;
            while (m_slots[i].code != kEmpty)
                i = (i + 1) & mask;
            m_slots[i] = std::move(s);
            ++m_used;
        }
    }

    std::vector<Slot> m_slots; // a power of two in size, or none
    std::size_t m_size = 0;    // keys held
    std::size_t m_used = 0;    // slots not empty: keys and removed ones
};

} // namespace qv::reactive
