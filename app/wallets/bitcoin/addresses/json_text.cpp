#include "wallets/bitcoin/addresses/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <string>
#include <string_view>

namespace qv {

namespace {

// Written as the document writer does: a value in an array, the brackets taken off.
void appendDocumentText(QString& out, const QJsonValue& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out += QString::fromUtf8(array.mid(1, array.size() - 2));
}

constexpr char hexDigit(char16_t u) {
    return char(u < 10 ? '0' + u : 'a' + u - 10);
}

// The escape of an ASCII character the document writer escapes, after its backslash; 'u' for the
// \u00XX form, 0 for a character written as it is.
constexpr char shortEscape(char16_t u) {
    switch (u) {
    case u'"':
        return '"';
    case u'\\':
        return '\\';
    case 0x08:
        return 'b';
    case 0x0c:
        return 'f';
    case 0x0a:
        return 'n';
    case 0x0d:
        return 'r';
    case 0x09:
        return 't';
    default:
        return u < 0x20 ? 'u' : 0;
    }
}

// Per ASCII character, its escape as above, looked up rather than decided character by character.
constexpr std::array<char, 128> kEscapes = [] {
    std::array<char, 128> table{};
    for (char16_t u = 0; u < 128; ++u)
        table[u] = shortEscape(u);
    return table;
}();

// Whether a text is ASCII alone, and how many characters its escapes add. Without a branch per
// character: a large file is mostly such texts.
struct Measure {
    bool ascii;
    qsizetype escaped;
};

Measure measure(QStringView s) {
    const char16_t* const text = s.utf16();
    char16_t high = 0;
    qsizetype escaped = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = text[i];
        high |= u;
        const char escape = kEscapes[u & 0x7f];
        escaped += escape == 0 ? 0 : escape == 'u' ? 5 : 1;
    }
    return {high < 0x80, escaped};
}

// Writes an ASCII text quoted and escaped as the document writer does, `escaped` being what its
// escapes add; the end of what was written.
template <class Char> Char* writeQuoted(Char* at, QStringView s, qsizetype escaped) {
    const char16_t* const text = s.utf16();
    *at++ = Char('"');
    if (escaped == 0) {
        std::copy(text, text + s.size(), at);
        at += s.size();
    } else {
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t u = text[i];
            const char escape = kEscapes[u];
            if (escape == 0) {
                *at++ = Char(u);
                continue;
            }
            *at++ = Char('\\');
            *at++ = Char(escape);
            if (escape == 'u') {
                *at++ = Char('0');
                *at++ = Char('0');
                *at++ = Char(hexDigit(u >> 4));
                *at++ = Char(hexDigit(u & 0xf));
            }
        }
    }
    *at++ = Char('"');
    return at;
}

// Appends a text of ASCII characters alone, quoted and escaped as the document writer does. Any
// other text is left to the writer itself: false, with `out` as it was.
bool appendAscii(QString& out, QStringView s) {
    const auto [ascii, escaped] = measure(s);
    if (!ascii)
        return false;
    const qsizetype start = out.size();
    out.resize(start + s.size() + escaped + 2);
    writeQuoted(reinterpret_cast<char16_t*>(out.data()) + start, s, escaped);
    return true;
}

// The same into UTF-8 text.
bool appendAscii(std::string& out, QStringView s) {
    const auto [ascii, escaped] = measure(s);
    if (!ascii)
        return false;
    const std::size_t start = out.size();
    out.resize(start + std::size_t(s.size() + escaped + 2));
    writeQuoted(out.data() + start, s, escaped);
    return true;
}

void appendUtf8(std::string& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    out.append(utf8.constData(), std::size_t(utf8.size()));
}

} // namespace

// A large wallet file holds thousands of records of a dozen fields each: a document built for every
// field costs most of its save. Plain values are written here; the rest goes through a document.
void OrderedJsonObject::appendValue(QString& out, const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
        out += QLatin1String("null");
        return;
    case QJsonValue::Bool:
        out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        return;
    case QJsonValue::Double:
        // Whole numbers are held as integers and written as such; fractions keep the writer's form.
        if (const QVariant v = value.toVariant(); v.typeId() == QMetaType::LongLong) {
            appendInteger(out, v.toLongLong());
            return;
        }
        break;
    case QJsonValue::String:
        if (appendAscii(out, value.toString()))
            return;
        break;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        out += QLatin1Char('[');
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += QLatin1Char(',');
            appendValue(out, array.at(i));
        }
        out += QLatin1Char(']');
        return;
    }
    default:
        break;
    }
    appendDocumentText(out, value);
}

void OrderedJsonObject::appendInteger(QString& out, qint64 value) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out += QLatin1String(digits, end - digits);
}

void OrderedJsonObject::appendString(QString& out, const QString& text) {
    if (!appendAscii(out, text))
        appendDocumentText(out, text);
}

void OrderedJsonObject::appendString(std::string& out, const QString& text) {
    if (!appendAscii(out, text)) {
        QString json;
        appendDocumentText(json, text);
        appendUtf8(out, json);
    }
}

void OrderedJsonObject::appendValue(std::string& out, const QJsonValue& value) {
    QString json;
    appendValue(json, value);
    appendUtf8(out, json);
}

void OrderedJsonObject::appendInteger(std::string& out, qint64 value) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(digits, end);
}

OrderedJsonObject::OrderedJsonObject(Form form) : m_form(form) {
    // Room for a record of a dozen members, which would otherwise grow the text several times.
    m_text.reserve(512);
    m_text += opening();
    m_text += closing();
}

QString OrderedJsonObject::toString() const {
    return QString::fromUtf8(m_text.data(), qsizetype(m_text.size()));
}

void OrderedJsonObject::addText(const QString& text) {
    if (m_form == Form::object) {
        appendString(m_text, text);
        return;
    }
    // Inside a JSON string a plain text keeps its characters and its quotes get a backslash; any
    // other is written as JSON and that text escaped.
    if (const auto [ascii, escaped] = measure(text); ascii && escaped == 0) {
        m_text += "\\";
        const std::size_t start = m_text.size();
        m_text.resize(start + std::size_t(text.size()) + 3);
        char* at = writeQuoted(m_text.data() + start, text, 0) - 1;
        *at++ = '\\';
        *at = '"';
        return;
    }
    QString json;
    appendString(json, text);
    addJson(json);
}

void OrderedJsonObject::addJson(const QString& json) {
    if (m_form == Form::object) {
        appendUtf8(m_text, json);
        return;
    }
    // The JSON string of the text, without the quotes around it.
    QString quoted;
    appendString(quoted, json);
    appendUtf8(m_text, quoted.mid(1, quoted.size() - 2));
}

void OrderedJsonObject::addJson(std::string_view utf8) {
    if (m_form == Form::object)
        m_text += utf8;
    else
        addJson(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

QString OrderedJsonObject::text(const QJsonValue& value) {
    QString out;
    appendValue(out, value);
    return out;
}

} // namespace qv
