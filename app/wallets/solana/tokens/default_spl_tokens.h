#pragma once
// The built-in SPL tokens every Solana wallet starts with. Their mints and symbols are trusted by the scam
// rules, so a row is listed only once its mint address is known for certain.

#include "core/spl_token.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <memory>

namespace qv {

class DefaultSPLTokens {
public:
    // Every call builds the entries afresh, in their fixed order.
    DefaultSPLTokens();

    const QList<std::shared_ptr<SPLToken>>& tokens() const { return m_tokens; }
    // Copies of the entries with tag "SOL", each with its own icon or, without one, the icon of the first
    // currency-table entry of its symbol.
    QList<std::shared_ptr<SPLToken>> initialSPLTokens() const;
    // The entry itself, not a copy.
    std::shared_ptr<SPLToken> usdc() const;

    QSet<QString> mintAddresses() const;
    QSet<QString> symbolsUpper() const;

    // The tokenized stocks whose mint addresses are not known here, so not listed.
    static QStringList unlistedStockSymbols();
    // Name and symbol of every tokenized stock, listed or not (both must pass the scam rules).
    static QList<std::pair<QString, QString>> stockNamesAndSymbols();

private:
    QList<std::shared_ptr<SPLToken>> m_tokens;
};

} // namespace qv
