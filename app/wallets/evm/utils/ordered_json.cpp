#include "wallets/evm/utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qv::evmchain {

namespace {

// One value's JSON text: the element of a one-element array, brackets stripped.
QString valueText(const QJsonValue& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

QString orderedJsonText(const QList<QPair<QString, QJsonValue>>& members) {
    QString out = QStringLiteral("{");
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0)
            out += u',';
        out += valueText(members[i].first) + u':' + valueText(members[i].second);
    }
    return out + u'}';
}

} // namespace qv::evmchain
