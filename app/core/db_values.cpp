#include "db_values.h"

namespace qv::dbv {
namespace {

[[noreturn]] void typeError(const QString& key, const QVariant& value, const char* expected) {
    throw DeserializeException(
        QStringLiteral("Type error: \"%1\" holds a %2, expected %3")
            .arg(key, QString::fromLatin1(value.typeName()), QString::fromLatin1(expected)));
}

} // namespace

bool isInteger(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant& v) {
    return v.typeId() == QMetaType::QString;
}

qint64 strictInt(const QVariantMap& map, const QString& key, qint64 fallback) {
    const QVariant v = map.value(key);
    if (isAbsent(v))
        return fallback;
    if (!isInteger(v))
        typeError(key, v, "an integer");
    return v.toLongLong();
}

qint64 requiredInt(const QVariantMap& map, const QString& key) {
    const QVariant v = map.value(key);
    if (isAbsent(v) || !isInteger(v))
        typeError(key, v, "an integer");
    return v.toLongLong();
}

QString strictText(const QVariantMap& map, const QString& key, const QString& fallback) {
    const QVariant v = map.value(key);
    if (isAbsent(v))
        return fallback;
    if (!isText(v))
        typeError(key, v, "a text");
    return v.toString();
}

std::optional<QString> strictOptionalText(const QVariantMap& map, const QString& key) {
    const QVariant v = map.value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!isText(v))
        typeError(key, v, "a text");
    return v.toString();
}

qint64 intOr(const QVariantMap& map, const QString& key, qint64 fallback) {
    const QVariant v = map.value(key);
    return isAbsent(v) ? fallback : v.toLongLong();
}

std::optional<qint64> optionalInt(const QVariantMap& map, const QString& key) {
    const QVariant v = map.value(key);
    if (isAbsent(v))
        return std::nullopt;
    return v.toLongLong();
}

QString textOr(const QVariantMap& map, const QString& key, const QString& fallback) {
    const QVariant v = map.value(key);
    return isAbsent(v) ? fallback : v.toString();
}

std::optional<QString> optionalText(const QVariantMap& map, const QString& key) {
    const QVariant v = map.value(key);
    if (isAbsent(v))
        return std::nullopt;
    return v.toString();
}

} // namespace qv::dbv
