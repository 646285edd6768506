#include "fake_ble_central.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cctype>
#include <coroutine>

namespace qvfakeble {

std::string lowerUuid(std::string uuid) {
    std::transform(uuid.begin(), uuid.end(), uuid.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return uuid;
}

struct FakeBleCentral::Held {
    std::coroutine_handle<> waiter;
    bool resumed = false;
    bool cancelled = false;

    void resume(bool cancel) {
        if (resumed || !waiter)
            return;
        resumed = true;
        cancelled = cancel;
        waiter.resume();
    }
};

class FakeBleCentral::HeldAwaiter {
public:
    HeldAwaiter(std::shared_ptr<Held> held, std::function<void()> arm) : m_held(std::move(held)), m_arm(std::move(arm)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
        m_held->waiter = waiter;
        if (m_arm)
            m_arm();
    }
    void await_resume() const {
        if (m_held->cancelled)
            throw BleError("the central has gone");
    }

private:
    std::shared_ptr<Held> m_held;
    std::function<void()> m_arm;
};

FakeBleCentral::FakeBleCentral(qv::reactive::Scheduler& scheduler) : m_scheduler(scheduler) {}

FakeBleCentral::~FakeBleCentral() {
    auto held = std::move(m_held);
    for (const auto& wait : held)
        wait->resume(true);
}

FakeBleCentral::HeldAwaiter FakeBleCentral::hold(std::optional<std::chrono::milliseconds> delay) {
    auto held = std::make_shared<Held>();
    m_held.push_back(held);
    std::function<void()> arm;
    if (delay)
        arm = [this, held, delay] {
            std::weak_ptr<Held> weak = held;
            m_scheduler.schedule(*delay, [weak] {
                if (auto wait = weak.lock())
                    wait->resume(false);
            });
        };
    return HeldAwaiter(held, std::move(arm));
}

void FakeBleCentral::post(std::function<void()> task) {
    QMetaObject::invokeMethod(&m_context, std::move(task), Qt::QueuedConnection);
}

void FakeBleCentral::deliverPosted() { QCoreApplication::sendPostedEvents(); }

FakePeripheral& FakeBleCentral::add(PeripheralScript script) {
    const std::string id = script.id;
    FakePeripheral peripheral;
    peripheral.linkState = script.linkState;
    peripheral.script = std::move(script);
    m_peripherals.insert_or_assign(id, std::move(peripheral));
    return m_peripherals.at(id);
}

FakePeripheral& FakeBleCentral::peripheral(const std::string& id) {
    const auto it = m_peripherals.find(id);
    if (it == m_peripherals.end())
        throw BleError("unknown peripheral " + id);
    return it->second;
}

FakePeripheral& FakeBleCentral::connected(const std::string& id) {
    FakePeripheral& found = peripheral(id);
    // A link scripted as coming up on its own is up by the time it is used.
    if (found.linkState == LinkState::connecting && found.connectCalls == 0)
        found.linkState = LinkState::connected;
    if (found.linkState != LinkState::connected)
        throw BleError("peripheral " + id + " is not connected");
    return found;
}

void FakeBleCentral::advertise(const std::string& id) {
    const FakePeripheral& found = peripheral(id);
    qv::ble::ScanResult result{id, found.script.name, found.script.advertisedUuids};
    post([this, result] {
        if (scanning)
            emitScanResult(result);
    });
}

void FakeBleCentral::notify(const std::string& id, Bytes value) {
    const std::string uuid = peripheral(id).script.notifyUuid;
    post([this, id, uuid, value = std::move(value)] { emitNotification(id, uuid, value); });
}

void FakeBleCentral::dropLink(const std::string& id) {
    FakePeripheral& found = peripheral(id);
    found.linkState = LinkState::disconnected;
    found.notifying = false;
    post([this, id] { emitConnectionChange(id, false); });
}

QCoro::Task<AdapterState> FakeBleCentral::adapterState() { co_return adapter; }

QCoro::Task<void> FakeBleCentral::startScan(std::vector<std::string> serviceUuids) {
    scanFilters.push_back(std::move(serviceUuids));
    if (scanError)
        throw BleError(*scanError);
    scanning = true;
    co_return;
}

QCoro::Task<void> FakeBleCentral::stopScan() {
    ++stopScanCalls;
    scanning = false;
    co_return;
}

QCoro::Task<LinkState> FakeBleCentral::linkState(std::string deviceId) {
    FakePeripheral& found = peripheral(deviceId);
    if (found.script.linkStateSilent)
        co_await hold(std::nullopt);
    co_return found.linkState;
}

QCoro::Task<void> FakeBleCentral::connect(std::string deviceId) {
    FakePeripheral& found = peripheral(deviceId);
    ++found.connectCalls;
    found.linkState = LinkState::connecting;
    if (found.script.connectDelay.count() > 0)
        co_await hold(found.script.connectDelay);
    if (found.script.connectError) {
        found.linkState = LinkState::disconnected;
        throw BleError(*found.script.connectError);
    }
    found.linkState = LinkState::connected;
    post([this, deviceId] { emitConnectionChange(deviceId, true); });
}

QCoro::Task<void> FakeBleCentral::disconnect(std::string deviceId) {
    FakePeripheral& found = peripheral(deviceId);
    ++found.disconnectCalls;
    if (found.linkState != LinkState::disconnected)
        dropLink(deviceId);
    co_return;
}

QCoro::Task<std::vector<GattService>> FakeBleCentral::discoverServices(std::string deviceId) {
    FakePeripheral& found = connected(deviceId);
    ++found.discoveries;
    if (found.script.discoveryDelay.count() > 0)
        co_await hold(found.script.discoveryDelay);
    if (found.script.discoveryError)
        throw BleError(*found.script.discoveryError);
    // A copy: the script keeps its services for the next discovery.
    std::vector<GattService> services = found.script.services;
    co_return services;
}

QCoro::Task<int> FakeBleCentral::requestMtu(std::string deviceId, int mtu) {
    FakePeripheral& found = connected(deviceId);
    found.mtuRequests.push_back(mtu);
    if (found.script.mtuDelay.count() > 0)
        co_await hold(found.script.mtuDelay);
    if (!found.script.mtuAnswer)
        throw BleError("MTU request refused");
    co_return std::min(mtu, *found.script.mtuAnswer);
}

namespace {
const GattCharacteristic* findCharacteristic(const std::vector<GattService>& services, const std::string& service,
                                             const std::string& characteristic) {
    for (const auto& candidate : services) {
        if (lowerUuid(candidate.uuid) != lowerUuid(service))
            continue;
        for (const auto& c : candidate.characteristics)
            if (lowerUuid(c.uuid) == lowerUuid(characteristic))
                return &c;
    }
    return nullptr;
}
} // namespace

QCoro::Task<void> FakeBleCentral::writeWithResponse(std::string deviceId, std::string serviceUuid,
                                                    std::string characteristicUuid, Bytes value) {
    FakePeripheral& found = connected(deviceId);
    const GattCharacteristic* target = findCharacteristic(found.script.services, serviceUuid, characteristicUuid);
    if (target == nullptr || !target->canWrite)
        throw BleError("no writable characteristic " + characteristicUuid);
    found.written.push_back(value);
    if (found.script.device) {
        std::vector<Bytes> answers = found.script.device(value);
        const bool dropAfter = found.script.deviceDroppedLink && found.script.deviceDroppedLink();
        sendNotifications(found, std::move(answers), dropAfter);
    }
    co_return;
}

void FakeBleCentral::sendNotifications(FakePeripheral& found, std::vector<Bytes> values, bool dropAfter) {
    const std::string id = found.script.id;
    for (auto& value : values) {
        if (!found.notifying || found.linkState != LinkState::connected)
            return;
        if (found.script.dropAtByte && found.notifiedBytes + value.size() > *found.script.dropAtByte) {
            dropLink(id);
            return;
        }
        found.notifiedBytes += value.size();
        notify(id, std::move(value));
    }
    if (dropAfter || (found.script.dropAtByte && found.notifiedBytes == *found.script.dropAtByte))
        dropLink(id);
}

QCoro::Task<void> FakeBleCentral::setNotify(std::string deviceId, std::string serviceUuid,
                                            std::string characteristicUuid, bool enabled) {
    FakePeripheral& found = connected(deviceId);
    const GattCharacteristic* target = findCharacteristic(found.script.services, serviceUuid, characteristicUuid);
    if (target == nullptr || !target->canNotify)
        throw BleError("no notifying characteristic " + characteristicUuid);
    found.notifying = enabled;
    co_return;
}

} // namespace qvfakeble
