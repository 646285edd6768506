#pragma once

#include "balance_card_style_settings.h"

#include <QList>

#include <map>

namespace qv {

// The resolved arrangement of a wallet's balance cards: the visible stack in display order and the
// hidden cards.
class BalanceCardLayout {
public:
    std::map<int, BalanceCardStyleSettings> stylesByAccount;
    QList<int> stack;          // display order
    QList<int> hiddenAccounts; // ascending
    // The stored positions differ from the stack and should be written back.
    bool orderChanged = false;

    static BalanceCardLayout resolve(const QList<int>& accountIndices,
                                     const QList<BalanceCardStyleSettings>& rows);
    // Each card of the stack with its position, in stack order.
    CardOrderMap orders() const;
    // The arrangement after showing a hidden card at the end of the stack.
    BalanceCardLayout unhiding(int accountIndex) const;
    // Account indices by ascending position.
    static QList<int> stackFromOrder(const std::map<int, int>& accountByPosition);
    // Whether card a comes before card b: stored positions first, in their order; then the cards
    // without one, by account index.
    static bool compareStackPosition(int a, int b, const std::map<int, BalanceCardStyleSettings>& styles);
};

} // namespace qv
