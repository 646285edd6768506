#include "wallets/bitcoin/engine/parsed_transaction_cache.h"

#include <QHashFunctions>

namespace qv {

// With the process's random seed: a server cannot aim at a collision, and one would only give back a
// parse of the same transaction id.
std::size_t ParsedTransactionCache::digestOf(const QString& hex) {
    return qHash(hex, QHashSeed::globalSeed());
}

std::shared_ptr<const btc::Transaction> ParsedTransactionCache::find(const QString& hash) {
    const auto it = m_entries.find(hash);
    if (it == m_entries.end())
        return nullptr;
    m_uses.splice(m_uses.begin(), m_uses, it->use);
    return it->transaction;
}

std::shared_ptr<const btc::Transaction> ParsedTransactionCache::get(const QString& hash, const QString& hex,
                                                                    const Parse& parse) {
    const std::size_t digest = digestOf(hex);
    if (const auto it = m_entries.find(hash);
        it != m_entries.end() && it->digest == digest && it->chars == hex.size()) {
        m_uses.splice(m_uses.begin(), m_uses, it->use);
        return it->transaction;
    }
    auto tx = parse(hex);
    if (!tx)
        return nullptr;
    auto parsed = std::make_shared<const btc::Transaction>(std::move(*tx));
    if (const auto old = m_entries.find(hash); old != m_entries.end()) {
        m_chars -= old->chars;
        m_uses.erase(old->use);
        m_entries.erase(old);
    }
    while (!m_uses.empty() && m_chars + hex.size() > m_maxChars) {
        const auto last = m_entries.find(m_uses.back());
        m_chars -= last->chars;
        m_entries.erase(last);
        m_uses.pop_back();
    }
    m_uses.push_front(hash);
    m_entries.insert(hash, Entry{digest, hex.size(), parsed, m_uses.begin()});
    m_chars += hex.size();
    return parsed;
}

} // namespace qv
