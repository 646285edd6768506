#pragma once
// The picture of each kind of device, as the device prompts and sheets draw it.

#include "core/wallet_enums.h"

#include <QString>

#include <optional>

namespace qv::newui {

// A wallet without a hardware type gets the QR device's picture.
QString deviceImageFor(std::optional<HardwareWalletType> type);

} // namespace qv::newui
