#pragma once
// The sign-transaction request a Trezor host hands its device: our own translation of a transaction's
// construction data into the device protocol's fields, as compact JSON. No device has signed one here.

#include "monero_wallet/monero_engine.h"

#include <string>

namespace Monero {

struct TrezorDeviceAux {
    unsigned bulletproofVersion = 1;
    unsigned clientVersion = 3;
    unsigned hardFork = 0;
};

std::string trezorSignRequest(const monero_wallet::Engine::DeviceSignData& data, const TrezorDeviceAux& aux,
                              int networkType);

} // namespace Monero
