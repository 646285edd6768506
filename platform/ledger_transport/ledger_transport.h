#pragma once
// Stands in for the platform's Ledger transport (Bluetooth LE and USB): the interfaces, the connection
// and its one-operation-at-a-time exchange; the desktop backend (desktop_ledger_transport.h) finds no device.
//
// What the device clients rely on: an interface per link kind (scan, stop, connected devices, connect,
// device-state changes); on a connection, an operation writes its APDUs, the replies (each ending with
// its status word) go through a transformer to the operation's reader; disconnecting.

#include "qvcommon/bytes.h"

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

enum class LedgerConnectionType { ble, usb };

// A device found by a scan or listed as connected.
struct LedgerDevice {
    std::string id;
    std::string name;
    LedgerConnectionType connectionType = LedgerConnectionType::usb;
    bool operator==(const LedgerDevice&) const = default;
};

// The Bluetooth connection states a device reports; USB devices report none.
enum class LedgerDeviceState { connecting, connected, disconnecting, disconnected };
// "BleConnectionState.connected" and so on, as the connection log prints it.
std::string toString(LedgerDeviceState state);

// Failures of the link itself (no device, a device that went away, a closed connection); device
// status words are not transport errors, they reach the transformer.
class LedgerTransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns the replies of one operation into the bytes its reader reads.
class LedgerTransformer {
public:
    virtual ~LedgerTransformer() = default;
    virtual qvcommon::Bytes onTransform(const std::vector<qvcommon::Bytes>& replies) const = 0;
};

// One request to a device app: the APDUs it writes, in order, and how it reads the transformed reply.
template <class T> class LedgerOperation {
public:
    virtual ~LedgerOperation() = default;
    virtual std::vector<qvcommon::Bytes> write() = 0;
    virtual T read(const qvcommon::Bytes& data) = 0;
};

// Cancels a listener when cancelled or destroyed.
class LedgerSubscription {
public:
    LedgerSubscription() = default;
    explicit LedgerSubscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    LedgerSubscription(LedgerSubscription&& other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    LedgerSubscription& operator=(LedgerSubscription&& other) noexcept {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    LedgerSubscription(const LedgerSubscription&) = delete;
    LedgerSubscription& operator=(const LedgerSubscription&) = delete;
    ~LedgerSubscription() { cancel(); }
    void cancel() {
        if (auto f = std::exchange(m_cancel, {}))
            f();
    }

private:
    std::function<void()> m_cancel;
};

// An open link to one device. Operations run strictly one after another in the order they were
// sent; a reply whose status word is not 90 00 ends the operation's APDUs there, so a device that
// refused one chunk is not sent the next.
class LedgerConnection {
public:
    virtual ~LedgerConnection() = default;

    // The operation's result read from the transformed replies; without a transformer the reader
    // gets the replies joined. A link failure raises LedgerTransportError.
    template <class T>
    QCoro::Task<T> sendOperation(LedgerOperation<T>& operation,
                                 const LedgerTransformer* transformer = nullptr) {
        std::vector<qvcommon::Bytes> apdus = operation.write();
        auto exchanged = exchangeAll(std::move(apdus));
        std::vector<qvcommon::Bytes> replies = co_await std::move(exchanged);
        const qvcommon::Bytes data = transformed(replies, transformer);
        co_return operation.read(data);
    }

    // Closes the link; nothing is sent over it afterwards.
    void disconnect();
    bool isDisconnected() const { return m_disconnected; }
    const LedgerDevice& device() const { return m_device; }

protected:
    explicit LedgerConnection(LedgerDevice device = {}) : m_device(std::move(device)) {}
    // One APDU to the device and its reply, status word included; an empty reply is a device that
    // answered nothing.
    virtual QCoro::Task<qvcommon::Bytes> exchange(qvcommon::Bytes apdu) = 0;
    virtual void close() = 0;
    // The link went away on its own (unplugged, out of range).
    void markDisconnected() { m_disconnected = true; }

private:
    struct Turn;
    class TurnGuard;
    QCoro::Task<std::vector<qvcommon::Bytes>> exchangeAll(std::vector<qvcommon::Bytes> apdus);
    static qvcommon::Bytes transformed(const std::vector<qvcommon::Bytes>& replies,
                                       const LedgerTransformer* transformer);
    void releaseTurn();

    LedgerDevice m_device;
    bool m_disconnected = false;
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};

// The devices of one link kind.
class LedgerInterface {
public:
    virtual ~LedgerInterface() = default;
    virtual LedgerConnectionType connectionType() const = 0;
    // Reports each device found until stopScanning or the scan's duration is over.
    virtual LedgerSubscription scan(std::function<void(const LedgerDevice&)> onDevice) = 0;
    virtual QCoro::Task<void> stopScanning() = 0;
    virtual QCoro::Task<std::vector<LedgerDevice>> getConnectedDevices() = 0;
    // Stops a running scan first. No such device raises LedgerTransportError.
    virtual QCoro::Task<std::shared_ptr<LedgerConnection>> connect(LedgerDevice device) = 0;
    // The connection states of one device; never called for a USB device.
    virtual LedgerSubscription deviceStateChanges(std::string deviceId,
                                                  std::function<void(LedgerDeviceState)> onState) = 0;
};

struct LedgerBleOptions {
    std::chrono::seconds scanDuration{300};
};
// Asked before a Bluetooth scan or connection; false refuses it.
using LedgerPermissionCallback = std::function<bool()>;

// Where the interfaces come from: the platform's transport, or a test's fake.
class LedgerTransportBackend {
public:
    virtual ~LedgerTransportBackend() = default;
    virtual std::unique_ptr<LedgerInterface> createUsb() = 0;
    virtual std::unique_ptr<LedgerInterface> createBle(LedgerBleOptions options,
                                                       LedgerPermissionCallback permission) = 0;
};

} // namespace qv
