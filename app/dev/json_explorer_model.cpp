#include "dev/json_explorer_model.h"

#include <atomic_file/atomic_file.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace qv {

namespace {

bool isMap(const QVariant& v) {
    return v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash;
}
bool isList(const QVariant& v) {
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}
bool isText(const QVariant& v) {
    return v.typeId() == QMetaType::QString;
}

QString cut(const QString& text) {
    return text.size() > 100 ? text.left(97) + QStringLiteral("...") : text;
}

} // namespace

QList<CacheItem> cacheItemsOf(const QVariant& data) {
    QList<CacheItem> items;
    if (isMap(data)) {
        const QVariantMap map = data.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            items.append({it.key(), it.value(), it.key()});
    } else if (isList(data)) {
        const QVariantList list = data.toList();
        for (qsizetype i = 0; i < list.size(); ++i)
            items.append({QString::number(i), list.at(i), QStringLiteral("[%1]").arg(i)});
    }
    return items;
}

int cacheEntryCount(const QVariant& data) {
    if (isMap(data))
        return int(data.toMap().size());
    if (isList(data))
        return int(data.toList().size());
    return 0;
}

QString cacheValueText(const QVariant& value) {
    if (isMap(value) || isList(value))
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

QList<CacheItem> filterCacheItems(const QList<CacheItem>& items, const QString& query) {
    if (query.isEmpty())
        return items;
    const QString lower = query.toLower();
    QList<CacheItem> shown;
    for (const CacheItem& item : items) {
        if (item.path.toLower().contains(lower) || (item.value.isValid() && !item.value.isNull() &&
                                                    cacheValueText(item.value).toLower().contains(lower)))
            shown.append(item);
    }
    return shown;
}

QString cacheValuePreview(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    if (isMap(value))
        return QStringLiteral("{%1 items}").arg(cacheEntryCount(value));
    if (isList(value))
        return QStringLiteral("[%1 items]").arg(cacheEntryCount(value));
    if (isText(value)) {
        const QString text = value.toString();
        return QLatin1Char('"') + cut(text) + QLatin1Char('"');
    }
    return cut(cacheValueText(value));
}

QList<QPair<QString, bool>> highlightRuns(const QString& text, const QString& query) {
    if (query.isEmpty())
        return {{text, false}};
    const QString lowerText = text.toLower();
    const QString lowerQuery = query.toLower();
    QList<QPair<QString, bool>> runs;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = lowerText.indexOf(lowerQuery, from);
        if (at < 0)
            break;
        if (at > from)
            runs.append({text.mid(from, at - from), false});
        runs.append({text.mid(at, lowerQuery.size()), true});
        from = at + lowerQuery.size();
    }
    if (from < text.size())
        runs.append({text.mid(from), false});
    return runs;
}

QByteArray cacheJsonText(const QVariant& value) {
    const QJsonValue json = QJsonValue::fromVariant(value);
    QByteArray indented;
    if (json.isObject())
        indented = QJsonDocument(json.toObject()).toJson(QJsonDocument::Indented);
    else if (json.isArray())
        indented = QJsonDocument(json.toArray()).toJson(QJsonDocument::Indented);
    else {
        // A lone value: the document form of a one-element list, without its brackets.
        QByteArray wrapped = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
        return wrapped.mid(1, wrapped.size() - 2);
    }
    // Qt indents by four spaces; strings never hold a raw line break, so leading blanks are indentation.
    QByteArray out;
    for (const QByteArray& line : indented.split('\n')) {
        qsizetype blanks = 0;
        while (blanks < line.size() && line.at(blanks) == ' ')
            ++blanks;
        if (!out.isEmpty())
            out += '\n';
        out += QByteArray(blanks / 2, ' ') + line.mid(blanks);
    }
    while (out.endsWith('\n'))
        out.chop(1);
    return out;
}

QString writeJsonDump(const QString& appDirectory, const QByteArray& json) {
    if (appDirectory.isEmpty() || QDir::isRelativePath(appDirectory))
        throw qvfile::FileError("the dump needs an absolute application directory");
    const QString path = QDir(appDirectory).filePath(QStringLiteral(".json_dump_temp.json"));
    qvfile::writeFileAtomically(path, json);
    return path;
}

void removeJsonDump(const QString& path) {
    qvfile::requireDeletablePath(path);
    qvfile::removeTree(path);
}

} // namespace qv
