#pragma once

#include <QString>

namespace qv {

// The display record of one Monero subaddress; the Monero engine builds the list.
struct Subaddress {
    int id = 0; // index within its account
    QString address;
    QString label;
    QString balance; // as the Monero engine formats it
    int txCount = 0;
};

// The label shown for a subaddress: a stored label that already starts with "#" and the index is
// kept as it is (a plain prefix test); otherwise "#<index> <stored label>", trimmed.
QString subaddressDisplayLabel(int subaddressIndex, const QString& storedLabel);

} // namespace qv
