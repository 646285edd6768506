#pragma once
// Links to Bluetooth Trezors, one gateway per device id: the permission check, the link made unless it
// is up or coming up (its state asked for at most 5 s), services discovered within 30 s, the gateway
// started within 60 s. Link events of every device reach one single-subscriber stream; a link that
// drops fails the request its gateway still awaits. The disconnected event that answers the manager's
// own `disconnect` may come after a new link to the device is made: it is absorbed, not passed to that
// link, until the device's next connected event or 5 s, so a later drop is still reported.

#include "hardware/trezor_host/ble/trezor_ble_streams.h"
#include "hardware/trezor_host/ble/trezor_gatt_gateway.h"
#include "hardware/trezor_host/device/trezor_connection_manager.h"

#include "ble/ble_central.h"

#include <qvreactive/scheduler.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace qvtrezor {

// Receives the adapter's availability and answers whether Bluetooth may be used.
using TrezorBlePermissionCheck = std::function<QCoro::Task<bool>(qv::ble::AdapterState)>;

class TrezorBleConnectionManager final : public TrezorConnectionManager {
public:
    static constexpr std::chrono::milliseconds kLinkStateLimit{5'000};
    static constexpr std::chrono::milliseconds kDiscoveryLimit{30'000};
    static constexpr std::chrono::milliseconds kGatewayStartLimit{60'000};
    static constexpr std::chrono::milliseconds kOperationTimeout{60'000};
    static constexpr std::chrono::milliseconds kOwnDropLimit{5'000};

    // `scheduler` times the limits; null: the thread's default scheduler.
    TrezorBleConnectionManager(std::shared_ptr<qv::ble::BleCentral> central, TrezorBlePermissionCheck permission,
                               qv::reactive::Scheduler* scheduler = nullptr);
    ~TrezorBleConnectionManager() override;
    TrezorBleConnectionManager(const TrezorBleConnectionManager&) = delete;
    TrezorBleConnectionManager& operator=(const TrezorBleConnectionManager&) = delete;

    ConnectionType connectionType() const override { return ConnectionType::ble; }
    std::vector<TrezorDevice> devices() const override;
    // Refused permission returns without a link (a later send fails as not connected). A link that
    // cannot be made fails with `EstablishConnectionException`; a later Trezor error disconnects first.
    QCoro::Task<void> connect(TrezorDevice device) override;
    // `DeviceNotConnectedException` ("ble_manager: sendOperation") without a gateway for the device.
    QCoro::Task<void> sendRawOperation(TrezorDevice device, TrezorRawOperation& operation,
                                       const TrezorTransformer& transformer) override;
    QCoro::Task<void> disconnect(std::string deviceId) override;

    // Connected and disconnected events of every device, for one subscriber.
    TrezorSingleSubscriberStream<qv::ble::LinkState>& deviceStateChanges() { return m_allStates; }
    // The gateway held for the device, if any.
    std::shared_ptr<TrezorGattGateway> gateway(const std::string& deviceId) const;

private:
    using Listener = std::function<void(const std::string& deviceId, qv::ble::LinkState state)>;

    void onConnectionChange(const std::string& deviceId, bool connected);
    // The device's next disconnected event answers our own disconnect (until `kOwnDropLimit`).
    void awaitOwnDrop(const std::string& deviceId);
    TrezorBroadcastStream<qv::ble::LinkState>& deviceStream(const std::string& deviceId);
    QCoro::Task<void> linkUp(const TrezorDevice& device);
    QCoro::Task<void> discoverAndStart(const TrezorDevice& device);

    std::shared_ptr<qv::ble::BleCentral> m_central;
    TrezorBlePermissionCheck m_permission;
    qv::reactive::Scheduler& m_scheduler;
    std::map<std::string, std::pair<TrezorDevice, std::shared_ptr<TrezorGattGateway>>> m_links;
    std::map<std::string, std::unique_ptr<TrezorBroadcastStream<qv::ble::LinkState>>> m_deviceStreams;
    std::vector<Listener> m_listeners;
    TrezorSingleSubscriberStream<qv::ble::LinkState> m_allStates;
    qv::ble::BleCentral::CallbackId m_connectionCallback = 0;
    // Device id → the disconnect that awaits its event; shared so a time limit outliving us does nothing.
    std::shared_ptr<std::map<std::string, std::uint64_t>> m_ownDrops =
        std::make_shared<std::map<std::string, std::uint64_t>>();
    std::uint64_t m_ownDropCount = 0;
};

} // namespace qvtrezor
