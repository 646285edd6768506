#pragma once
// One linked Bluetooth Trezor: finds its GATT service and characteristics, asks for the MTU, writes
// each request as 244-byte chunks and puts the notified packets back together into the answer of the
// request awaited. Acknowledgements and repeated packets from the device are dropped, and a packet that
// cannot be read leaves the request waiting for a fresh answer. An answer has no time limit; a request
// still awaited when the link drops or the gateway is disconnected fails with `ConnectionLostException`.

#include "hardware/trezor_host/connection/trezor_request_queue.h"
#include "hardware/trezor_host/device/trezor_connection_manager.h"
#include "hardware/trezor_host/device/trezor_device.h"
#include "hardware/trezor_host/wire/trezor_package.h"

#include "ble/ble_central.h"

#include <QCoroTask>

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace qvtrezor {

class TrezorGattGateway {
public:
    static constexpr int kRequestedMtu = 244;
    static constexpr int kFallbackMtu = 23;

    TrezorGattGateway(std::shared_ptr<qv::ble::BleCentral> central, TrezorDevice device);
    // Fails what is still awaited, as a lost link does.
    ~TrezorGattGateway();
    TrezorGattGateway(const TrezorGattGateway&) = delete;
    TrezorGattGateway& operator=(const TrezorGattGateway&) = delete;

    // Service check, MTU request, notifications on, handler installed; any failure disconnects.
    QCoro::Task<void> start();
    // Writes the operation's frame; completes at once for an acknowledgement, else with the answer
    // checked by `transformer` and read by the operation. Both must outlive the task.
    QCoro::Task<void> sendOperation(TrezorRawOperation& operation, const TrezorTransformer& transformer);
    // For good: fails the awaited request with `ConnectionLostException` and drops the link.
    QCoro::Task<void> disconnect();
    // True when the device's service has a writable write and a notifying notify characteristic.
    QCoro::Task<bool> isRequiredServiceSupported();

    // The link went down: the awaited request fails with `ConnectionLostException`.
    void linkLost();

    const TrezorDevice& device() const { return m_device; }
    int mtu() const { return m_mtu; }
    bool isDisconnected() const { return m_disconnected; }
    std::size_t pendingCount() const { return m_pending.size(); }

private:
    struct PendingRequest {
        TrezorRawOperation* operation;
        const TrezorTransformer* transformer;
        std::shared_ptr<detail::OneShot> done;
        std::optional<TrezorPackage> partial;
    };

    QCoro::Task<void> requireService();
    void onNotification(const std::string& deviceId, const qvcommon::Bytes& value);
    void failPending(std::exception_ptr error);
    void removeHandler();

    std::shared_ptr<qv::ble::BleCentral> m_central;
    TrezorDevice m_device;
    std::string m_serviceUuid;
    std::optional<qv::ble::GattCharacteristic> m_write;
    std::optional<qv::ble::GattCharacteristic> m_notify;
    int m_mtu = kRequestedMtu;
    bool m_disconnected = false;
    std::deque<PendingRequest> m_pending;
    // The packets taken into the answer being collected, as lower-case hexadecimal text.
    std::set<std::string> m_taken;
    std::optional<qv::ble::BleCentral::CallbackId> m_handler;
};

} // namespace qvtrezor
