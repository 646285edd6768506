#pragma once
// Our own layer over a Bluetooth LE library, holding only what the Trezor transport takes from one:
// adapter state, a scan filtered by service, connect and disconnect, link state, service discovery,
// MTU request, write with response, notifications, and the scan-result and connection-change
// callbacks. Backends: the desktop one (no Bluetooth) and the scripted one of the tests.

#include "qvcommon/bytes.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::ble {

// The adapter's availability, as the library reports it; only `poweredOn` can scan and connect.
enum class AdapterState { unknown, unsupported, unauthorized, poweredOff, poweredOn };
enum class LinkState { disconnected, connecting, connected, disconnecting };

struct ScanResult {
    std::string deviceId;
    std::optional<std::string> name;
    // As advertised, in whatever case the peripheral writes them.
    std::vector<std::string> serviceUuids;
};

struct GattCharacteristic {
    std::string uuid;
    bool canWrite = false;  // write with response
    bool canNotify = false;
};

struct GattService {
    std::string uuid;
    std::vector<GattCharacteristic> characteristics;
};

// What the library or the link failed with.
class BleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Callbacks arrive on the thread's event loop, never from inside the call that caused them.
class BleCentral {
public:
    using CallbackId = std::uint64_t;
    using ScanResultCallback = std::function<void(const ScanResult&)>;
    using NotificationCallback = std::function<void(const std::string& deviceId,
                                                    const std::string& characteristicUuid,
                                                    const qvcommon::Bytes& value)>;
    using ConnectionChangeCallback = std::function<void(const std::string& deviceId, bool connected)>;

    virtual ~BleCentral() = default;

    virtual QCoro::Task<AdapterState> adapterState() = 0;
    // Reports through the scan-result callbacks until `stopScan`; `serviceUuids` is the filter.
    virtual QCoro::Task<void> startScan(std::vector<std::string> serviceUuids) = 0;
    virtual QCoro::Task<void> stopScan() = 0;

    virtual QCoro::Task<LinkState> linkState(std::string deviceId) = 0;
    // The library's own limit on each connection-level operation.
    virtual void setOperationTimeout(std::chrono::milliseconds timeout) = 0;
    virtual QCoro::Task<void> connect(std::string deviceId) = 0;
    virtual QCoro::Task<void> disconnect(std::string deviceId) = 0;

    virtual QCoro::Task<std::vector<GattService>> discoverServices(std::string deviceId) = 0;
    // The MTU granted, which may be less than asked.
    virtual QCoro::Task<int> requestMtu(std::string deviceId, int mtu) = 0;
    virtual QCoro::Task<void> writeWithResponse(std::string deviceId, std::string serviceUuid,
                                                std::string characteristicUuid, qvcommon::Bytes value) = 0;
    // Values then arrive through the notification callbacks.
    virtual QCoro::Task<void> setNotify(std::string deviceId, std::string serviceUuid,
                                        std::string characteristicUuid, bool enabled) = 0;

    CallbackId addScanResultCallback(ScanResultCallback callback);
    CallbackId addNotificationCallback(NotificationCallback callback);
    CallbackId addConnectionChangeCallback(ConnectionChangeCallback callback);
    void removeCallback(CallbackId id);

protected:
    // For backends: calls every callback of the kind installed at that moment.
    void emitScanResult(const ScanResult& result);
    void emitNotification(const std::string& deviceId, const std::string& characteristicUuid,
                          const qvcommon::Bytes& value);
    void emitConnectionChange(const std::string& deviceId, bool connected);

private:
    CallbackId m_nextId = 1;
    std::map<CallbackId, ScanResultCallback> m_scanCallbacks;
    std::map<CallbackId, NotificationCallback> m_notificationCallbacks;
    std::map<CallbackId, ConnectionChangeCallback> m_connectionCallbacks;
};

// The process's central: the desktop backend unless another has been installed.
std::shared_ptr<BleCentral> central();
// Returns the previous one.
std::shared_ptr<BleCentral> installCentral(std::shared_ptr<BleCentral> central);

} // namespace qv::ble
