#pragma once
// `ThpDeviceProperties` in the JSON mapping keyed by field number, as the stored THP state keeps it:
// decimal field numbers as keys, 32-bit integers and enumerations as numbers, a repeated field as an
// array; absent fields are left out.

#include "hardware/trezor_host/messages/thp_messages.h"

#include <QJsonObject>
#include <QJsonValue>

#include <stdexcept>

namespace qvtrezor {

// An ill-typed value; nothing is returned for it.
class FieldNumberJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QJsonObject thpDevicePropertiesToJson(const ThpDeviceProperties& properties);
// Keys that are no field of the message are ignored; a non-object, a value of the wrong kind, an integer
// outside 0…4294967295 or a pairing method outside the enumeration fails with `FieldNumberJsonError`.
ThpDeviceProperties thpDevicePropertiesFromJson(const QJsonValue& json);

} // namespace qvtrezor
