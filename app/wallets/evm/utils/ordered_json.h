#pragma once
// JSON object text with its keys in the order given: the stored forms fix the order, which Qt's JSON
// objects do not keep.

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace qv::evmchain {

QString orderedJsonText(const QList<QPair<QString, QJsonValue>>& members);

} // namespace qv::evmchain
