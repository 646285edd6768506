#include "hardware/trezor_host/ble/trezor_interface.h"

namespace qvtrezor {

namespace {

// Delivers the scan's stream to the listener until cancelled; cancelling stops the scan.
class BleScanSubscription final : public TrezorScanSubscription,
                                  public std::enable_shared_from_this<BleScanSubscription> {
public:
    explicit BleScanSubscription(std::shared_ptr<TrezorBleSearchManager> manager) : m_manager(std::move(manager)) {}
    ~BleScanSubscription() override { cancel(); }

    void attach(std::shared_ptr<TrezorBleSearchManager::Stream> stream, TrezorInterface::OnDevice onDevice,
                TrezorInterface::OnError onError) {
        if (m_cancelled)
            return;
        m_stream = std::move(stream);
        m_listener = m_stream->listen(std::move(onDevice), std::move(onError));
    }

    void cancel() override {
        if (m_cancelled)
            return;
        m_cancelled = true;
        if (m_stream)
            m_stream->cancel(m_listener);
        auto stopping = stopQuietly(m_manager);
    }

    bool cancelled() const { return m_cancelled; }

private:
    static QCoro::Task<void> stopQuietly(std::shared_ptr<TrezorBleSearchManager> manager) {
        try {
            auto task = manager->stop();
            co_await std::move(task);
        } catch (const std::exception&) {
            // Cancelling has nobody to tell.
        }
    }

    std::shared_ptr<TrezorBleSearchManager> m_manager;
    std::shared_ptr<TrezorBleSearchManager::Stream> m_stream;
    int m_listener = 0;
    bool m_cancelled = false;
};

QCoro::Task<void> beginScan(std::shared_ptr<TrezorBleSearchManager> manager, std::weak_ptr<BleScanSubscription> weak,
                            TrezorInterface::OnDevice onDevice, TrezorInterface::OnError onError) {
    std::shared_ptr<TrezorBleSearchManager::Stream> stream;
    try {
        auto scanning = manager->scan();
        stream = co_await std::move(scanning);
    } catch (...) {
        if (auto subscription = weak.lock(); subscription && !subscription->cancelled())
            onError(std::current_exception());
        co_return;
    }
    if (auto subscription = weak.lock())
        subscription->attach(std::move(stream), std::move(onDevice), std::move(onError));
}

class UsbScanSubscription final : public TrezorScanSubscription {
public:
    void cancel() override { *cancelled = true; }
    std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
};

QCoro::Task<void> listOnce(std::shared_ptr<TrezorUsbManager> manager, std::shared_ptr<bool> cancelled,
                           TrezorInterface::OnDevice onDevice, TrezorInterface::OnError onError) {
    std::vector<TrezorDevice> listed;
    try {
        auto listing = manager->listDevices();
        listed = co_await std::move(listing);
    } catch (...) {
        if (!*cancelled)
            onError(std::current_exception());
        co_return;
    }
    for (const auto& device : listed)
        if (!*cancelled)
            onDevice(device);
}

QCoro::Task<std::shared_ptr<TrezorConnection>> connectThrough(std::shared_ptr<TrezorConnectionManager> manager,
                                                              TrezorDevice device) {
    auto linking = manager->connect(device);
    co_await std::move(linking);
    auto connection = std::make_shared<TrezorConnection>(manager, device);
    co_return connection;
}

} // namespace

TrezorInterface& TrezorInterface::usb() {
    static TrezorUsbInterface instance;
    return instance;
}

TrezorInterface& TrezorInterface::ble(TrezorBleOptions options, TrezorBlePermissionCheck permission) {
    static TrezorBleInterface instance(std::move(options), std::move(permission));
    return instance;
}

TrezorBleInterface::TrezorBleInterface(TrezorBleOptions options, TrezorBlePermissionCheck permission) {
    auto central = options.central ? options.central : qv::ble::central();
    m_search = std::make_shared<TrezorBleSearchManager>(central, permission, options.scanDuration, options.scheduler);
    m_connections = std::make_shared<TrezorBleConnectionManager>(central, permission, options.scheduler);
}

std::shared_ptr<TrezorScanSubscription> TrezorBleInterface::scan(OnDevice onDevice, OnError onError) {
    auto subscription = std::make_shared<BleScanSubscription>(m_search);
    auto begin = beginScan(m_search, subscription, std::move(onDevice), std::move(onError));
    return subscription;
}

QCoro::Task<void> TrezorBleInterface::stopScanning() {
    auto stopping = m_search->stop();
    co_await std::move(stopping);
}

QCoro::Task<std::shared_ptr<TrezorConnection>> TrezorBleInterface::connect(TrezorDevice device) {
    try {
        auto stopping = m_search->stop();
        co_await std::move(stopping);
    } catch (const std::exception&) {
        // A scan that cannot be stopped does not keep the device from connecting.
    }
    auto connecting = connectThrough(m_connections, device);
    auto connection = co_await std::move(connecting);
    co_return connection;
}

TrezorUsbInterface::TrezorUsbInterface() : m_manager(std::make_shared<TrezorUsbManager>()) {}

std::shared_ptr<TrezorScanSubscription> TrezorUsbInterface::scan(OnDevice onDevice, OnError onError) {
    auto subscription = std::make_shared<UsbScanSubscription>();
    auto listing = listOnce(m_manager, subscription->cancelled, std::move(onDevice), std::move(onError));
    return subscription;
}

QCoro::Task<std::shared_ptr<TrezorConnection>> TrezorUsbInterface::connect(TrezorDevice device) {
    auto connecting = connectThrough(m_manager, device);
    auto connection = co_await std::move(connecting);
    co_return connection;
}

} // namespace qvtrezor
