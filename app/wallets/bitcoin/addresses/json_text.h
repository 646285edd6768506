#pragma once
// A JSON object written with its keys in the order they were added (stored forms fix the order).

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

namespace qv {

class OrderedJsonObject {
public:
    OrderedJsonObject& add(const QString& key, const QJsonValue& value) {
        m_parts << text(key) + QLatin1Char(':') + text(value);
        return *this;
    }
    QString toString() const { return QLatin1Char('{') + m_parts.join(QLatin1Char(',')) + QLatin1Char('}'); }

    static QString text(const QJsonValue& value) {
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    }

private:
    QStringList m_parts;
};

} // namespace qv
