#pragma once
// Before a hardware wallet pays: its device must be online and handed the wallet. A connected device
// is handed the wallet at once; otherwise the connect page is pushed on the send page's navigator and
// the payment goes on only when a device is connected once that page is closed. A Trezor holds one
// session for one wallet: a Bitcoin wallet finds a Trezor bound to another wallet dropped first, and
// its reconnection reuses the settings filed for it.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace qv {
class HardwareWalletViewModel;
class WalletBase;
} // namespace qv

namespace qv::newui {

// True when the wallet's device is connected and has been handed the wallet. Without a device view
// model, or without a navigator above the page when the connect page is needed, nothing connects.
QCoro::Task<bool> sendDeviceReady(QPointer<QWidget> page, std::shared_ptr<HardwareWalletViewModel> device,
                                  std::shared_ptr<WalletBase> wallet);

} // namespace qv::newui
