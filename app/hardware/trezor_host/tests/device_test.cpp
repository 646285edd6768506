#include "hardware/trezor_host/device/trezor_connection_manager.h"
#include "hardware/trezor_host/device/trezor_device.h"
#include "hardware/trezor_host/device/trezor_device_type.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>

using namespace qvtrezor;

static_assert(std::is_abstract_v<TrezorConnectionManager>);

TEST(TrezorDeviceType, EdgeCases) {
    struct Model {
        const char* internalModel;
        TrezorDeviceType type;
    };
    const Model models[] = {
        {"T1B1", TrezorDeviceType::modelOne}, {"T2T1", TrezorDeviceType::modelT},
        {"T2B1", TrezorDeviceType::safe3},    {"T3B1", TrezorDeviceType::safe3},
        {"T3T1", TrezorDeviceType::safe5},    {"T3W1", TrezorDeviceType::safe7},
        {"", TrezorDeviceType::safe5},        {"T9Z9", TrezorDeviceType::safe5},
        {"t3w1", TrezorDeviceType::safe5},
    };
    for (const auto& m : models)
        EXPECT_EQ(deviceTypeFromInternalModel(m.internalModel), m.type) << m.internalModel;

    // Only the Safe 7 has Bluetooth and THP; the others have no GATT identifiers.
    struct Row {
        TrezorDeviceType type;
        const char* text;
        bool ble;
        bool thp;
    };
    const Row rows[] = {
        {TrezorDeviceType::modelOne, "TrezorDeviceType.modelOne", false, false},
        {TrezorDeviceType::modelT, "TrezorDeviceType.modelT", false, false},
        {TrezorDeviceType::safe3, "TrezorDeviceType.safe3", false, false},
        {TrezorDeviceType::safe5, "TrezorDeviceType.safe5", false, false},
        {TrezorDeviceType::safe7, "TrezorDeviceType.safe7", true, true},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(toString(r.type), r.text);
        EXPECT_EQ(hasBluetooth(r.type), r.ble) << r.text;
        EXPECT_EQ(usesThp(r.type), r.thp) << r.text;
        EXPECT_EQ(serviceUuid(r.type).has_value(), r.ble) << r.text;
        EXPECT_EQ(writeCharacteristicUuid(r.type).has_value(), r.ble) << r.text;
        EXPECT_EQ(notifyCharacteristicUuid(r.type).has_value(), r.ble) << r.text;
    }
    ASSERT_EQ(bleDeviceTypes().size(), 1u);
    EXPECT_EQ(bleDeviceTypes()[0], TrezorDeviceType::safe7);
    EXPECT_EQ(serviceUuid(TrezorDeviceType::safe7), "8c000001-a59b-4d58-a9ad-073df69fa1b1");
    EXPECT_EQ(writeCharacteristicUuid(TrezorDeviceType::safe7), "8c000002-a59b-4d58-a9ad-073df69fa1b1");
    EXPECT_EQ(notifyCharacteristicUuid(TrezorDeviceType::safe7), "8c000003-a59b-4d58-a9ad-073df69fa1b1");

    // A service UUID written in upper case is the table's; another UUID or a prefix is not.
    EXPECT_TRUE(sameUuid("8C000001-A59B-4D58-A9AD-073DF69FA1B1", *serviceUuid(TrezorDeviceType::safe7)));
    EXPECT_TRUE(sameUuid("8c000001-A59B-4d58-a9AD-073df69fa1b1", *serviceUuid(TrezorDeviceType::safe7)));
    EXPECT_FALSE(sameUuid("8C000002-A59B-4D58-A9AD-073DF69FA1B1", *serviceUuid(TrezorDeviceType::safe7)));
    EXPECT_FALSE(sameUuid("8C000001-A59B-4D58-A9AD-073DF69FA1B", *serviceUuid(TrezorDeviceType::safe7)));
}

TEST(TrezorDevice, EqualByIdAlone) {
    const TrezorDevice a{"AA:BB", "Trezor Safe 7", ConnectionType::ble, TrezorDeviceType::safe7};
    EXPECT_EQ(a, (TrezorDevice{"AA:BB", "", ConnectionType::usb, TrezorDeviceType::safe5}));
    EXPECT_NE(a, (TrezorDevice{"AA:BC", "Trezor Safe 7", ConnectionType::ble, TrezorDeviceType::safe7}));
}
