#include "dashboard/accounts/account_list_item.h"

namespace qv {

QString AccountListItem::toString() const {
    return QStringLiteral("AccountListItem(%1, %2%3, %4)")
        .arg(id)
        .arg(label, isSelected ? QStringLiteral(", selected") : QString(), balance.toString());
}

} // namespace qv
