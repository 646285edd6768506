#pragma once
// A Trezor that a transport found or holds connected.

#include "hardware/trezor_host/device/trezor_device_type.h"
#include "hardware/trezor_host/messages/connection_type.h"

#include <string>

namespace qvtrezor {

struct TrezorDevice {
    // The platform's identifier of the peripheral or USB device.
    std::string deviceId;
    // Empty when the advertisement has none.
    std::string name;
    ConnectionType connectionType = ConnectionType::usb;
    TrezorDeviceType deviceType = TrezorDeviceType::safe5;

    // One device whatever its name or model reads as: only the id counts.
    bool operator==(const TrezorDevice& other) const { return deviceId == other.deviceId; }
};

} // namespace qvtrezor
