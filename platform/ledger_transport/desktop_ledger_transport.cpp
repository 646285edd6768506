#include "ledger_transport/desktop_ledger_transport.h"

namespace qv {
namespace {

class NoDeviceInterface final : public LedgerInterface {
public:
    explicit NoDeviceInterface(LedgerConnectionType type) : m_type(type) {}
    LedgerConnectionType connectionType() const override { return m_type; }
    LedgerSubscription scan(std::function<void(const LedgerDevice&)>) override { return {}; }
    QCoro::Task<void> stopScanning() override { co_return; }
    QCoro::Task<std::vector<LedgerDevice>> getConnectedDevices() override {
        co_return std::vector<LedgerDevice>{};
    }
    QCoro::Task<std::shared_ptr<LedgerConnection>> connect(LedgerDevice device) override {
        throw LedgerTransportError("No Ledger device " + device.id + " can be reached in this build");
        co_return std::shared_ptr<LedgerConnection>();
    }
    LedgerSubscription deviceStateChanges(std::string, std::function<void(LedgerDeviceState)>) override {
        return {};
    }

private:
    LedgerConnectionType m_type;
};

class DesktopBackend final : public LedgerTransportBackend {
public:
    std::unique_ptr<LedgerInterface> createUsb() override {
        return std::make_unique<NoDeviceInterface>(LedgerConnectionType::usb);
    }
    std::unique_ptr<LedgerInterface> createBle(LedgerBleOptions, LedgerPermissionCallback) override {
        return std::make_unique<NoDeviceInterface>(LedgerConnectionType::ble);
    }
};

} // namespace

std::shared_ptr<LedgerTransportBackend> desktopLedgerTransport() {
    static const auto backend = std::make_shared<DesktopBackend>();
    return backend;
}

namespace {

std::shared_ptr<LedgerTransportBackend>& installed() {
    static std::shared_ptr<LedgerTransportBackend> backend;
    return backend;
}

} // namespace

std::shared_ptr<LedgerTransportBackend> ledgerTransport() {
    const std::shared_ptr<LedgerTransportBackend>& current = installed();
    return current ? current : desktopLedgerTransport();
}

std::shared_ptr<LedgerTransportBackend> installLedgerTransport(std::shared_ptr<LedgerTransportBackend> backend) {
    auto previous = std::move(installed());
    installed() = std::move(backend);
    return previous;
}

} // namespace qv
