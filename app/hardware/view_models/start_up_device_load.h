#pragma once
// The start-up load of the wallet that opens only with its device (a Ledger-backed Monero wallet), once
// the device page has connected one. While the wallet opens, a lost Ledger connection opens no second
// device page: this load is that page's own. The mark is cleared once the wallet has opened; a load
// that fails leaves it, and its error goes to the caller.

#include <QCoroTask>
#include <QString>

#include <any>
#include <functional>

namespace qv {

class Monero;

// `deviceViewModel` is what the device page hands its callback (the connected device's view model).
QCoro::Task<> loadCurrentWalletWithDevice(std::any deviceViewModel, std::function<QCoro::Task<>()> load);

// What the device page's callback at start-up shows and calls; the interface module sets them. An unset
// pop-up shows nothing; unset `askToRetry` answers "cancel".
struct StartUpDeviceCallbackHooks {
    // Opens the saved wallet and makes it current.
    std::function<QCoro::Task<>()> load;
    // The Monero proxy; none: the Ledger branch fails.
    Monero* monero = nullptr;
    // "Unexpected Error" with this text and a `try_again` button that closes it; barrier-dismissible.
    std::function<void(const QString& text)> showUnexpectedError;
    // "Proceed on your device" with a `cancel` button; not barrier-dismissible. Not waited for.
    std::function<void()> showProceedOnDevice;
    // "Ledger Error" with the message, `try_again` left (true) and `cancel` right (false); not
    // barrier-dismissible. Waited for.
    std::function<QCoro::Task<bool>(QString message)> askToRetry;
    // Whether the device page is still shown; unset: it is.
    std::function<bool()> pageMounted;
    // The bottom-sheet service's next queued sheet.
    std::function<void()> showNextSheet;
    // The whole route stack becomes "/dashboard"; waited for.
    std::function<QCoro::Task<>()> openDashboard;
};

// The text of "Unexpected Error" for a connected view model that is not a Ledger one.
QString unexpectedViewModelText(const std::any& deviceViewModel);

// The device page's callback once a device connected at start-up: a Ledger's connection becomes the
// Monero library's, the view model is busy while the wallet opens (asking to retry each failure the
// Ledger can name), then the next queued sheet and, once opened, the dashboard. A failure the Ledger
// cannot name, one after the page went, and a program error go to the caller.
QCoro::Task<> runStartUpDeviceCallback(std::any deviceViewModel, StartUpDeviceCallbackHooks hooks);

} // namespace qv
