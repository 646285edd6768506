#include "forms/ecma_pattern.h"

#include <QHash>
#include <QMutex>

namespace qv {

namespace {

// ECMAScript's WhiteSpace and LineTerminator characters, as members of a PCRE2 class. Function statics:
// patterns may be made while other files' globals are still being set up.
const QString& whiteSpaceMembers() {
    static const QString members =
        QStringLiteral("\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
                       "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
    return members;
}
const QString& lineTerminatorMembers() {
    static const QString members = QStringLiteral("\\n\\r\\x{2028}\\x{2029}");
    return members;
}

bool isHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// An escape that both dialects spell alike is copied; "\uXXXX" becomes "\x{XXXX}". Returns the index of
// the escape's last character.
qsizetype copyEscape(const QString& source, qsizetype i, bool inClass, QString& out) {
    const QChar next = source.at(i + 1);
    if (next == QLatin1Char('s')) {
        out += inClass ? whiteSpaceMembers() : QLatin1Char('[') + whiteSpaceMembers() + QLatin1Char(']');
        return i + 1;
    }
    if (next == QLatin1Char('S') && !inClass) {
        out += QLatin1String("[^") + whiteSpaceMembers() + QLatin1Char(']');
        return i + 1;
    }
    if (next == QLatin1Char('u') && i + 5 < source.size()) {
        bool hex = true;
        for (qsizetype k = i + 2; k < i + 6; ++k)
            hex = hex && isHexDigit(source.at(k));
        if (hex) {
            out += QLatin1String("\\x{") + source.mid(i + 2, 4) + QLatin1Char('}');
            return i + 5;
        }
    }
    out += source.at(i);
    out += next;
    return i + 1;
}

struct CacheKey {
    QString source;
    bool ignoreCase;
    bool multiLine;
    bool operator==(const CacheKey& o) const {
        return ignoreCase == o.ignoreCase && multiLine == o.multiLine && source == o.source;
    }
};

size_t qHash(const CacheKey& key, size_t seed = 0) {
    return ::qHash(key.source, seed) ^ size_t(key.ignoreCase) ^ (size_t(key.multiLine) << 1);
}

std::shared_ptr<const QRegularExpression> compiledFor(const QString& source, bool ignoreCase,
                                                      bool multiLine) {
    static QMutex mutex;
    static QHash<CacheKey, std::shared_ptr<const QRegularExpression>> cache;
    const CacheKey key{source, ignoreCase, multiLine};
    const QMutexLocker lock(&mutex);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return found.value();
    auto compiled = std::make_shared<QRegularExpression>(
        pcreFromEcmaScript(source, multiLine),
        ignoreCase ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption);
    compiled->optimize();
    cache.insert(key, compiled);
    return compiled;
}

} // namespace

QString pcreFromEcmaScript(const QString& source, bool multiLine) {
    QString out;
    out.reserve(source.size() + 16);
    bool inClass = false;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (c == QLatin1Char('\\') && i + 1 < source.size()) {
            i = copyEscape(source, i, inClass, out);
            continue;
        }
        if (inClass) {
            // A POSIX class such as "[:alpha:]" has a "]" of its own.
            if (c == QLatin1Char('[') && i + 1 < source.size() && source.at(i + 1) == QLatin1Char(':')) {
                const qsizetype close = source.indexOf(QLatin1String(":]"), i + 2);
                if (close >= 0) {
                    out += source.mid(i, close + 2 - i);
                    i = close + 1;
                    continue;
                }
            }
            if (c == QLatin1Char(']'))
                inClass = false;
            out += c;
            continue;
        }
        if (c == QLatin1Char('[')) {
            inClass = true;
            out += c;
            // A "]" right after the opening bracket (or after "^") is a member, not the end.
            if (i + 1 < source.size() && source.at(i + 1) == QLatin1Char('^'))
                out += source.at(++i);
            if (i + 1 < source.size() && source.at(i + 1) == QLatin1Char(']'))
                out += source.at(++i);
            continue;
        }
        if (c == QLatin1Char('$') && multiLine)
            out += QLatin1String("(?=[") + lineTerminatorMembers() + QLatin1String("]|\\z)");
        else if (c == QLatin1Char('$'))
            out += QLatin1String("\\z");
        else if (c == QLatin1Char('^') && multiLine)
            out += QLatin1String("(?:\\A|(?<=[") + lineTerminatorMembers() + QLatin1String("]))");
        else if (c == QLatin1Char('.'))
            out += QLatin1String("[^") + lineTerminatorMembers() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

EcmaPattern::EcmaPattern(const QString& source, bool ignoreCase, bool multiLine)
    : m_source(source), m_compiled(compiledFor(source, ignoreCase, multiLine)) {}

bool EcmaPattern::searchIn(const QString& text) const {
    return m_compiled->isValid() && m_compiled->match(text).hasMatch();
}

QRegularExpressionMatch EcmaPattern::firstMatch(const QString& text) const {
    return m_compiled->match(text);
}

} // namespace qv
