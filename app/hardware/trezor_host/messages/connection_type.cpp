#include "hardware/trezor_host/messages/connection_type.h"

namespace qvtrezor {

std::string toString(ConnectionType type) {
    return type == ConnectionType::usb ? "ConnectionType.usb" : "ConnectionType.ble";
}

} // namespace qvtrezor
