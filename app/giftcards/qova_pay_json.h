#pragma once
// A position in a decoded answer of the gift-card service. Qt's JSON keeps no difference between "5"
// and "5.0", and the service's records require a real in some members and a whole number in others:
// a document decoded from text remembers which of its number literals were written as reals.

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QString>

#include <memory>

namespace qv {

class QovaPayJson {
public:
    // A value made in code: an integral number counts as a whole number, any other as a real.
    explicit QovaPayJson(QJsonValue value = QJsonValue(QJsonValue::Undefined));
    // Decodes JSON text; malformed text fails with ServerResponseException.
    static QovaPayJson parse(const QByteArray& text);

    const QJsonValue& value() const { return m_value; }
    // A member of an object; undefined when this is no object or has no such member.
    QovaPayJson operator[](const QString& key) const;
    // An element of an array; undefined past its end.
    QovaPayJson at(qsizetype index) const;
    qsizetype size() const;

    bool isAbsent() const { return m_value.isUndefined() || m_value.isNull(); }
    // A number written without fraction or exponent.
    bool isInteger() const;
    // A number written with a fraction or an exponent.
    bool isReal() const;

private:
    QovaPayJson(QJsonValue value, std::shared_ptr<const QHash<QString, bool>> realLiterals, QString path);

    QJsonValue m_value;
    // By position in the document: whether that number literal was written as a real. Null for a value
    // made in code.
    std::shared_ptr<const QHash<QString, bool>> m_realLiterals;
    QString m_path;
};

} // namespace qv
