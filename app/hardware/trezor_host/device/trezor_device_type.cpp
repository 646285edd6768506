#include "hardware/trezor_host/device/trezor_device_type.h"

#include <algorithm>
#include <array>

namespace qvtrezor {

namespace {

struct DeviceTypeRow {
    TrezorDeviceType type;
    const char* name;
    const char* serviceUuid;
    const char* writeUuid;
    const char* notifyUuid;
    bool thp;
};

constexpr std::array<DeviceTypeRow, 5> kRows{{
    {TrezorDeviceType::modelOne, "modelOne", nullptr, nullptr, nullptr, false},
    {TrezorDeviceType::modelT, "modelT", nullptr, nullptr, nullptr, false},
    {TrezorDeviceType::safe3, "safe3", nullptr, nullptr, nullptr, false},
    {TrezorDeviceType::safe5, "safe5", nullptr, nullptr, nullptr, false},
    {TrezorDeviceType::safe7, "safe7", "8c000001-a59b-4d58-a9ad-073df69fa1b1",
     "8c000002-a59b-4d58-a9ad-073df69fa1b1", "8c000003-a59b-4d58-a9ad-073df69fa1b1", true},
}};

struct InternalModel {
    const char* name;
    TrezorDeviceType type;
};

constexpr InternalModel kInternalModels[] = {
    {"T1B1", TrezorDeviceType::modelOne}, {"T2T1", TrezorDeviceType::modelT},
    {"T2B1", TrezorDeviceType::safe3},    {"T3B1", TrezorDeviceType::safe3},
    {"T3T1", TrezorDeviceType::safe5},    {"T3W1", TrezorDeviceType::safe7},
};

constexpr std::array<TrezorDeviceType, 1> kBle{TrezorDeviceType::safe7};

const DeviceTypeRow& row(TrezorDeviceType type) {
    for (const auto& r : kRows)
        if (r.type == type)
            return r;
    return kRows[3];
}

std::optional<std::string> text(const char* value) {
    return value ? std::optional<std::string>(value) : std::nullopt;
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

TrezorDeviceType deviceTypeFromInternalModel(std::string_view internalModel) {
    for (const auto& model : kInternalModels)
        if (internalModel == model.name)
            return model.type;
    return TrezorDeviceType::safe5;
}

std::span<const TrezorDeviceType> bleDeviceTypes() {
    return kBle;
}

bool hasBluetooth(TrezorDeviceType type) {
    return row(type).serviceUuid != nullptr;
}

std::optional<std::string> serviceUuid(TrezorDeviceType type) {
    return text(row(type).serviceUuid);
}

std::optional<std::string> writeCharacteristicUuid(TrezorDeviceType type) {
    return text(row(type).writeUuid);
}

std::optional<std::string> notifyCharacteristicUuid(TrezorDeviceType type) {
    return text(row(type).notifyUuid);
}

bool usesThp(TrezorDeviceType type) {
    return row(type).thp;
}

std::string toString(TrezorDeviceType type) {
    return std::string("TrezorDeviceType.") + row(type).name;
}

bool sameUuid(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lower(x) == lower(y); });
}

} // namespace qvtrezor
