#include "web3/wallet_connect/bottom_sheet_service.h"

namespace qv {

QString toString(WCBottomSheetResult result) {
    return enumToString(result);
}

QString WCConnectionModel::toString() const {
    const auto orNull = [](const std::optional<QString>& value) {
        return value ? *value : QStringLiteral("null");
    };
    QString list = QStringLiteral("null");
    if (elements)
        list = QLatin1Char('[') + elements->join(QStringLiteral(", ")) + QLatin1Char(']');
    QString actions = QStringLiteral("null");
    if (elementActions) {
        QStringList entries;
        for (auto it = elementActions->cbegin(); it != elementActions->cend(); ++it)
            entries << it.key() + QStringLiteral(": <action>");
        actions = QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return QStringLiteral("WCConnectionModel(title: %1, text: %2, elements: %3, elementActions: %4)")
        .arg(orNull(title), orNull(text), list, actions);
}

} // namespace qv
