#include "hardware/trezor_host/ble/trezor_ble_search_manager.h"

#include "core_services/print_v.h"
#include "hardware/trezor_host/ble/ble_time_limit.h"
#include "hardware/trezor_host/device/trezor_device_type.h"
#include "hardware/trezor_host/messages/trezor_exception.h"

#include <algorithm>

namespace qvtrezor {

namespace {
void logDropped(const std::string& deviceId) {
    qv::printV(QStringLiteral("Trezor found after the scan ended, dropped: ") + QString::fromStdString(deviceId));
}
QCoro::Task<void> stopQuietly(TrezorBleSearchManager& manager) {
    try {
        auto task = manager.stop();
        co_await std::move(task);
    } catch (const std::exception&) {
        // Nothing waits on the stop at the end of the scan's duration.
    }
}
} // namespace

TrezorBleSearchManager::TrezorBleSearchManager(std::shared_ptr<qv::ble::BleCentral> central,
                                               TrezorBlePermissionCheck permission,
                                               std::chrono::milliseconds scanDuration,
                                               qv::reactive::Scheduler* scheduler)
    : m_central(std::move(central)), m_permission(std::move(permission)), m_scanDuration(scanDuration),
      m_scheduler(detail::resolveScheduler(scheduler)) {
    for (const TrezorDeviceType type : bleDeviceTypes())
        if (const auto uuid = serviceUuid(type))
            m_serviceUuids.push_back(*uuid);
}

TrezorBleSearchManager::~TrezorBleSearchManager() {
    *m_alive = false;
    if (m_callback)
        m_central->removeCallback(*m_callback);
}

QCoro::Task<std::shared_ptr<TrezorBleSearchManager::Stream>> TrezorBleSearchManager::scan() {
    auto stateQuery = m_central->adapterState();
    const qv::ble::AdapterState adapter = co_await std::move(stateQuery);
    auto asking = m_permission(adapter);
    const bool allowed = co_await std::move(asking);
    if (!allowed)
        throw PermissionException(ConnectionType::ble);
    if (!m_scanning) {
        m_scanning = true;
        const std::uint64_t generation = ++m_generation;
        m_stream = std::make_shared<Stream>();
        m_reported.clear();
        if (m_callback)
            m_central->removeCallback(*m_callback);
        m_callback = m_central->addScanResultCallback([this](const qv::ble::ScanResult& result) { onScanResult(result); });
        {
            // Not awaited: the stream is handed out at once.
            auto running = runScan(m_stream, generation);
        }
        std::weak_ptr<bool> alive = m_alive;
        m_scheduler.schedule(m_scanDuration, [this, alive, generation] {
            if (alive.expired() || generation != m_generation || !m_scanning)
                return;
            auto stopping = stopQuietly(*this);
        });
    }
    std::shared_ptr<Stream> stream = m_stream;
    co_return stream;
}

QCoro::Task<void> TrezorBleSearchManager::runScan(std::shared_ptr<Stream> stream, std::uint64_t generation) {
    std::weak_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        auto starting = m_central->startScan(m_serviceUuids);
        co_await std::move(starting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || alive.expired())
        co_return;
    // Passed on before the stop closes the stream.
    stream->fail(failure);
    if (generation == m_generation && m_scanning) {
        try {
            auto stopping = stop();
            co_await std::move(stopping);
        } catch (const std::exception&) {
            // The scan's own failure has been passed on.
        }
    }
}

void TrezorBleSearchManager::onScanResult(const qv::ble::ScanResult& result) {
    if (m_reported.contains(result.deviceId))
        return;
    TrezorDeviceType type = TrezorDeviceType::safe7;
    bool matched = false;
    for (const TrezorDeviceType candidate : bleDeviceTypes()) {
        const auto uuid = serviceUuid(candidate);
        for (const auto& advertised : result.serviceUuids)
            if (uuid && sameUuid(advertised, *uuid)) {
                type = candidate;
                matched = true;
                break;
            }
        if (matched)
            break;
    }
    m_reported.insert(result.deviceId);
    const TrezorDevice device{result.deviceId, result.name.value_or(""), ConnectionType::ble, type};
    if (!m_stream || !m_stream->add(device))
        logDropped(result.deviceId);
}

QCoro::Task<void> TrezorBleSearchManager::stop() {
    if (!m_scanning)
        co_return;
    m_scanning = false;
    std::exception_ptr failure;
    try {
        auto stopping = m_central->stopScan();
        co_await std::move(stopping);
    } catch (...) {
        failure = std::current_exception();
    }
    if (m_stream)
        m_stream->close();
    if (m_callback) {
        m_central->removeCallback(*m_callback);
        m_callback.reset();
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace qvtrezor
