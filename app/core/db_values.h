#pragma once
// Reading typed values out of database rows and document maps. The strict readers fail with a
// DeserializeException naming the key when a value is of another kind.

#include "qova_exception.h"

#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace qv::dbv {

bool isInteger(const QVariant& v);
bool isText(const QVariant& v);
inline bool isAbsent(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// An integer value, or the fallback when absent; any other kind fails.
qint64 strictInt(const QVariantMap& map, const QString& key, qint64 fallback);
// A required integer: absent or another kind fails.
qint64 requiredInt(const QVariantMap& map, const QString& key);
// A text, or the fallback when absent; any other kind fails.
QString strictText(const QVariantMap& map, const QString& key, const QString& fallback = {});
std::optional<QString> strictOptionalText(const QVariantMap& map, const QString& key);

// Lenient readers for the wallet tables, whose columns the schema types.
qint64 intOr(const QVariantMap& map, const QString& key, qint64 fallback);
std::optional<qint64> optionalInt(const QVariantMap& map, const QString& key);
QString textOr(const QVariantMap& map, const QString& key, const QString& fallback = {});
std::optional<QString> optionalText(const QVariantMap& map, const QString& key);

// Stored booleans are the integers 1 and 0.
inline QVariant boolColumn(bool value) {
    return value ? 1 : 0;
}
template <class T> QVariant optionalColumn(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace qv::dbv
