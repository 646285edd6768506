#pragma once
// Stands in for the platform's Ledger Bluetooth LE and USB access: this desktop build finds no device.

#include "ledger_transport/ledger_transport.h"

#include <memory>

namespace qv {

// Scans report nothing, no device is connected, and connecting fails with LedgerTransportError.
std::shared_ptr<LedgerTransportBackend> desktopLedgerTransport();

} // namespace qv
