#include "wallet_name_generator.h"

#include "qova_exception.h"

#include <QFile>
#include <QStringList>

#include <random>

namespace qv {

namespace {

QStringList loadLines(const QString& assetPath) {
    QFile file(QStringLiteral(":/") + assetPath);
    if (!file.open(QIODevice::ReadOnly))
        throw QovaException(QStringLiteral("Unable to load asset: ") + assetPath);
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // A final line terminator does not start another line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        throw QovaException(QStringLiteral("Empty word list: ") + assetPath);
    return lines;
}

} // namespace

QString capitalized(const QString& text) {
    if (text.isEmpty())
        throw QovaException(QStringLiteral("Cannot capitalize an empty text"));
    return text.left(1).toUpper() + text.mid(1);
}

QString generateName() {
    const QStringList adjectives = loadLines(QStringLiteral("assets/text/Wallet_Adjectives.txt"));
    const QStringList nouns = loadLines(QStringLiteral("assets/text/Wallet_Nouns.txt"));
    std::mt19937 random{std::random_device{}()};
    auto pick = [&](const QStringList& list) {
        std::uniform_int_distribution<qsizetype> index(0, list.size() - 1);
        return list.at(index(random));
    };
    return capitalized(pick(adjectives)) + QLatin1Char(' ') + capitalized(pick(nouns));
}

} // namespace qv
