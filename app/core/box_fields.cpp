#include "core/box_fields.h"

#include <QTimeZone>

namespace qv::boxfields {

qvbox::Value text(const QString& value) {
    return qvbox::Value(value.toStdString());
}

qvbox::Value text(const std::optional<QString>& value) {
    return value ? text(*value) : qvbox::Value();
}

qvbox::Value dateTime(const std::optional<QDateTime>& value) {
    return value ? qvbox::Value(qvbox::DateTime{value->toMSecsSinceEpoch()}) : qvbox::Value();
}

const qvbox::Value* find(const qvbox::Fields& fields, std::uint8_t number) {
    const auto it = fields.find(number);
    if (it == fields.end() || it->second.isNull())
        return nullptr;
    return &it->second;
}

QString textOr(const qvbox::Fields& fields, std::uint8_t number, const QString& fallback) {
    const qvbox::Value* v = find(fields, number);
    return v ? QString::fromStdString(v->toText()) : fallback;
}

std::optional<QString> optionalText(const qvbox::Fields& fields, std::uint8_t number) {
    const qvbox::Value* v = find(fields, number);
    if (!v)
        return std::nullopt;
    return QString::fromStdString(v->toText());
}

std::int64_t intOr(const qvbox::Fields& fields, std::uint8_t number, std::int64_t fallback) {
    const qvbox::Value* v = find(fields, number);
    return v ? v->toInt() : fallback;
}

std::optional<std::int64_t> optionalInt(const qvbox::Fields& fields, std::uint8_t number) {
    const qvbox::Value* v = find(fields, number);
    if (!v)
        return std::nullopt;
    return v->toInt();
}

bool boolOr(const qvbox::Fields& fields, std::uint8_t number, bool fallback) {
    const qvbox::Value* v = find(fields, number);
    return v ? v->toBool() : fallback;
}

std::optional<QDateTime> optionalDateTime(const qvbox::Fields& fields, std::uint8_t number) {
    const qvbox::Value* v = find(fields, number);
    if (!v)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(v->toDateTime().msSinceEpoch, QTimeZone::utc());
}

const qvbox::Value& required(const qvbox::Fields& fields, std::uint8_t number, const char* record,
                             const char* name) {
    const qvbox::Value* v = find(fields, number);
    if (!v)
        throw qvbox::FormatError(std::string(record) + ": required field " + std::to_string(number) + " (" +
                                 name + ") is missing");
    return *v;
}

QString requiredText(const qvbox::Fields& fields, std::uint8_t number, const char* record, const char* name) {
    return QString::fromStdString(required(fields, number, record, name).toText());
}

std::int64_t requiredInt(const qvbox::Fields& fields, std::uint8_t number, const char* record,
                         const char* name) {
    return required(fields, number, record, name).toInt();
}

} // namespace qv::boxfields
