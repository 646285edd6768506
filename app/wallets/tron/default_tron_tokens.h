#pragma once
// The built-in TRC-20 tokens every Tron wallet starts with.

#include "core/tron_token.h"

#include <QList>

#include <memory>

namespace qv::tronwallet {

class DefaultTronTokens {
public:
    // The table in its fixed order, each with the icon of its currency-table entry and tag "TRX".
    static QList<std::shared_ptr<TronToken>> initialTronTokens();
    // The first default whose symbol is "USDT".
    static std::shared_ptr<TronToken> usdt();
    // The icon of the first currency-table entry whose title, in upper case, is `symbol` in upper case.
    static std::optional<QString> iconForSymbol(const QString& symbol);
};

} // namespace qv::tronwallet
