#pragma once
// The start-up load of the wallet that opens only with its device (a Ledger-backed Monero wallet), once
// the device page has connected one. While the wallet opens, a lost Ledger connection opens no second
// device page: this load is that page's own. The mark is cleared once the wallet has opened; a load
// that fails leaves it, and its error goes to the caller.

#include <QCoroTask>

#include <any>
#include <functional>

namespace qv {

// `deviceViewModel` is what the device page hands its callback (the connected device's view model).
QCoro::Task<> loadCurrentWalletWithDevice(std::any deviceViewModel, std::function<QCoro::Task<>()> load);

} // namespace qv
