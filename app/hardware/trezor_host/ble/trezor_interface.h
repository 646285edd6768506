#pragma once
// The entry into the Trezor transports: one Bluetooth and one USB interface per process, each scanning
// for devices, listing the connected ones, connecting one into a `TrezorConnection` and reporting link
// states.

#include "hardware/trezor_host/ble/trezor_ble_connection_manager.h"
#include "hardware/trezor_host/ble/trezor_ble_search_manager.h"
#include "hardware/trezor_host/connection/trezor_connection.h"
#include "hardware/trezor_host/usb/trezor_usb_manager.h"

#include "ble/ble_central.h"

#include <qvreactive/scheduler.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace qvtrezor {

struct TrezorBleOptions {
    std::chrono::milliseconds scanDuration{300'000};
    // Null: the process's central, the thread's default scheduler.
    std::shared_ptr<qv::ble::BleCentral> central;
    qv::reactive::Scheduler* scheduler = nullptr;
};

// Ends the deliveries of a scan when cancelled (or dropped), which stops the scan.
class TrezorScanSubscription {
public:
    virtual ~TrezorScanSubscription() = default;
    virtual void cancel() = 0;
};

class TrezorInterface {
public:
    using OnDevice = std::function<void(const TrezorDevice&)>;
    using OnError = std::function<void(std::exception_ptr)>;
    using OnLinkState = std::function<void(qv::ble::LinkState)>;

    virtual ~TrezorInterface() = default;

    // The one USB interface of the process, made on first use.
    static TrezorInterface& usb();
    // The one Bluetooth interface of the process, made on first use with these arguments; later calls
    // return it and ignore theirs.
    static TrezorInterface& ble(TrezorBleOptions options, TrezorBlePermissionCheck permission);

    virtual ConnectionType connectionType() const = 0;
    virtual std::shared_ptr<TrezorScanSubscription> scan(OnDevice onDevice, OnError onError) = 0;
    virtual QCoro::Task<void> stopScanning() = 0;
    virtual std::vector<TrezorDevice> devices() const = 0;
    // Stops scanning first (its error ignored), has the manager connect, and opens a connection on it.
    virtual QCoro::Task<std::shared_ptr<TrezorConnection>> connect(TrezorDevice device) = 0;
    // Bluetooth: the link states of all devices, for one subscriber. USB: nothing ever arrives.
    virtual void deviceStateChanges(OnLinkState onState) = 0;
};

class TrezorBleInterface final : public TrezorInterface {
public:
    TrezorBleInterface(TrezorBleOptions options, TrezorBlePermissionCheck permission);

    ConnectionType connectionType() const override { return ConnectionType::ble; }
    std::shared_ptr<TrezorScanSubscription> scan(OnDevice onDevice, OnError onError) override;
    QCoro::Task<void> stopScanning() override;
    std::vector<TrezorDevice> devices() const override { return m_connections->devices(); }
    QCoro::Task<std::shared_ptr<TrezorConnection>> connect(TrezorDevice device) override;
    void deviceStateChanges(OnLinkState onState) override { m_connections->deviceStateChanges().listen(std::move(onState)); }

    TrezorBleSearchManager& searchManager() { return *m_search; }
    TrezorBleConnectionManager& connectionManager() { return *m_connections; }

private:
    std::shared_ptr<TrezorBleSearchManager> m_search;
    std::shared_ptr<TrezorBleConnectionManager> m_connections;
};

class TrezorUsbInterface final : public TrezorInterface {
public:
    TrezorUsbInterface();

    ConnectionType connectionType() const override { return ConnectionType::usb; }
    // One listing: each Trezor it holds, then the end.
    std::shared_ptr<TrezorScanSubscription> scan(OnDevice onDevice, OnError onError) override;
    // Does nothing.
    QCoro::Task<void> stopScanning() override { co_return; }
    std::vector<TrezorDevice> devices() const override { return m_manager->devices(); }
    QCoro::Task<std::shared_ptr<TrezorConnection>> connect(TrezorDevice device) override;
    void deviceStateChanges(OnLinkState) override {}

private:
    std::shared_ptr<TrezorUsbManager> m_manager;
};

} // namespace qvtrezor
