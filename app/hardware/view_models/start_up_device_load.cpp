#include "hardware/view_models/start_up_device_load.h"

#include "hardware/view_models/bitbox_view_model.h"
#include "hardware/view_models/ledger_view_model.h"
#include "hardware/view_models/trezor_connect_view_model.h"

#include "core/qova_exception.h"
#include "proxies/monero/monero.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qv {

namespace {

std::shared_ptr<HardwareWalletViewModel> viewModelOf(const std::any& deviceViewModel) {
    if (const auto* held = std::any_cast<std::shared_ptr<HardwareWalletViewModel>>(&deviceViewModel))
        return *held;
    if (const auto* held = std::any_cast<std::shared_ptr<LedgerViewModel>>(&deviceViewModel))
        return *held;
    if (const auto* held = std::any_cast<std::shared_ptr<BitboxViewModel>>(&deviceViewModel))
        return *held;
    if (const auto* held = std::any_cast<std::shared_ptr<TrezorConnectViewModel>>(&deviceViewModel))
        return *held;
    return nullptr;
}

std::shared_ptr<LedgerViewModel> ledgerOf(const std::any& deviceViewModel) {
    return std::dynamic_pointer_cast<LedgerViewModel>(viewModelOf(deviceViewModel));
}

// The user message of a failed attempt; none for a program error, which goes on as it is.
std::optional<QString> failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::logic_error&) {
        return std::nullopt;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

QCoro::Task<> loadCurrentWalletWithDevice(std::any deviceViewModel, std::function<QCoro::Task<>()> load) {
    const std::shared_ptr<LedgerViewModel> ledger = ledgerOf(deviceViewModel);
    if (ledger)
        ledger->suppressReconnectPage = true;
    if (load) {
        QCoro::Task<> loading = load();
        try {
            co_await std::move(loading);
        } catch (...) {
            // The load has ended either way: a device lost from now on asks for its page again.
            if (ledger)
                ledger->suppressReconnectPage = false;
            throw;
        }
    }
    if (ledger)
        ledger->suppressReconnectPage = false;
}

QString unexpectedViewModelText(const std::any& deviceViewModel) {
    const std::shared_ptr<HardwareWalletViewModel> vm = viewModelOf(deviceViewModel);
    QString form = QStringLiteral("none");
    if (const auto bitbox = std::dynamic_pointer_cast<BitboxViewModel>(vm))
        form = bitbox->toString();
    else if (std::dynamic_pointer_cast<TrezorConnectViewModel>(vm))
        form = QStringLiteral("TrezorConnectViewModel");
    else if (vm)
        form = QStringLiteral("HardwareWalletViewModel");
    return QStringLiteral("Unexpected Error while trying to connect to the device (UnexpectedViewModel: ") +
           form + QStringLiteral(")");
}

QCoro::Task<> runStartUpDeviceCallback(std::any deviceViewModel, StartUpDeviceCallbackHooks hooks) {
    const std::shared_ptr<LedgerViewModel> ledger = ledgerOf(deviceViewModel);
    if (!ledger) {
        if (hooks.showUnexpectedError)
            hooks.showUnexpectedError(unexpectedViewModelText(deviceViewModel));
        co_return;
    }
    if (!hooks.monero)
        throw QovaException(QStringLiteral("The Monero wallets are not part of this build"));
    hooks.monero->enableLedgerExchange(ledger->connection());
    ledger->isBusy = true;
    // Every way out ends the busy mark: a declined retry or a failure passed on leaves no flow running.
    struct BusyEnd {
        LedgerViewModel& ledger;
        ~BusyEnd() { ledger.isBusy = false; }
    } busyEnd{*ledger};
    if (hooks.showProceedOnDevice)
        hooks.showProceedOnDevice();

    bool retry = true;
    bool opened = false;
    while (retry) {
        std::exception_ptr failure;
        try {
            QCoro::Task<> loading = loadCurrentWalletWithDevice(deviceViewModel, hooks.load);
            co_await std::move(loading);
            retry = false;
            opened = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            break;
        const std::optional<QString> text = failureText(failure);
        if (!text)
            std::rethrow_exception(failure);
        const std::optional<QString> message = ledger->interpretErrorCode(*text);
        const bool mounted = !hooks.pageMounted || hooks.pageMounted();
        if (!message || !mounted)
            std::rethrow_exception(failure);
        bool again = false;
        if (hooks.askToRetry) {
            QCoro::Task<bool> asking = hooks.askToRetry(*message);
            again = co_await std::move(asking);
        }
        retry = again;
    }

    if (hooks.showNextSheet)
        hooks.showNextSheet();
    if (!opened)
        co_return;
    ledger->isBusy = false;
    if (hooks.openDashboard) {
        QCoro::Task<> opening = hooks.openDashboard();
        co_await std::move(opening);
    }
}

} // namespace qv
