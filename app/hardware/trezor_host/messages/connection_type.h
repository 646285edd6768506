#pragma once
// The kind of link over which a Trezor is reached.

#include <string>

namespace qvtrezor {

enum class ConnectionType { usb, ble };

// "ConnectionType.usb" or "ConnectionType.ble"
std::string toString(ConnectionType type);

} // namespace qvtrezor
