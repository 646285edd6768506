#pragma once
// Transactions parsed from the texts a server sent for them, within a bound of characters of text: one
// previous transaction often funds the transactions of many look-ups, which ask for it again each time.
// Only an answer of the same text reuses a parse. When the bound is reached the least recently used
// entries go, so that a working set a little larger than the bound keeps most of its parses.

#include "wallets/bitcoin/tx/transaction.h"

#include <QHash>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace qv {

class ParsedTransactionCache {
public:
    using Parse = std::function<std::optional<btc::Transaction>(const QString& hex)>;

    explicit ParsedTransactionCache(qsizetype maxChars) : m_maxChars(maxChars) {}

    // The kept parse when `hex` is the text it came from, else `parse(hex)`, kept in place of any
    // other for `hash`; null when the text does not parse (nothing kept then).
    std::shared_ptr<const btc::Transaction> get(const QString& hash, const QString& hex, const Parse& parse);

    std::size_t size() const { return std::size_t(m_entries.size()); }
    qsizetype chars() const { return m_chars; }

private:
    struct Entry {
        QString hex;
        std::shared_ptr<const btc::Transaction> transaction;
        std::list<QString>::iterator use;
    };

    qsizetype m_maxChars;
    qsizetype m_chars = 0;
    QHash<QString, Entry> m_entries;
    // Most recently used first.
    std::list<QString> m_uses;
};

} // namespace qv
