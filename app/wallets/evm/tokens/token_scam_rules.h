#pragma once
// Marks tokens that pose as something they are not: links and lures in their texts, or the symbol of
// a trusted token, of the chain's own coin or of another chain's major coin on an unknown contract.

#include "core/erc20_token.h"

#include <QSet>
#include <QString>

namespace qv::evmchain {

// The trusted contracts (lower case) and protected symbols (upper case) of one chain; a caller that
// checks many tokens builds them once.
struct TokenScamCheckSets {
    QSet<QString> whitelistLower;
    QSet<QString> defaultSymbolsUpper;

    static TokenScamCheckSets forChain(int chainId);
};

// Links, lure words and gift signs, in any letter case.
bool hasSuspiciousTokenText(const QString& text);

// `nativeTitle` is the title of the selected chain's own coin.
bool isTokenPropertiesSuspicious(const Erc20Token& token, const QString& nativeTitle,
                                 const TokenScamCheckSets& sets);

} // namespace qv::evmchain
