#pragma once
// Stands in for the platform's Ledger Bluetooth LE and USB access: this desktop build finds no device.

#include "ledger_transport/ledger_transport.h"

#include <memory>

namespace qv {

// Scans report nothing, no device is connected, and connecting fails with LedgerTransportError.
std::shared_ptr<LedgerTransportBackend> desktopLedgerTransport();

// The process's transport: the desktop one unless another (a test's fake) has been installed.
std::shared_ptr<LedgerTransportBackend> ledgerTransport();
// Returns the previous one; null puts the desktop one back.
std::shared_ptr<LedgerTransportBackend> installLedgerTransport(std::shared_ptr<LedgerTransportBackend> backend);

} // namespace qv
