#include "balance_card_layout.h"

#include <algorithm>

namespace qv {
namespace {

std::optional<int> positionOf(int accountIndex, const std::map<int, BalanceCardStyleSettings>& styles) {
    const auto it = styles.find(accountIndex);
    if (it == styles.end() || it->second.cardOrder < 0)
        return std::nullopt;
    return it->second.cardOrder;
}

} // namespace

bool BalanceCardLayout::compareStackPosition(int a, int b,
                                             const std::map<int, BalanceCardStyleSettings>& styles) {
    const auto pa = positionOf(a, styles);
    const auto pb = positionOf(b, styles);
    if (pa == pb)
        return a < b;
    if (!pa)
        return false;
    if (!pb)
        return true;
    return *pa < *pb;
}

BalanceCardLayout BalanceCardLayout::resolve(const QList<int>& accountIndices,
                                             const QList<BalanceCardStyleSettings>& rows) {
    QList<int> indices;
    for (int index : accountIndices) {
        if (!indices.contains(index))
            indices.append(index);
    }
    BalanceCardLayout layout;
    for (const auto& row : rows) {
        if (indices.contains(row.accountIndex))
            layout.stylesByAccount.emplace(row.accountIndex, row); // the first row of an index wins
    }
    for (int index : indices) {
        const auto it = layout.stylesByAccount.find(index);
        if (it != layout.stylesByAccount.end() && it->second.hidden)
            layout.hiddenAccounts.append(index);
        else
            layout.stack.append(index);
    }
    std::sort(layout.hiddenAccounts.begin(), layout.hiddenAccounts.end());
    std::stable_sort(layout.stack.begin(), layout.stack.end(),
                     [&](int a, int b) { return compareStackPosition(a, b, layout.stylesByAccount); });
    for (int k = 0; k < layout.stack.size(); ++k) {
        const auto it = layout.stylesByAccount.find(layout.stack.at(k));
        if (it != layout.stylesByAccount.end() && it->second.cardOrder != k)
            layout.orderChanged = true;
    }
    return layout;
}

CardOrderMap BalanceCardLayout::orders() const {
    CardOrderMap out;
    for (int k = 0; k < stack.size(); ++k)
        out.emplace_back(stack.at(k), k);
    return out;
}

BalanceCardLayout BalanceCardLayout::unhiding(int accountIndex) const {
    if (!hiddenAccounts.contains(accountIndex))
        return *this;
    BalanceCardLayout out = *this;
    out.stack.append(accountIndex);
    out.hiddenAccounts.removeAll(accountIndex);
    out.orderChanged = true;
    return out;
}

QList<int> BalanceCardLayout::stackFromOrder(const std::map<int, int>& accountByPosition) {
    QList<int> out;
    for (const auto& [position, account] : accountByPosition)
        out.append(account);
    return out;
}

} // namespace qv
