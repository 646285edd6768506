#pragma once
// Finds the user's signing device over Bluetooth, lists it, and connects the one tapped through the
// device kind's view model; the opener's callback takes over once it is connected. Serves restoring
// from a device, connecting the device of a wallet before it signs, and reconnecting a wallet that
// cannot open without its device.

#include "core_services/hardware/connect_device_params.h"
#include "core_services/hardware/hardware_wallet_view_model.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/disposer.h>
#include <qvreactive/scheduler.h>

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <vector>

class QVBoxLayout;

namespace qv {

// The picture of a device model.
QString deviceImagePath(HardwareWalletDeviceType type);
// What tells two found records of one device apart from two devices: the vendor's device id.
QString deviceIdOf(const HardwareWalletDevice& device);

class ConnectDevicePageBody : public QWidget {
    Q_OBJECT
public:
    using OnConnectDevice = std::function<void(QObject* context, std::any deviceViewModel)>;
    // The timers run on the scheduler (the reactive default, else the event loop's timers).
    ConnectDevicePageBody(WalletType walletType, OnConnectDevice onConnectDevice, bool showWallets,
                          std::shared_ptr<HardwareWalletViewModel> viewModel, QWidget* parent = nullptr,
                          reactive::Scheduler* scheduler = nullptr);
    ~ConnectDevicePageBody() override;

    const std::vector<std::shared_ptr<HardwareWalletDevice>>& allDevices() const { return m_allDevices; }
    // Whether the page's one scan has started.
    bool scanStarted() const { return m_scanStarted; }

private:
    void start();
    void tickBleState();
    void tickScanStart();
    // A device already listed under its id is not listed again.
    void addDevices(const std::vector<std::shared_ptr<HardwareWalletDevice>>& devices);
    void rebuildRows();
    void connectTo(std::shared_ptr<HardwareWalletDevice> device);
    QCoro::Task<> runConnect(std::shared_ptr<HardwareWalletDevice> device);
    void loadConnectedDevices();
    void showHowToConnect();
    void openWallets();

    WalletType m_walletType;
    OnConnectDevice m_onConnectDevice;
    bool m_showWallets;
    std::shared_ptr<HardwareWalletViewModel> m_viewModel;
    reactive::Scheduler* m_scheduler;
    std::vector<std::shared_ptr<HardwareWalletDevice>> m_allDevices;
    bool m_connecting = false;
    bool m_bleTimerOn = false;
    bool m_scanTimerOn = false;
    bool m_scanStarted = false;
    reactive::Disposer m_scan;
    reactive::Disposer m_hintAutorun;
    // The texts, set again whenever the language changes.
    reactive::Disposer m_textsAutorun;
    reactive::Disposer m_spinnerAutorun;
    // Cleared when the body goes: the scheduler's pending ticks and the awaits see it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_hint = nullptr;
};

class ConnectDevicePage : public kit::BasePage {
    Q_OBJECT
public:
    ConnectDevicePage(ConnectDevicePageParams params, std::shared_ptr<HardwareWalletViewModel> viewModel,
                      QWidget* parent = nullptr, reactive::Scheduler* scheduler = nullptr);

    bool isReconnect() const { return m_params.isReconnect; }
    ConnectDevicePageBody* pageBody() const { return m_body; }

protected:
    QString title() const override;
    QWidget* leading() override;
    QWidget* body() override;

private:
    ConnectDevicePageParams m_params;
    std::shared_ptr<HardwareWalletViewModel> m_viewModel;
    reactive::Scheduler* m_scheduler;
    ConnectDevicePageBody* m_body = nullptr;
};

} // namespace qv
