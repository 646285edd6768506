#pragma once
// A Safe 7 peripheral for the fake central with a fake Trezor behind its characteristics: each written
// chunk is fed to the device and its packets come back as notifications; a link the device drops is
// dropped. The UUIDs are written in upper case, as some platforms report them.

#include "fake_ble_central.h"
#include "fake_trezor_script.h"

#include <algorithm>
#include <cctype>

namespace qvfakeble {

inline std::string upperUuid(std::string uuid) {
    std::transform(uuid.begin(), uuid.end(), uuid.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return uuid;
}

inline const char* const kSafe7Service = "8c000001-a59b-4d58-a9ad-073df69fa1b1";
inline const char* const kSafe7Write = "8c000002-a59b-4d58-a9ad-073df69fa1b1";
inline const char* const kSafe7Notify = "8c000003-a59b-4d58-a9ad-073df69fa1b1";

// `device` must outlive the peripheral's use.
inline PeripheralScript safe7Peripheral(std::string id, qvfaketrezor::FakeTrezor* device = nullptr) {
    PeripheralScript script;
    script.id = std::move(id);
    script.name = "Trezor Safe 7";
    script.advertisedUuids = {upperUuid(kSafe7Service)};
    script.services = {GattService{upperUuid(kSafe7Service),
                                   {GattCharacteristic{upperUuid(kSafe7Write), true, false},
                                    GattCharacteristic{upperUuid(kSafe7Notify), false, true}}}};
    script.notifyUuid = upperUuid(kSafe7Notify);
    if (device != nullptr) {
        script.device = [device](const Bytes& written) { return device->feed(written); };
        script.deviceDroppedLink = [device] { return device->linkDropped(); };
    }
    return script;
}

} // namespace qvfakeble
