#pragma once
// Transactions parsed from the texts a server sent for them, within a bound of characters of text: one
// previous transaction often funds the transactions of many look-ups. The caller's parse checks that a
// text is the transaction of its hash, so a kept parse answers for that hash (`find`) without the text
// being asked for again: a transaction id commits to everything the wallet reads of a previous
// transaction (only witnesses lie outside it). A text that comes anyway reuses the parse only when it
// is the same text; only a digest of each text is kept. When the bound is reached the
// least recently used entries go, so that a working set a little larger than the bound keeps most of
// its parses.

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

    // The kept parse for `hash`, or null.
    std::shared_ptr<const btc::Transaction> find(const QString& hash);
    // The kept parse when `hex` is the text it came from, else `parse(hex)`, kept in place of any
    // other for `hash`; null when the text does not parse (nothing kept then).
    std::shared_ptr<const btc::Transaction> get(const QString& hash, const QString& hex, const Parse& parse);

    std::size_t size() const { return std::size_t(m_entries.size()); }
    qsizetype chars() const { return m_chars; }

private:
    struct Entry {
        std::size_t digest = 0; // of the text
        qsizetype chars = 0;
        std::shared_ptr<const btc::Transaction> transaction;
        std::list<QString>::iterator use;
    };
    static std::size_t digestOf(const QString& hex);

    qsizetype m_maxChars;
    qsizetype m_chars = 0;
    QHash<QString, Entry> m_entries;
    // Most recently used first.
    std::list<QString> m_uses;
};

} // namespace qv
