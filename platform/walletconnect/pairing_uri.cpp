#include "walletconnect/pairing_uri.h"

#include "walletconnect/keys.h"

#include <QSet>

namespace qvwc {

namespace {

constexpr qsizetype kMaxMethods = 64;
constexpr qsizetype kMaxMethodLength = 64;

[[noreturn]] void bad(const QString& why) {
    fail(ErrorKind::InvalidUri, QStringLiteral("not a WalletConnect pairing link: ") + why);
}

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isDigits(QStringView s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool isToken(QStringView s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'_' && c != u'.')
            return false;
    return true;
}

int hexValue(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - '0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    return c.unicode() - 'A' + 10;
}

// Query values are percent-encoded; only ASCII survives, since nothing in a pairing link is otherwise.
QString percentDecoded(QStringView value, QStringView key) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'%') {
            out.append(c);
            continue;
        }
        if (i + 2 >= value.size())
            bad(QStringLiteral("a broken escape in \"%1\"").arg(key));
        if (!isHexDigit(value[i + 1]) || !isHexDigit(value[i + 2]))
            bad(QStringLiteral("a broken escape in \"%1\"").arg(key));
        const int byte = hexValue(value[i + 1]) * 16 + hexValue(value[i + 2]);
        if (byte < 0x21 || byte > 0x7e)
            bad(QStringLiteral("a character that does not belong in \"%1\"").arg(key));
        out.append(QChar(byte));
        i += 2;
    }
    return out;
}

QStringList methodNames(QStringView list) {
    QStringList names;
    for (QStringView name : list.split(u',')) {
        if (name.isEmpty() || name.size() > kMaxMethodLength)
            bad(QStringLiteral("an empty or overlong method name"));
        for (QChar c : name)
            if (!((c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'_'))
                bad(QStringLiteral("a method name with \"%1\" in it").arg(c));
        names.append(name.toString());
    }
    return names;
}

// "[a],[b,c]" as the grouped form; a plain "a,b" is one group.
QList<QStringList> methodGroups(QStringView value) {
    QList<QStringList> groups;
    if (value.isEmpty())
        return groups;
    if (!value.startsWith(u'[')) {
        groups.append(methodNames(value));
    } else {
        qsizetype at = 0;
        while (at < value.size()) {
            if (value[at] != u'[')
                bad(QStringLiteral("a methods list that is not in brackets"));
            const qsizetype close = value.indexOf(u']', at + 1);
            if (close < 0)
                bad(QStringLiteral("an unclosed methods group"));
            groups.append(methodNames(value.sliced(at + 1, close - at - 1)));
            at = close + 1;
            if (at == value.size())
                break;
            if (value[at] != u',' || at + 1 == value.size())
                bad(QStringLiteral("methods groups that are not separated by commas"));
            ++at;
        }
    }
    qsizetype count = 0;
    for (const QStringList& group : groups)
        count += group.size();
    if (count > kMaxMethods)
        bad(QStringLiteral("too many methods"));
    return groups;
}

} // namespace

PairingUri parsePairingUri(QStringView uri) {
    if (uri.size() > kMaxPairingUriLength)
        bad(QStringLiteral("it is too long"));
    for (QChar c : uri)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            bad(QStringLiteral("it holds spaces, control or non-ASCII characters"));
    if (!uri.startsWith(u"wc:", Qt::CaseInsensitive))
        bad(QStringLiteral("it does not start with \"wc:\""));
    const QStringView rest = uri.sliced(3);
    const qsizetype question = rest.indexOf(u'?');
    if (question < 0)
        bad(QStringLiteral("it has no parameters"));
    const QStringView path = rest.first(question);
    const QStringView query = rest.sliced(question + 1);

    const qsizetype at = path.indexOf(u'@');
    if (at < 0)
        bad(QStringLiteral("it names no protocol version"));
    const QStringView topic = path.first(at);
    const QStringView version = path.sliced(at + 1);
    if (topic.size() != 64 || !std::all_of(topic.begin(), topic.end(), isHexDigit))
        bad(QStringLiteral("its topic is not 64 hex digits"));
    if (!isDigits(version) || version.size() > 4)
        bad(QStringLiteral("its version is not a number"));
    if (version.toInt() != 2)
        bad(QStringLiteral("version %1 is not supported, only 2").arg(version.toInt()));

    PairingUri result;
    result.topic = topic.toString().toLower();
    result.version = 2;
    QSet<QString> seen;
    if (query.isEmpty())
        bad(QStringLiteral("it has no parameters"));
    for (QStringView parameter : query.split(u'&')) {
        const qsizetype equals = parameter.indexOf(u'=');
        if (equals <= 0)
            bad(QStringLiteral("a parameter without a name or value"));
        const QString key = parameter.first(equals).toString();
        if (seen.contains(key))
            bad(QStringLiteral("\"%1\" is given twice").arg(key));
        seen.insert(key);
        const QString value = percentDecoded(parameter.sliced(equals + 1), key);
        if (key == u"symKey") {
            if (value.size() != 64)
                bad(QStringLiteral("its symKey is not 64 hex digits"));
            try {
                result.symKey = bytesFromHex(value, 32);
            } catch (const WalletConnectError&) {
                bad(QStringLiteral("its symKey is not 64 hex digits"));
            }
        } else if (key == u"relay-protocol") {
            if (!isToken(value))
                bad(QStringLiteral("its relay-protocol is not a name"));
            result.relayProtocol = value;
        } else if (key == u"relay-data") {
            if (value.size() % 2 != 0 || !std::all_of(value.begin(), value.end(), isHexDigit))
                bad(QStringLiteral("its relay-data is not hex"));
            result.relayData = value.toLower();
        } else if (key == u"expiryTimestamp") {
            // Fifteen digits reach far past any real expiry and stay exact in every peer's numbers.
            if (!isDigits(value) || value.size() > 15)
                bad(QStringLiteral("its expiryTimestamp is not a time in seconds"));
            result.expiryTimestamp = value.toLongLong();
        } else if (key == u"methods") {
            result.methods = methodGroups(value);
        }
    }
    if (result.symKey.isEmpty())
        bad(QStringLiteral("it has no symKey"));
    if (result.relayProtocol.isEmpty())
        bad(QStringLiteral("it has no relay-protocol"));
    return result;
}

QString formatPairingUri(const PairingUri& uri) {
    QString out = QStringLiteral("wc:") + uri.topic + u'@' + QString::number(uri.version) +
                  QStringLiteral("?relay-protocol=") + uri.relayProtocol;
    if (!uri.relayData.isEmpty())
        out += QStringLiteral("&relay-data=") + uri.relayData;
    out += QStringLiteral("&symKey=") + QString::fromLatin1(uri.symKey.toHex());
    if (uri.expiryTimestamp)
        out += QStringLiteral("&expiryTimestamp=") + QString::number(*uri.expiryTimestamp);
    if (!uri.methods.isEmpty()) {
        QStringList groups;
        for (const QStringList& group : uri.methods)
            groups.append(u'[' + group.join(u',') + u']');
        out += QStringLiteral("&methods=") + groups.join(u',');
    }
    return out;
}

} // namespace qvwc
