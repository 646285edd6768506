#include "buy/wallet_signed_launch.h"

#include "buy/buy_exceptions.h"
#include "core/wallet_base.h"
#include "core_services/hardware/hardware_wallet_view_model.h"
#include "core_services/print_v.h"

#include <QPointer>
#include <QUrl>

#include <optional>

namespace qv {

namespace {

// The set-up started by the device page's callback, awaited by the launch once the page closed, so the
// wallet never signs before its device is bound to it.
struct PendingSetUp {
    std::optional<QCoro::Task<>> task;
};

QCoro::Task<> setUpAndClose(std::shared_ptr<HardwareWalletViewModel> device,
                            std::shared_ptr<WalletBase> wallet, std::shared_ptr<BuyLaunchUi> ui,
                            QPointer<QObject> devicePage) {
    QCoro::Task<> binding = device->initWallet(wallet);
    co_await std::move(binding);
    if (ui && ui->closePage && devicePage)
        ui->closePage(devicePage.data());
}

} // namespace

QCoro::Task<bool> readyHardwareWallet(BuyProviderContext context, QWidget* page) {
    const std::shared_ptr<WalletBase> wallet = context.wallet;
    if (!wallet || !wallet->isHardwareWallet())
        co_return true;
    const WalletType type = wallet->type();
    const std::shared_ptr<HardwareWalletViewModel> device = context.hardwareWalletViewModel;
    if (device && device->isConnected(type)) {
        QCoro::Task<> binding = device->initWallet(wallet);
        co_await std::move(binding);
        co_return true;
    }
    if (!device || !context.ui || !context.ui->connectDevice)
        co_return false;

    auto pending = std::make_shared<PendingSetUp>();
    ConnectDevicePageParams params;
    params.walletType = type;
    params.hardwareWalletType = wallet->hardwareWalletType().value_or(HardwareWalletType::ledger);
    params.allowChangeWallet = false;
    params.isReconnect = false;
    params.onConnectDevice = [pending, device, wallet, ui = context.ui](QObject* devicePage, std::any) {
        pending->task.emplace(setUpAndClose(device, wallet, ui, devicePage));
    };
    QCoro::Task<> connecting = context.ui->connectDevice(page, std::move(params));
    co_await std::move(connecting);
    if (pending->task) {
        QCoro::Task<> setUp = std::move(*pending->task);
        pending->task.reset();
        co_await std::move(setUp);
    }
    co_return device->isConnected(type);
}

void openHostedPage(const BuyProviderContext& context, const QUrl& url) {
    const std::shared_ptr<LinkOpener> opener = context.linkOpener;
    // A link the system cannot open is a failed launch, not a silent one.
    if (!url.isValid() || !opener || !opener->open || !opener->open(url))
        throw BuySellLaunchException(QStringLiteral("Could not launch URL"));
}

QCoro::Task<> showLaunchFailure(BuyProviderContext context, QWidget* page, QString providerTitle,
                                QString why) {
    const QString text = QStringLiteral("Provider currently unavailable.") + QStringLiteral(": ") + why;
    if (!context.ui || !context.ui->showAlert) {
        printV(providerTitle + QStringLiteral(": ") + text);
        co_return;
    }
    QCoro::Task<> alert = context.ui->showAlert(page, providerTitle, text);
    co_await std::move(alert);
}

} // namespace qv
