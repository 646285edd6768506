#include "hardware/view_models/start_up_device_load.h"

#include "hardware/view_models/ledger_view_model.h"

#include <memory>

namespace qv {

namespace {

std::shared_ptr<LedgerViewModel> ledgerOf(const std::any& deviceViewModel) {
    if (const auto* held = std::any_cast<std::shared_ptr<HardwareWalletViewModel>>(&deviceViewModel))
        return std::dynamic_pointer_cast<LedgerViewModel>(*held);
    if (const auto* held = std::any_cast<std::shared_ptr<LedgerViewModel>>(&deviceViewModel))
        return *held;
    return nullptr;
}

} // namespace

QCoro::Task<> loadCurrentWalletWithDevice(std::any deviceViewModel, std::function<QCoro::Task<>()> load) {
    const std::shared_ptr<LedgerViewModel> ledger = ledgerOf(deviceViewModel);
    if (ledger)
        ledger->suppressReconnectPage = true;
    if (load) {
        QCoro::Task<> loading = load();
        co_await std::move(loading);
    }
    if (ledger)
        ledger->suppressReconnectPage = false;
}

} // namespace qv
