#pragma once
// The JSON explorer's logic: the items of one level of JSON-shaped data, the search over them, the
// previews, the highlighted runs and the JSON text of a copy.

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace qv {

enum class DebuggableWallets { monero };

struct CacheItem {
    QString key;
    QVariant value;
    QString path;
};

// A map's keys sorted by character codes, a list's elements as "[i]"; nothing for any other value.
QList<CacheItem> cacheItemsOf(const QVariant& data);
// Entries of a map or list, 0 for anything else.
int cacheEntryCount(const QVariant& data);
// All items for an empty query, else those whose path or value text contains it, ignoring case.
QList<CacheItem> filterCacheItems(const QList<CacheItem>& items, const QString& query);
// "null", "{n items}", "[n items]", a text between quotes (cut to 97 characters and "..." past 100), or
// the value's text form cut the same way.
QString cacheValuePreview(const QVariant& value);
// The value's text form as the search reads it.
QString cacheValueText(const QVariant& value);
// The runs of text, each marked when it matches the query (ignoring case), from the left.
QList<QPair<QString, bool>> highlightRuns(const QString& text, const QString& query);
// The value as JSON indented by two spaces.
QByteArray cacheJsonText(const QVariant& value);

// Where a failed clipboard copy leaves the JSON for the save dialog: the file ".json_dump_temp.json" in
// the absolute application directory, owner-only. Throws qvfile::FileError, also for a relative dir.
QString writeJsonDump(const QString& appDirectory, const QByteArray& json);
// Removes the dump again; refuses an empty or relative path.
void removeJsonDump(const QString& path);

} // namespace qv
