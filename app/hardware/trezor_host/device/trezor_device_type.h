#pragma once
// The Trezor models with their Bluetooth identifiers and whether they speak THP.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qvtrezor {

enum class TrezorDeviceType { modelOne, modelT, safe3, safe5, safe7 };

// The model of a `Features` message's internal model; an empty or unknown one is `safe5`.
TrezorDeviceType deviceTypeFromInternalModel(std::string_view internalModel);
// The models reached over Bluetooth LE: the scan filters on their service UUIDs.
std::span<const TrezorDeviceType> bleDeviceTypes();
bool hasBluetooth(TrezorDeviceType type);
// The GATT identifiers, lower case; absent for a model without Bluetooth.
std::optional<std::string> serviceUuid(TrezorDeviceType type);
std::optional<std::string> writeCharacteristicUuid(TrezorDeviceType type);
std::optional<std::string> notifyCharacteristicUuid(TrezorDeviceType type);
// Whether the model speaks THP (protocol version 2), which picks the client for a connection.
bool usesThp(TrezorDeviceType type);
// "TrezorDeviceType.<member>"
std::string toString(TrezorDeviceType type);

// UUIDs are compared without regard to case everywhere.
bool sameUuid(std::string_view a, std::string_view b);

} // namespace qvtrezor
