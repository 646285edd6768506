#pragma once
// The BitBox02 connection: connects and pairs a device over the BitBox bridge, checks every second
// that it is still attached, and hands the wallets their BitBox signing services.

#include "hardware/view_models/hardware_wallet_view_model.h"

#include "core/wallet_type.h"

#include <qvreactive/observable.h>
#include <qvreactive/scheduler.h>

#include <QDir>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class Bitcoin;
class HardwareWalletService;
class WalletBase;
namespace bixlet {
class BitboxManager;
}

class BitboxViewModel final : public HardwareWalletViewModel {
public:
    struct Options {
        // Made here when not given (none in a Monero-only build).
        std::shared_ptr<bixlet::BitboxManager> manager;
        // The proxy that makes and installs the Bitcoin and Litecoin BitBox services. Null: those rows
        // fail as a build without that family does.
        Bitcoin* bitcoin = nullptr;
        // The clock of the still-connected check; the thread's default scheduler when null.
        reactive::Scheduler* scheduler = nullptr;
        // Where "error.txt" goes; the application directory when unset.
        std::function<QDir()> appDir;
    };

    BitboxViewModel();
    explicit BitboxViewModel(Options options);
    ~BitboxViewModel() override;

    HardwareWalletType hardwareWalletType() const override { return HardwareWalletType::bitbox; }

    QCoro::Task<std::vector<std::shared_ptr<HardwareWalletDevice>>> getAllUsbDevices();
    QCoro::Task<bool> connectDevice(std::shared_ptr<HardwareWalletDevice> device, WalletType walletType) override;
    bool isConnected(WalletType walletType) const override;
    std::shared_ptr<HardwareWalletService> getHardwareWalletService(WalletType walletType) override;
    QCoro::Task<> initWallet(std::shared_ptr<WalletBase> wallet) override;

    // The device that completed connectDevice, while it is attached.
    std::shared_ptr<BitboxHardwareWalletDevice> connectedDevice() const { return m_connectedDevice; }
    bool checkTimerRunning() const { return m_timerToken != nullptr; }
    QString toString() const;

private:
    QCoro::Task<bool> runConnect(std::shared_ptr<BitboxHardwareWalletDevice> device);
    void startCheckTimer();
    void stopCheckTimer();
    void scheduleCheck(std::weak_ptr<int> token);
    QCoro::Task<> checkStillConnected();
    std::shared_ptr<bixlet::BitboxManager> manager() const;

    std::shared_ptr<bixlet::BitboxManager> m_manager;
    Bitcoin* m_bitcoin;
    reactive::Scheduler* m_scheduler;
    std::function<QDir()> m_appDir;
    std::shared_ptr<BitboxHardwareWalletDevice> m_connectedDevice;
    // Alive while the check timer runs; its ticks hold it weakly.
    std::shared_ptr<int> m_timerToken;
    // Outlives no pending tick: they test it before touching the view model.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
