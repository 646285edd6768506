#include "wallets/bitcoin/engine/parsed_transaction_cache.h"

namespace qv {

std::shared_ptr<const btc::Transaction> ParsedTransactionCache::get(const QString& hash, const QString& hex,
                                                                    const Parse& parse) {
    if (const auto it = m_entries.find(hash); it != m_entries.end() && it->hex == hex) {
        m_uses.splice(m_uses.begin(), m_uses, it->use);
        return it->transaction;
    }
    auto tx = parse(hex);
    if (!tx)
        return nullptr;
    auto parsed = std::make_shared<const btc::Transaction>(std::move(*tx));
    if (const auto old = m_entries.find(hash); old != m_entries.end()) {
        m_chars -= old->hex.size();
        m_uses.erase(old->use);
        m_entries.erase(old);
    }
    while (!m_uses.empty() && m_chars + hex.size() > m_maxChars) {
        const auto last = m_entries.find(m_uses.back());
        m_chars -= last->hex.size();
        m_entries.erase(last);
        m_uses.pop_back();
    }
    m_uses.push_front(hash);
    m_entries.insert(hash, Entry{hex, parsed, m_uses.begin()});
    m_chars += hex.size();
    return parsed;
}

} // namespace qv
