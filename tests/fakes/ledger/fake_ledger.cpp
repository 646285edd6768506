#include "fake_ledger.h"

#include <QCoroTimer>

#include <chrono>

namespace qv::test {

using qvcommon::Bytes;
using qvcommon::ByteView;

Bytes ledgerStatus(std::uint16_t sw) {
    return {static_cast<std::uint8_t>(sw >> 8), static_cast<std::uint8_t>(sw & 0xFF)};
}

void FakeLedgerDevice::installApp(const std::string& name, std::shared_ptr<FakeLedgerApp> app) {
    m_apps[name] = std::move(app);
}

void FakeLedgerDevice::openApp(const std::string& name) {
    const auto it = m_apps.find(name);
    if (it == m_apps.end())
        throw std::invalid_argument("no app " + name + " installed on the fake Ledger");
    m_open = it->second;
}

void FakeLedgerDevice::script(FakeLedgerFault fault, std::function<bool()> when) {
    m_script.push_back({fault, std::move(when)});
}

void FakeLedgerDevice::notifyState(LedgerDeviceState state) {
    auto listeners = m_listeners; // a listener may cancel itself
    for (auto& [id, listener] : listeners)
        listener(state);
}

void FakeLedgerDevice::setConnected(bool connected) {
    if (m_connected == connected)
        return;
    m_connected = connected;
    if (m_record.connectionType == LedgerConnectionType::ble)
        notifyState(connected ? LedgerDeviceState::connected : LedgerDeviceState::disconnected);
}

void FakeLedgerDevice::unplug() {
    if (!m_plugged)
        return;
    m_plugged = false;
    auto closers = std::move(m_onUnplug);
    for (auto& close : closers)
        close();
    setConnected(false);
}

LedgerSubscription FakeLedgerDevice::onState(std::function<void(LedgerDeviceState)> listener) {
    const int id = m_nextListener++;
    m_listeners[id] = std::move(listener);
    return LedgerSubscription([this, id] { m_listeners.erase(id); });
}

FakeLedgerDevice::Outcome FakeLedgerDevice::handle(const Bytes& apdu, Bytes& reply) {
    reply.clear();
    for (auto it = m_script.begin(); it != m_script.end(); ++it) {
        if (it->when && !it->when())
            continue;
        const FakeLedgerFault fault = it->fault;
        m_script.erase(it);
        switch (fault.kind) {
        case FakeLedgerFault::Kind::status:
            reply = ledgerStatus(fault.statusWord);
            break;
        case FakeLedgerFault::Kind::silence:
            break;
        case FakeLedgerFault::Kind::unplug:
            m_exchanges.push_back({apdu, {}});
            unplug();
            return Outcome::unplugged;
        }
        m_exchanges.push_back({apdu, reply});
        return Outcome::reply;
    }
    reply = m_open ? m_open->answer(apdu) : ledgerStatus(0x6E01);
    m_exchanges.push_back({apdu, reply});
    return Outcome::reply;
}

// --- connection ----------------------------------------------------------------------------------

class FakeLedgerConnection final : public LedgerConnection {
public:
    explicit FakeLedgerConnection(std::shared_ptr<FakeLedgerDevice> device)
        : LedgerConnection(device->record()), m_device(std::move(device)),
          m_alive(std::make_shared<bool>(true)) {
        std::weak_ptr<bool> alive = m_alive;
        m_device->m_onUnplug.push_back([this, alive] {
            if (!alive.expired())
                markDisconnected();
        });
        m_device->setConnected(true);
    }

protected:
    QCoro::Task<Bytes> exchange(Bytes apdu) override {
        // Replies come later, from the event loop, as a device's do.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!m_device->plugged())
            throw LedgerTransportError("The Ledger is no longer connected");
        Bytes reply;
        if (m_device->handle(apdu, reply) == FakeLedgerDevice::Outcome::unplugged)
            throw LedgerTransportError("The Ledger is no longer connected");
        co_return reply;
    }

    void close() override { m_device->setConnected(false); }

private:
    std::shared_ptr<FakeLedgerDevice> m_device;
    std::shared_ptr<bool> m_alive;
};

// --- interfaces ----------------------------------------------------------------------------------

namespace {

class FakeInterface final : public LedgerInterface {
public:
    FakeInterface(FakeLedgerBackend& backend, LedgerConnectionType type) : m_backend(backend), m_type(type) {}

    LedgerConnectionType connectionType() const override { return m_type; }

    LedgerSubscription scan(std::function<void(const LedgerDevice&)> onDevice) override {
        m_scanning = true;
        for (const auto& device : m_backend.devices())
            if (device->plugged() && device->record().connectionType == m_type)
                onDevice(device->record());
        return LedgerSubscription([this] { m_scanning = false; });
    }

    QCoro::Task<void> stopScanning() override {
        m_scanning = false;
        co_return;
    }

    QCoro::Task<std::vector<LedgerDevice>> getConnectedDevices() override {
        std::vector<LedgerDevice> out;
        for (const auto& device : m_backend.devices())
            if (device->connected() && device->record().connectionType == m_type)
                out.push_back(device->record());
        co_return out;
    }

    QCoro::Task<std::shared_ptr<LedgerConnection>> connect(LedgerDevice record) override {
        m_scanning = false;
        auto device = m_backend.find(record.id);
        if (!device || !device->plugged() || device->record().connectionType != m_type)
            throw LedgerTransportError("No Ledger device " + record.id + " is there");
        co_return std::make_shared<FakeLedgerConnection>(device);
    }

    LedgerSubscription deviceStateChanges(std::string deviceId,
                                          std::function<void(LedgerDeviceState)> onState) override {
        auto device = m_backend.find(deviceId);
        if (!device || m_type != LedgerConnectionType::ble)
            return {};
        return device->onState(std::move(onState));
    }

private:
    FakeLedgerBackend& m_backend;
    LedgerConnectionType m_type;
    bool m_scanning = false;
};

} // namespace

std::shared_ptr<FakeLedgerDevice> FakeLedgerBackend::addDevice(LedgerDevice record) {
    auto device = std::make_shared<FakeLedgerDevice>(std::move(record));
    m_devices.push_back(device);
    return device;
}

std::shared_ptr<FakeLedgerDevice> FakeLedgerBackend::find(const std::string& id) const {
    for (const auto& d : m_devices)
        if (d->record().id == id)
            return d;
    return nullptr;
}

std::unique_ptr<LedgerInterface> FakeLedgerBackend::createUsb() {
    return std::make_unique<FakeInterface>(*this, LedgerConnectionType::usb);
}

std::unique_ptr<LedgerInterface> FakeLedgerBackend::createBle(LedgerBleOptions options,
                                                              LedgerPermissionCallback) {
    lastBleOptions = options;
    ++bleInterfacesMade;
    return std::make_unique<FakeInterface>(*this, LedgerConnectionType::ble);
}

} // namespace qv::test
