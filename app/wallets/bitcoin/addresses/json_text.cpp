#include "wallets/bitcoin/addresses/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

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

// Appends a text of ASCII characters alone, quoted and escaped as the document writer does. Any
// other text is left to the writer itself: false, with `out` as it was.
bool appendAscii(QString& out, const QString& s) {
    const qsizetype start = out.size();
    out += QLatin1Char('"');
    const QChar* const begin = s.constData();
    const QChar* const end = begin + s.size();
    const QChar* run = begin; // the start of characters written as they are
    for (const QChar* at = begin; at != end; ++at) {
        const char16_t u = at->unicode();
        if (u >= 0x80) {
            out.truncate(start);
            return false;
        }
        if (u >= 0x20 && u != u'"' && u != u'\\')
            continue;
        out.append(run, at - run);
        run = at + 1;
        out += QLatin1Char('\\');
        switch (u) {
        case u'"':
            out += QLatin1Char('"');
            break;
        case u'\\':
            out += QLatin1Char('\\');
            break;
        case 0x08:
            out += QLatin1Char('b');
            break;
        case 0x0c:
            out += QLatin1Char('f');
            break;
        case 0x0a:
            out += QLatin1Char('n');
            break;
        case 0x0d:
            out += QLatin1Char('r');
            break;
        case 0x09:
            out += QLatin1Char('t');
            break;
        default:
            out += QLatin1String("u00");
            out += QLatin1Char(hexDigit(u >> 4));
            out += QLatin1Char(hexDigit(u & 0xf));
        }
    }
    out.append(run, end - run);
    out += QLatin1Char('"');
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
