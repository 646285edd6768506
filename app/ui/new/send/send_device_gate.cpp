#include "ui/new/send/send_device_gate.h"

#include "core/wallet_base.h"
#include "core_services/hardware/connect_device_params.h"
#include "core_services/hardware/hardware_wallet_view_model.h"
#include "hardware/view_models/trezor_connect_view_model.h"
#include "ui/classic/auth/page_navigation.h"

#include <optional>

namespace qv::newui {

namespace {

// The hand-over the connect page's callback starts; the payment waits for it once the page is closed,
// so nothing is signed before the wallet has its device.
struct PendingHandOver {
    std::optional<QCoro::Task<>> task;
};

ConnectDevicePageParams connectParams(const std::shared_ptr<HardwareWalletViewModel>& device,
                                      const std::shared_ptr<WalletBase>& wallet,
                                      const std::shared_ptr<PendingHandOver>& pending) {
    ConnectDevicePageParams params;
    params.walletType = wallet->type();
    params.hardwareWalletType = wallet->hardwareWalletType().value_or(HardwareWalletType::ledger);
    params.allowChangeWallet = false;
    params.isReconnect = false;
    params.onConnectDevice = [device, wallet, pending](QObject* context, std::any) {
        if (!pending->task)
            pending->task.emplace(device->initWallet(wallet));
        if (auto* page = qobject_cast<QWidget*>(context))
            popPageOf(page);
    };
    return params;
}

} // namespace

QCoro::Task<bool> sendDeviceReady(QPointer<QWidget> page, std::shared_ptr<HardwareWalletViewModel> device,
                                  std::shared_ptr<WalletBase> wallet) {
    if (!device || !wallet)
        co_return false;
    const WalletType type = wallet->type();
    const auto trezor = std::dynamic_pointer_cast<TrezorConnectViewModel>(device);
    const bool trezorBitcoin = trezor && type == WalletType::bitcoin;
    if (trezorBitcoin && trezor->isConnected(WalletType::bitcoin) && !trezor->isSessionFor(*wallet)) {
        QCoro::Task<> dropping = trezor->dropSession();
        co_await std::move(dropping);
    }
    if (device->isConnected(type)) {
        QCoro::Task<> handing = device->initWallet(wallet);
        co_await std::move(handing);
        co_return true;
    }
    Navigator* navigator = page ? navigatorOf(page) : nullptr;
    if (!navigator)
        co_return false;
    if (trezorBitcoin)
        trezor->prepareReconnect(*wallet);
    auto pending = std::make_shared<PendingHandOver>();
    QCoro::Task<std::any> closing =
        pushForResult(navigator, QStringLiteral("/device/connect"), connectParams(device, wallet, pending));
    co_await std::move(closing);
    if (trezor)
        trezor->cancelReconnect();
    if (pending->task) {
        QCoro::Task<> handing = std::move(*pending->task);
        pending->task.reset();
        co_await std::move(handing);
    }
    co_return device->isConnected(type);
}

} // namespace qv::newui
