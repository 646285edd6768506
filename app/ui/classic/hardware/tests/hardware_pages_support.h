#pragma once
// A device view model scripted by the page tests: Bluetooth and the found devices are set by hand,
// each call the pages make is counted, and a connection waits until the test answers it.

#include "hardware/view_models/hardware_wallet_device.h"
#include "hardware/view_models/trezor_connect_view_model.h"

#include <memory>
#include <vector>

namespace qv::test {

inline std::shared_ptr<HardwareWalletDevice> trezorRecord(const char* id, const char* name, bool bluetooth = true) {
    qvtrezor::TrezorDevice device;
    device.deviceId = id;
    device.name = name;
    device.connectionType = bluetooth ? qvtrezor::ConnectionType::ble : qvtrezor::ConnectionType::usb;
    device.deviceType = qvtrezor::TrezorDeviceType::safe7;
    return std::make_shared<TrezorHardwareWalletDevice>(device);
}

class ScriptedDeviceViewModel : public HardwareWalletViewModel {
public:
    explicit ScriptedDeviceViewModel(HardwareWalletType kind) : m_kind(kind) {}

    HardwareWalletType hardwareWalletType() const override { return m_kind; }
    bool supportsBle() const override { return m_kind != HardwareWalletType::bitbox; }

    // What the platform says of Bluetooth; the page learns it through updateBleState.
    bool bluetoothOn = false;
    std::vector<std::shared_ptr<HardwareWalletDevice>> connected;
    int bleUpdates = 0;
    int scans = 0;
    int scansEnded = 0;
    int stops = 0;
    std::vector<std::shared_ptr<HardwareWalletDevice>> connectAsked;
    OnDevice found;

    QCoro::Task<> updateBleState() override {
        ++bleUpdates;
        isBleEnabled.set(bluetoothOn);
        co_return;
    }
    reactive::Disposer scanForBleDevices(OnDevice onDevice) override {
        ++scans;
        found = std::move(onDevice);
        return reactive::Disposer([this] {
            ++scansEnded;
            found = nullptr;
        });
    }
    QCoro::Task<> stopScanning() override {
        ++stops;
        co_return;
    }
    QCoro::Task<std::vector<std::shared_ptr<HardwareWalletDevice>>> getConnectedBleDevices() override {
        co_return connected;
    }
    QCoro::Task<bool> connectDevice(std::shared_ptr<HardwareWalletDevice> device, WalletType) override {
        connectAsked.push_back(device);
        isConnecting.set(true);
        auto answer = std::make_shared<SingleAnswer<bool>>();
        m_answer = answer;
        const bool result = co_await *answer;
        isConnecting.set(false);
        co_return result;
    }
    // Ends the running connection with this answer.
    void answer(bool connectedNow) {
        if (auto pending = m_answer.lock())
            pending->complete(connectedNow);
    }
    bool isConnected(WalletType) const override { return false; }
    QCoro::Task<> initWallet(std::shared_ptr<WalletBase>) override { co_return; }

private:
    HardwareWalletType m_kind;
    std::weak_ptr<SingleAnswer<bool>> m_answer;
};

} // namespace qv::test
