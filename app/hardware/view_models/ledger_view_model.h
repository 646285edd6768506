#pragma once
// The one owner of the Ledger connection: watches the Bluetooth adapter, scans and connects over the
// Ledger transport, hands the wallets their Ledger signing services, closes the connection when a
// wallet of another type becomes current, reopens the connect page when a Monero wallet loses its
// device, and turns Ledger error texts into user messages.

#include "hardware/view_models/hardware_wallet_view_model.h"

#include "core/wallet_type.h"
#include "core_services/hardware/connect_device_params.h"

#include <ledger_transport/ledger_transport.h>
#include <qvreactive/disposer.h>
#include <qvreactive/observable.h>

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class Bitcoin;
class HardwareWalletService;
class Monero;
class WalletBase;
namespace ble {
class BleCentral;
}

class LedgerViewModel final : public HardwareWalletViewModel {
public:
    // The root navigator as the interface module offers it; nothing is pushed while unset.
    struct NavigatorHooks {
        std::function<void(const QString& route, ConnectDevicePageParams params)> push;
        std::function<bool()> canPop;
        std::function<void()> pop;
    };

    struct Options {
        // The process's transport (`ledgerTransport`) when null.
        std::shared_ptr<LedgerTransportBackend> transport;
        // The adapter state comes from here; the platform's central when null.
        std::shared_ptr<ble::BleCentral> central;
        // The app's current wallet; a change to another type closes the connection.
        const reactive::Observable<std::shared_ptr<WalletBase>>* currentWallet = nullptr;
        // The coin proxies that make and install the Bitcoin, Litecoin and Monero services; null: that
        // family is out of the build, and its rows fail.
        Bitcoin* bitcoin = nullptr;
        Monero* monero = nullptr;
    };

    LedgerViewModel();
    explicit LedgerViewModel(Options options);
    ~LedgerViewModel() override;

    HardwareWalletType hardwareWalletType() const override { return HardwareWalletType::ledger; }
    bool supportsBle() const override { return true; }

    QCoro::Task<> updateBleState() override;
    // Needs the Bluetooth interface, made once Bluetooth was seen powered on.
    reactive::Disposer scanForBleDevices(std::function<void(std::shared_ptr<HardwareWalletDevice>)> onDevice) override;
    QCoro::Task<> stopScanning() override;
    QCoro::Task<std::vector<std::shared_ptr<HardwareWalletDevice>>> getConnectedBleDevices() override;
    QCoro::Task<bool> connectDevice(std::shared_ptr<HardwareWalletDevice> device, WalletType walletType) override;
    bool isConnected(WalletType walletType) const override;
    QCoro::Task<> close();
    std::shared_ptr<HardwareWalletService> getHardwareWalletService(WalletType walletType) override;
    QCoro::Task<> initWallet(std::shared_ptr<WalletBase> wallet) override;
    std::optional<QString> interpretErrorCode(const QString& error) const override;

    void setNavigator(NavigatorHooks hooks) { m_navigator = std::move(hooks); }

    // Set by the start-up flow while it loads a Ledger Monero wallet: a lost device opens no page.
    bool suppressReconnectPage = false;
    // Set while the start-up flow opens the wallet over this connection.
    bool isBusy = false;

    std::shared_ptr<LedgerConnection> connection() const { return m_connection; }
    std::optional<WalletType> lastWalletType() const { return m_lastWalletType; }
    bool bleInitialized() const { return m_ble != nullptr; }
    QString toString() const;

private:
    void initBle();
    QCoro::Task<bool> runConnect(std::shared_ptr<LedgerHardwareWalletDevice> device);
    void onDeviceState(LedgerDeviceState state);
    std::shared_ptr<LedgerConnection> requireConnection() const;

    std::shared_ptr<LedgerTransportBackend> m_transport;
    std::shared_ptr<ble::BleCentral> m_central;
    Bitcoin* m_bitcoin;
    Monero* m_monero;
    NavigatorHooks m_navigator;
    std::unique_ptr<LedgerInterface> m_ble;
    std::unique_ptr<LedgerInterface> m_usb;
    std::shared_ptr<LedgerConnection> m_connection;
    std::optional<WalletType> m_lastWalletType;
    // The state listener of the connected device, and that device's id.
    std::optional<LedgerSubscription> m_connectionSubscription;
    std::string m_subscribedDeviceId;
    reactive::Disposer m_bleReaction;
    reactive::Disposer m_walletReaction;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
