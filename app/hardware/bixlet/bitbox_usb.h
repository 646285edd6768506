#pragma once
// The device side of the BitBox02 bridge: listing, permission and opening, forwarded to the platform.

#include "hardware/bixlet/bitbox_usb_platform.h"

namespace qv::bixlet {

class BitboxUsb {
public:
    QCoro::Task<std::vector<BitboxDevice>> getDevices() { return BitboxUsbPlatform::instance()->getDevices(); }
    QCoro::Task<bool> requestPermission(BitboxDevice device) {
        return BitboxUsbPlatform::instance()->requestPermission(std::move(device));
    }
    QCoro::Task<bool> open(BitboxDevice device) { return BitboxUsbPlatform::instance()->open(std::move(device)); }
};

} // namespace qv::bixlet
