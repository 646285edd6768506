#pragma once
// Reading and writing the application's box records: one count byte, then per field its number and
// its value. Readers take the fields they know by number, ignore the others, and give an absent (or
// empty) field its default; a field of the wrong kind is damage and throws qvbox::TypeMismatch.

#include <boxstore/codec.h>

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace qv::boxfields {

qvbox::Value text(const QString& value);
qvbox::Value text(const std::optional<QString>& value); // null when absent
qvbox::Value dateTime(const std::optional<QDateTime>& value);

// The field's value, or none when it is absent or empty.
const qvbox::Value* find(const qvbox::Fields& fields, std::uint8_t number);

QString textOr(const qvbox::Fields& fields, std::uint8_t number, const QString& fallback = QString());
std::optional<QString> optionalText(const qvbox::Fields& fields, std::uint8_t number);
std::int64_t intOr(const qvbox::Fields& fields, std::uint8_t number, std::int64_t fallback);
std::optional<std::int64_t> optionalInt(const qvbox::Fields& fields, std::uint8_t number);
bool boolOr(const qvbox::Fields& fields, std::uint8_t number, bool fallback);
std::optional<QDateTime> optionalDateTime(const qvbox::Fields& fields, std::uint8_t number);

// A field without default: its absence is a read failure (qvbox::FormatError naming record and field).
const qvbox::Value& required(const qvbox::Fields& fields, std::uint8_t number, const char* record,
                             const char* name);
QString requiredText(const qvbox::Fields& fields, std::uint8_t number, const char* record, const char* name);
std::int64_t requiredInt(const qvbox::Fields& fields, std::uint8_t number, const char* record,
                         const char* name);

} // namespace qv::boxfields
