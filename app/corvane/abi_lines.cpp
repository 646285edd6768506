#include "corvane/programme_abi.h"

#include <QJsonObject>

#include <stdexcept>

namespace qv {

namespace {

[[noreturn]] void malformed(const QString& line) {
    throw std::invalid_argument("malformed interface line: " + line.toStdString());
}

// The index of the parenthesis that closes the one at `open`.
qsizetype closing(const QString& text, qsizetype open) {
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text.at(i) == u'(')
            ++depth;
        else if (text.at(i) == u')' && --depth == 0)
            return i;
    }
    malformed(text);
}

// The members of a list between parentheses, split at the commas of its own level.
QStringList members(const QString& inner) {
    QStringList out;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (c == u',' && depth == 0) {
            out << inner.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    const QString last = inner.mid(start).trimmed();
    if (!last.isEmpty() || !out.isEmpty())
        out << last;
    return out;
}

QJsonArray parameterList(const QString& inner);

QJsonObject parameter(const QString& text) {
    QJsonObject p;
    QString rest;
    if (text.startsWith(QLatin1String("tuple("))) {
        const qsizetype end = closing(text, 5);
        p.insert(QStringLiteral("components"), parameterList(text.mid(6, end - 6)));
        rest = text.mid(end + 1);
        const qsizetype space = rest.indexOf(u' ');
        const QString suffix = space < 0 ? rest : rest.left(space);
        p.insert(QStringLiteral("type"), QStringLiteral("tuple") + suffix);
        p.insert(QStringLiteral("name"), space < 0 ? QString() : rest.mid(space + 1).trimmed());
        return p;
    }
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty() || words.size() > 2)
        malformed(text);
    p.insert(QStringLiteral("type"), words.at(0));
    p.insert(QStringLiteral("name"), words.size() == 2 ? words.at(1) : QString());
    return p;
}

QJsonArray parameterList(const QString& inner) {
    QJsonArray out;
    for (const QString& m : members(inner))
        out.append(parameter(m));
    return out;
}

} // namespace

QJsonArray abiJsonFromLines(const QStringList& lines) {
    QJsonArray out;
    for (const QString& line : lines) {
        const qsizetype open = line.indexOf(u'(');
        if (open < 0)
            malformed(line);
        const QStringList head = line.left(open).split(u' ', Qt::SkipEmptyParts);
        if (head.isEmpty())
            malformed(line);
        const QString kind = head.at(0);
        const QString name = head.size() > 1 ? head.at(1) : QString();
        const qsizetype close = closing(line, open);
        QJsonObject entry;
        entry.insert(QStringLiteral("type"), kind);
        const bool named = kind != QLatin1String("constructor") && kind != QLatin1String("receive");
        if (named)
            entry.insert(QStringLiteral("name"), name);
        entry.insert(QStringLiteral("inputs"), parameterList(line.mid(open + 1, close - open - 1)));
        QString tail = line.mid(close + 1).trimmed();
        if (kind == QLatin1String("function") || !named) {
            const qsizetype returns = tail.indexOf(QLatin1String("returns"));
            QJsonArray outputs;
            if (returns >= 0) {
                const qsizetype outOpen = tail.indexOf(u'(', returns);
                if (outOpen < 0)
                    malformed(line);
                const qsizetype outClose = closing(tail, outOpen);
                outputs = parameterList(tail.mid(outOpen + 1, outClose - outOpen - 1));
                tail = tail.left(returns).trimmed();
            }
            entry.insert(QStringLiteral("stateMutability"),
                         tail.isEmpty() ? QStringLiteral("nonpayable") : tail);
            if (kind == QLatin1String("function"))
                entry.insert(QStringLiteral("outputs"), outputs);
        } else if (kind == QLatin1String("event")) {
            entry.insert(QStringLiteral("anonymous"), false);
        }
        out.append(entry);
    }
    return out;
}

} // namespace qv
