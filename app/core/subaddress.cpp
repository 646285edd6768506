#include "subaddress.h"

namespace qv {

QString subaddressDisplayLabel(int subaddressIndex, const QString& storedLabel) {
    const QString prefix = QLatin1Char('#') + QString::number(subaddressIndex);
    if (storedLabel.startsWith(prefix))
        return storedLabel;
    return (prefix + QLatin1Char(' ') + storedLabel).trimmed();
}

} // namespace qv
