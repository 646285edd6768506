#pragma once
// One account row of the account lists: a plain value, read afresh from the wallet by each list.

#include "core/money.h"

#include <QString>

namespace qv {

struct AccountListItem {
    QString label;
    int id = 0; // the account index
    bool isSelected = false;
    Money balance; // the account's full balance

    bool isFunded() const { return balance.amount() > 0; }
    bool operator==(const AccountListItem&) const = default;
    QString toString() const;
};

} // namespace qv
