#pragma once
// A Bluetooth LE central for tests: scripted peripherals with their GATT services (UUIDs in any case),
// link states and events, connect and discovery delays on a fake clock, MTU answers, and a device
// behind the write characteristic whose answers come back as notifications, the link dropping at any
// byte of them. Callbacks are posted to the event loop, as a platform library delivers them.

#include "ble/ble_central.h"

#include <qvreactive/scheduler.h>

#include <QObject>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvfakeble {

using qv::ble::AdapterState;
using qv::ble::BleError;
using qv::ble::GattCharacteristic;
using qv::ble::GattService;
using qv::ble::LinkState;
using qvcommon::Bytes;

struct PeripheralScript {
    std::string id;
    std::optional<std::string> name;
    std::vector<std::string> advertisedUuids;
    std::vector<GattService> services;
    LinkState linkState = LinkState::disconnected;
    // Waited on the scheduler before the link is up (or the error raised).
    std::chrono::milliseconds connectDelay{0};
    std::optional<std::string> connectError;
    // A link-state query that never answers.
    bool linkStateSilent = false;
    std::chrono::milliseconds discoveryDelay{0};
    std::optional<std::string> discoveryError;
    // Granted MTU after `mtuDelay`; none: the request fails.
    std::optional<int> mtuAnswer = 247;
    std::chrono::milliseconds mtuDelay{0};
    // The device behind the write characteristic: each written value's answers, sent as notifications
    // on `notifyUuid` once notifications are on.
    std::function<std::vector<Bytes>(const Bytes& written)> device;
    // Asked after each answer: true drops the link once what was answered has gone out.
    std::function<bool()> deviceDroppedLink;
    std::string notifyUuid;
    // The link drops once this many bytes have been notified; a notification crossing it is lost.
    std::optional<std::size_t> dropAtByte;
};

// What a peripheral went through.
struct FakePeripheral {
    PeripheralScript script;
    LinkState linkState = LinkState::disconnected;
    int connectCalls = 0;
    int disconnectCalls = 0;
    int discoveries = 0;
    std::vector<int> mtuRequests;
    std::vector<Bytes> written;
    bool notifying = false;
    std::size_t notifiedBytes = 0;
};

class FakeBleCentral final : public qv::ble::BleCentral {
public:
    explicit FakeBleCentral(qv::reactive::Scheduler& scheduler);
    // Waits still held (a silent query, a delay the clock has not reached) end with BleError.
    ~FakeBleCentral() override;
    FakeBleCentral(const FakeBleCentral&) = delete;
    FakeBleCentral& operator=(const FakeBleCentral&) = delete;

    AdapterState adapter = AdapterState::poweredOn;
    std::optional<std::string> scanError;
    bool scanning = false;
    std::vector<std::vector<std::string>> scanFilters;
    int stopScanCalls = 0;
    std::optional<std::chrono::milliseconds> operationTimeout;

    FakePeripheral& add(PeripheralScript script);
    FakePeripheral& peripheral(const std::string& id);
    // The peripheral's advertisement reaches the scan-result callbacks if a scan is running then.
    void advertise(const std::string& id);
    // A notification of `value` on the peripheral's notify characteristic.
    void notify(const std::string& id, Bytes value);
    // The link is lost: the state reads disconnected and the event is posted.
    void dropLink(const std::string& id);
    // Runs what has been posted to the event loop so far.
    static void deliverPosted();

    QCoro::Task<AdapterState> adapterState() override;
    QCoro::Task<void> startScan(std::vector<std::string> serviceUuids) override;
    QCoro::Task<void> stopScan() override;
    QCoro::Task<LinkState> linkState(std::string deviceId) override;
    void setOperationTimeout(std::chrono::milliseconds timeout) override { operationTimeout = timeout; }
    QCoro::Task<void> connect(std::string deviceId) override;
    QCoro::Task<void> disconnect(std::string deviceId) override;
    QCoro::Task<std::vector<GattService>> discoverServices(std::string deviceId) override;
    QCoro::Task<int> requestMtu(std::string deviceId, int mtu) override;
    QCoro::Task<void> writeWithResponse(std::string deviceId, std::string serviceUuid,
                                        std::string characteristicUuid, Bytes value) override;
    QCoro::Task<void> setNotify(std::string deviceId, std::string serviceUuid, std::string characteristicUuid,
                                bool enabled) override;

private:
    void post(std::function<void()> task);
    struct Held;
    class HeldAwaiter;
    // Resumes after `delay` on the scheduler; none: only the central's end resumes it.
    HeldAwaiter hold(std::optional<std::chrono::milliseconds> delay);
    void sendNotifications(FakePeripheral& peripheral, std::vector<Bytes> values, bool dropAfter);
    FakePeripheral& connected(const std::string& id);

    qv::reactive::Scheduler& m_scheduler;
    std::map<std::string, FakePeripheral> m_peripherals;
    std::vector<std::shared_ptr<Held>> m_held;
    // Posted callbacks die with the central.
    QObject m_context;
};

// Lower-case form, for comparing UUIDs as the platform does.
std::string lowerUuid(std::string uuid);

} // namespace qvfakeble
