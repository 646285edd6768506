#include "giftcards/qova_pay_json.h"

#include "core/qova_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace qv {

namespace {

QString childPath(const QString& path, const QString& key) {
    QString escaped = key;
    escaped.replace(QLatin1Char('~'), QStringLiteral("~0")).replace(QLatin1Char('/'), QStringLiteral("~1"));
    return path + QLatin1Char('/') + escaped;
}

// Walks text that Qt has already accepted as JSON and notes, per position, whether each number
// literal was written as a real. A later duplicate key replaces the earlier one, as in Qt's object.
class LiteralScanner {
public:
    explicit LiteralScanner(const QByteArray& text) : m_text(text) {}

    QHash<QString, bool> scan() {
        value(QString());
        return m_kinds;
    }

private:
    char peek() {
        skipBlanks();
        return m_at < m_text.size() ? m_text.at(m_at) : '\0';
    }
    void skipBlanks() {
        while (m_at < m_text.size() && (m_text.at(m_at) == ' ' || m_text.at(m_at) == '\t' ||
                                        m_text.at(m_at) == '\n' || m_text.at(m_at) == '\r'))
            ++m_at;
    }
    QString string() {
        const qsizetype start = m_at;
        ++m_at; // the opening quote
        while (m_at < m_text.size() && m_text.at(m_at) != '"')
            m_at += m_text.at(m_at) == '\\' ? 2 : 1;
        ++m_at;
        const QByteArray token = m_text.mid(start, m_at - start);
        return QJsonDocument::fromJson("[" + token + "]").array().at(0).toString();
    }
    void value(const QString& path) {
        const char c = peek();
        if (c == '{') {
            ++m_at;
            if (peek() == '}') {
                ++m_at;
                return;
            }
            while (true) {
                peek();
                const QString key = string();
                peek(); // the colon
                ++m_at;
                value(childPath(path, key));
                if (peek() == ',') {
                    ++m_at;
                    continue;
                }
                ++m_at; // the closing brace
                return;
            }
        }
        if (c == '[') {
            ++m_at;
            if (peek() == ']') {
                ++m_at;
                return;
            }
            for (qsizetype index = 0;; ++index) {
                value(path + QLatin1Char('/') + QString::number(index));
                if (peek() == ',') {
                    ++m_at;
                    continue;
                }
                ++m_at;
                return;
            }
        }
        if (c == '"') {
            string();
            return;
        }
        const qsizetype start = m_at;
        while (m_at < m_text.size() && !QByteArrayView(",]} \t\r\n").contains(m_text.at(m_at)))
            ++m_at;
        const QByteArray token = m_text.mid(start, m_at - start);
        if (c == '-' || (c >= '0' && c <= '9'))
            m_kinds.insert(path, token.contains('.') || token.contains('e') || token.contains('E'));
        else
            m_kinds.remove(path);
    }

    const QByteArray& m_text;
    qsizetype m_at = 0;
    QHash<QString, bool> m_kinds;
};

} // namespace

QovaPayJson::QovaPayJson(QJsonValue value) : m_value(std::move(value)) {}

QovaPayJson::QovaPayJson(QJsonValue value, std::shared_ptr<const QHash<QString, bool>> realLiterals,
                         QString path)
    : m_value(std::move(value)), m_realLiterals(std::move(realLiterals)), m_path(std::move(path)) {}

QovaPayJson QovaPayJson::parse(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw ServerResponseException(QStringLiteral("Invalid JSON: ") + error.errorString());
    const QJsonValue root = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    return QovaPayJson(root, std::make_shared<const QHash<QString, bool>>(LiteralScanner(text).scan()),
                       QString());
}

QovaPayJson QovaPayJson::operator[](const QString& key) const {
    if (!m_value.isObject())
        return QovaPayJson(QJsonValue(QJsonValue::Undefined), m_realLiterals, childPath(m_path, key));
    return QovaPayJson(m_value.toObject().value(key), m_realLiterals, childPath(m_path, key));
}

QovaPayJson QovaPayJson::at(qsizetype index) const {
    const QString path = m_path + QLatin1Char('/') + QString::number(index);
    if (!m_value.isArray() || index < 0 || index >= m_value.toArray().size())
        return QovaPayJson(QJsonValue(QJsonValue::Undefined), m_realLiterals, path);
    return QovaPayJson(m_value.toArray().at(index), m_realLiterals, path);
}

qsizetype QovaPayJson::size() const {
    if (m_value.isArray())
        return m_value.toArray().size();
    if (m_value.isObject())
        return m_value.toObject().size();
    return 0;
}

bool QovaPayJson::isInteger() const {
    if (!m_value.isDouble())
        return false;
    if (m_realLiterals) {
        const auto found = m_realLiterals->constFind(m_path);
        if (found != m_realLiterals->constEnd())
            return !found.value();
    }
    const double number = m_value.toDouble();
    return std::isfinite(number) && number == std::floor(number);
}

bool QovaPayJson::isReal() const {
    return m_value.isDouble() && !isInteger();
}

} // namespace qv
