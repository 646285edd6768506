#pragma once
// Scans for Bluetooth Trezors: filtered on the service UUIDs of the Bluetooth models, each device id
// reported once per scan (a device advertising none of them counts as a `safe7`), every device found
// replayed to a late listener, and the scan stopped after its duration.

#include "hardware/trezor_host/ble/trezor_ble_connection_manager.h"
#include "hardware/trezor_host/ble/trezor_ble_streams.h"
#include "hardware/trezor_host/device/trezor_device.h"

#include "ble/ble_central.h"

#include <qvreactive/scheduler.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qvtrezor {

class TrezorBleSearchManager {
public:
    using Stream = TrezorReplayStream<TrezorDevice>;

    TrezorBleSearchManager(std::shared_ptr<qv::ble::BleCentral> central, TrezorBlePermissionCheck permission,
                           std::chrono::milliseconds scanDuration, qv::reactive::Scheduler* scheduler = nullptr);
    ~TrezorBleSearchManager();
    TrezorBleSearchManager(const TrezorBleSearchManager&) = delete;
    TrezorBleSearchManager& operator=(const TrezorBleSearchManager&) = delete;

    // The stream of this scan, started unless one runs; fails with `PermissionException` when the
    // permission check says no, and with the platform's error when the scan cannot run.
    QCoro::Task<std::shared_ptr<Stream>> scan();
    // Stops a running scan; the replay stream ends and the callback goes even when stopping fails.
    QCoro::Task<void> stop();
    bool isScanning() const { return m_scanning; }

private:
    void onScanResult(const qv::ble::ScanResult& result);
    QCoro::Task<void> runScan(std::shared_ptr<Stream> stream, std::uint64_t generation);

    std::shared_ptr<qv::ble::BleCentral> m_central;
    TrezorBlePermissionCheck m_permission;
    std::chrono::milliseconds m_scanDuration;
    qv::reactive::Scheduler& m_scheduler;
    std::vector<std::string> m_serviceUuids;
    bool m_scanning = false;
    // Tells a time limit of an earlier scan from the running one.
    std::uint64_t m_generation = 0;
    std::set<std::string> m_reported;
    std::shared_ptr<Stream> m_stream;
    std::optional<qv::ble::BleCentral::CallbackId> m_callback;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qvtrezor
