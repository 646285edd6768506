#include "wallets/bitcoin/addresses/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

#include <algorithm>

namespace qv {

namespace {

// Written as the document writer does: a value in an array, the brackets taken off.
void appendDocumentText(QString& out, const QJsonValue& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out += QString::fromUtf8(array.mid(1, array.size() - 2));
}

char hexDigit(char16_t u) {
    return char(u < 10 ? '0' + u : 'a' + u - 10);
}

// The escape of an ASCII character the document writer escapes, after its backslash; 'u' for the
// \u00XX form, 0 for a character written as it is.
char shortEscape(char16_t u) {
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

// Appends a text of ASCII characters alone, quoted and escaped as the document writer does. Any
// other text is left to the writer itself: false, with `out` as it was. Measured first, then written
// in place: a large file is mostly such texts, and appending them piece by piece was most of its cost.
bool appendAscii(QString& out, const QString& s) {
    const char16_t* const text = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype length = s.size();
    qsizetype escaped = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t u = text[i];
        if (u >= 0x80)
            return false;
        if (u < 0x20 || u == u'"' || u == u'\\')
            escaped += shortEscape(u) == 'u' ? 5 : 1;
    }
    const qsizetype start = out.size();
    out.resize(start + length + escaped + 2);
    char16_t* at = reinterpret_cast<char16_t*>(out.data()) + start;
    *at++ = u'"';
    if (escaped == 0) {
        std::copy(text, text + length, at);
        at += length;
    } else {
        for (qsizetype i = 0; i < length; ++i) {
            const char16_t u = text[i];
            const char escape = u < 0x20 || u == u'"' || u == u'\\' ? shortEscape(u) : 0;
            if (escape == 0) {
                *at++ = u;
                continue;
            }
            *at++ = u'\\';
            *at++ = char16_t(escape);
            if (escape == 'u') {
                *at++ = u'0';
                *at++ = u'0';
                *at++ = char16_t(hexDigit(u >> 4));
                *at++ = char16_t(hexDigit(u & 0xf));
            }
        }
    }
    *at = u'"';
    return true;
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
            out += QString::number(v.toLongLong());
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

void OrderedJsonObject::appendString(QString& out, const QString& text) {
    if (!appendAscii(out, text))
        appendDocumentText(out, text);
}

QString OrderedJsonObject::text(const QJsonValue& value) {
    QString out;
    appendValue(out, value);
    return out;
}

} // namespace qv
