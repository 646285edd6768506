#pragma once
// Marks tokens that pose as something they are not: links and lures in their texts, or the symbol of SOL,
// of a built-in token or of another chain's major coin on a mint that is not built in.

#include "core/spl_token.h"

#include <QSet>
#include <QString>

#include <optional>

namespace qv {

// The built-in mints and upper-case symbols; a caller that checks many tokens builds them once.
struct SolanaScamCheckSets {
    QSet<QString> defaultMints;
    QSet<QString> defaultSymbolsUpper;

    static SolanaScamCheckSets fromDefaults();
};

// Links, lure words (whole words only) and gift signs, in any letter case.
bool hasSuspiciousSolanaTokenText(const QString& text);

// Without `sets`, the built-in list's are computed.
bool isTokenPropertiesSuspicious(const SPLToken& token,
                                 const std::optional<SolanaScamCheckSets>& sets = std::nullopt);

} // namespace qv
