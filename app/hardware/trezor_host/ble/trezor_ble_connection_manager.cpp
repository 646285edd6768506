#include "hardware/trezor_host/ble/trezor_ble_connection_manager.h"

#include "hardware/trezor_host/ble/ble_time_limit.h"
#include "hardware/trezor_host/messages/trezor_exception.h"

#include <exception>

namespace qvtrezor {

using qv::ble::LinkState;

namespace {

QCoro::Task<void> startHolding(std::shared_ptr<TrezorGattGateway> gateway) {
    // The gateway lives while its start runs, even past the time limit.
    auto start = gateway->start();
    co_await std::move(start);
}

QCoro::Task<void> discover(std::shared_ptr<qv::ble::BleCentral> central, std::string deviceId) {
    auto discovery = central->discoverServices(deviceId);
    co_await std::move(discovery);
}

} // namespace

TrezorBleConnectionManager::TrezorBleConnectionManager(std::shared_ptr<qv::ble::BleCentral> central,
                                                       TrezorBlePermissionCheck permission,
                                                       qv::reactive::Scheduler* scheduler)
    : m_central(std::move(central)), m_permission(std::move(permission)),
      m_scheduler(detail::resolveScheduler(scheduler)) {
    // Its own listener feeds the device's state stream.
    m_listeners.push_back([this](const std::string& deviceId, LinkState state) {
        const auto it = m_deviceStreams.find(deviceId);
        if (it != m_deviceStreams.end())
            it->second->add(state);
        if (state == LinkState::disconnected)
            if (auto held = gateway(deviceId))
                held->linkLost();
    });
    m_connectionCallback = m_central->addConnectionChangeCallback(
        [this](const std::string& deviceId, bool connected) { onConnectionChange(deviceId, connected); });
}

TrezorBleConnectionManager::~TrezorBleConnectionManager() { m_central->removeCallback(m_connectionCallback); }

void TrezorBleConnectionManager::onConnectionChange(const std::string& deviceId, bool connected) {
    const LinkState state = connected ? LinkState::connected : LinkState::disconnected;
    m_allStates.add(state);
    // The closed link's own event must not fail or feed a link made since.
    const bool ownDrop = m_ownDrops->erase(deviceId) > 0 && !connected;
    if (ownDrop)
        return;
    const auto listeners = m_listeners;
    for (const auto& listener : listeners)
        listener(deviceId, state);
}

void TrezorBleConnectionManager::awaitOwnDrop(const std::string& deviceId) {
    const std::uint64_t mark = ++m_ownDropCount;
    (*m_ownDrops)[deviceId] = mark;
    // A platform that sends no event for an already-closed link must not hide a later drop for long.
    std::weak_ptr<std::map<std::string, std::uint64_t>> weak = m_ownDrops;
    m_scheduler.schedule(kOwnDropLimit, [weak, deviceId, mark] {
        if (auto drops = weak.lock())
            if (const auto it = drops->find(deviceId); it != drops->end() && it->second == mark)
                drops->erase(it);
    });
}

TrezorBroadcastStream<LinkState>& TrezorBleConnectionManager::deviceStream(const std::string& deviceId) {
    auto& stream = m_deviceStreams[deviceId];
    if (!stream)
        stream = std::make_unique<TrezorBroadcastStream<LinkState>>();
    return *stream;
}

std::vector<TrezorDevice> TrezorBleConnectionManager::devices() const {
    std::vector<TrezorDevice> held;
    for (const auto& [id, link] : m_links)
        held.push_back(link.first);
    return held;
}

std::shared_ptr<TrezorGattGateway> TrezorBleConnectionManager::gateway(const std::string& deviceId) const {
    const auto it = m_links.find(deviceId);
    return it == m_links.end() ? nullptr : it->second.second;
}

QCoro::Task<void> TrezorBleConnectionManager::linkUp(const TrezorDevice& device) {
    LinkState state = LinkState::disconnected;
    try {
        auto query = withTimeLimit(m_scheduler, kLinkStateLimit, "linkState", m_central->linkState(device.deviceId));
        state = co_await std::move(query);
    } catch (const BleTimeoutError&) {
        // An unanswered state query reads as disconnected.
        state = LinkState::disconnected;
    }
    if (state == LinkState::disconnected || state == LinkState::disconnecting) {
        auto linking = m_central->connect(device.deviceId);
        co_await std::move(linking);
    }
}

QCoro::Task<void> TrezorBleConnectionManager::discoverAndStart(const TrezorDevice& device) {
    auto discovery = withTimeLimit(m_scheduler, kDiscoveryLimit, "discoverServices", discover(m_central, device.deviceId));
    co_await std::move(discovery);
    deviceStream(device.deviceId).listen([](const LinkState&) {});
    auto gateway = std::make_shared<TrezorGattGateway>(m_central, device);
    auto start = withTimeLimit(m_scheduler, kGatewayStartLimit, "gateway.start", startHolding(gateway));
    co_await std::move(start);
    m_links.insert_or_assign(device.deviceId, std::make_pair(device, gateway));
}

QCoro::Task<void> TrezorBleConnectionManager::connect(TrezorDevice device) {
    auto stateQuery = m_central->adapterState();
    const qv::ble::AdapterState adapter = co_await std::move(stateQuery);
    auto asking = m_permission(adapter);
    const bool allowed = co_await std::move(asking);
    if (!allowed)
        co_return;
    m_central->setOperationTimeout(kOperationTimeout);

    std::optional<std::string> linkFailure;
    try {
        auto up = linkUp(device);
        co_await std::move(up);
    } catch (const std::exception& error) {
        linkFailure = error.what();
    }
    if (linkFailure) {
        try {
            auto closing = m_central->disconnect(device.deviceId);
            co_await std::move(closing);
        } catch (const std::exception&) {
            // The link failure is the one to report.
        }
        throw EstablishConnectionException(ConnectionType::ble, *linkFailure);
    }

    std::exception_ptr trezorFailure;
    try {
        auto rest = discoverAndStart(device);
        co_await std::move(rest);
    } catch (const TrezorException&) {
        trezorFailure = std::current_exception();
    }
    if (trezorFailure) {
        auto closing = disconnect(device.deviceId);
        co_await std::move(closing);
        std::rethrow_exception(trezorFailure);
    }
}

QCoro::Task<void> TrezorBleConnectionManager::sendRawOperation(TrezorDevice device, TrezorRawOperation& operation,
                                                               const TrezorTransformer& transformer) {
    const std::shared_ptr<TrezorGattGateway> held = gateway(device.deviceId);
    if (!held)
        throw DeviceNotConnectedException(ConnectionType::ble, "ble_manager: sendOperation");
    auto sending = held->sendOperation(operation, transformer);
    co_await std::move(sending);
}

QCoro::Task<void> TrezorBleConnectionManager::disconnect(std::string deviceId) {
    std::shared_ptr<TrezorGattGateway> held;
    if (const auto it = m_links.find(deviceId); it != m_links.end()) {
        held = it->second.second;
        m_links.erase(it);
    }
    awaitOwnDrop(deviceId);
    if (held) {
        auto closing = held->disconnect();
        co_await std::move(closing);
    } else {
        auto closing = m_central->disconnect(deviceId);
        co_await std::move(closing);
    }
    if (const auto it = m_deviceStreams.find(deviceId); it != m_deviceStreams.end()) {
        it->second->close();
        m_deviceStreams.erase(it);
    }
}

} // namespace qvtrezor
