#include "ble/ble_central.h"

#include "ble/desktop_ble_central.h"

namespace qv::ble {

BleCentral::CallbackId BleCentral::addScanResultCallback(ScanResultCallback callback) {
    m_scanCallbacks.emplace(m_nextId, std::move(callback));
    return m_nextId++;
}

BleCentral::CallbackId BleCentral::addNotificationCallback(NotificationCallback callback) {
    m_notificationCallbacks.emplace(m_nextId, std::move(callback));
    return m_nextId++;
}

BleCentral::CallbackId BleCentral::addConnectionChangeCallback(ConnectionChangeCallback callback) {
    m_connectionCallbacks.emplace(m_nextId, std::move(callback));
    return m_nextId++;
}

void BleCentral::removeCallback(CallbackId id) {
    m_scanCallbacks.erase(id);
    m_notificationCallbacks.erase(id);
    m_connectionCallbacks.erase(id);
}

namespace {
// A callback may remove itself or others: walk a copy of the ids and skip those gone.
template <class Map, class... Args> void emitAll(const Map& callbacks, const Args&... args) {
    std::vector<BleCentral::CallbackId> ids;
    for (const auto& [id, callback] : callbacks)
        ids.push_back(id);
    for (const auto id : ids) {
        const auto it = callbacks.find(id);
        if (it != callbacks.end()) {
            const auto callback = it->second;
            callback(args...);
        }
    }
}
} // namespace

void BleCentral::emitScanResult(const ScanResult& result) { emitAll(m_scanCallbacks, result); }

void BleCentral::emitNotification(const std::string& deviceId, const std::string& characteristicUuid,
                                  const qvcommon::Bytes& value) {
    emitAll(m_notificationCallbacks, deviceId, characteristicUuid, value);
}

void BleCentral::emitConnectionChange(const std::string& deviceId, bool connected) {
    emitAll(m_connectionCallbacks, deviceId, connected);
}

namespace {
std::shared_ptr<BleCentral>& installed() {
    static std::shared_ptr<BleCentral> central;
    return central;
}
} // namespace

std::shared_ptr<BleCentral> central() {
    auto& current = installed();
    if (!current)
        current = std::make_shared<DesktopBleCentral>();
    return current;
}

std::shared_ptr<BleCentral> installCentral(std::shared_ptr<BleCentral> central) {
    auto previous = std::move(installed());
    installed() = std::move(central);
    return previous;
}

} // namespace qv::ble
