#pragma once
// A JSON object written with its keys in the order they were added (stored forms fix the order).

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <type_traits>

namespace qv {

class OrderedJsonObject {
public:
    // Texts, whole numbers and booleans are written straight into the text, a list of texts as an
    // array of texts; any other value as the JSON value it converts to.
    template <class T> OrderedJsonObject& add(const QString& key, const T& value) {
        if (m_text.size() > 1)
            m_text += QLatin1Char(',');
        appendString(m_text, key);
        m_text += QLatin1Char(':');
        if constexpr (std::is_same_v<T, QString>) {
            appendString(m_text, value);
        } else if constexpr (std::is_same_v<T, bool>) {
            m_text += value ? QLatin1String("true") : QLatin1String("false");
        } else if constexpr (std::is_integral_v<T> && (std::is_signed_v<T> || sizeof(T) < sizeof(qint64))) {
            m_text += QString::number(qint64(value));
        } else if constexpr (std::is_same_v<T, QStringList>) {
            m_text += QLatin1Char('[');
            for (qsizetype i = 0; i < value.size(); ++i) {
                if (i > 0)
                    m_text += QLatin1Char(',');
                appendString(m_text, value[i]);
            }
            m_text += QLatin1Char(']');
        } else {
            appendValue(m_text, QJsonValue(value));
        }
        return *this;
    }
    QString toString() const { return m_text + QLatin1Char('}'); }

    // The value's compact JSON text, exactly as a JSON document writes it.
    static QString text(const QJsonValue& value);
    // The same, appended to `out`: for writers of large texts that lay out their own objects.
    static void appendString(QString& out, const QString& text);
    static void appendValue(QString& out, const QJsonValue& value);

private:

    QString m_text{QLatin1Char('{')};
};

} // namespace qv
