#include "hardware/trezor_host/connection/trezor_connection.h"

#include "hardware/trezor_host/messages/trezor_exception.h"

namespace qvtrezor {

TrezorConnection::TrezorConnection(std::shared_ptr<TrezorConnectionManager> manager, TrezorDevice device)
    : m_manager(std::move(manager)), m_device(std::move(device)),
      m_queue(std::make_shared<TrezorRequestQueue>()) {}

QCoro::Task<void> TrezorConnection::sendRawOperation(std::shared_ptr<TrezorRawOperation> operation,
                                                     std::shared_ptr<const TrezorTransformer> transformer) {
    if (m_disconnected)
        throw DeviceNotConnectedException(connectionType(), "(_isDisconnected = true) sendOperation");
    if (!transformer)
        transformer = std::make_shared<CrcValidator>();
    // The job owns all it uses: a cancelled request's job outlives its caller, and may outlive us.
    auto job = [manager = m_manager, device = m_device, operation = std::move(operation),
                transformer = std::move(transformer)]() -> QCoro::Task<void> {
        return manager->sendRawOperation(device, *operation, *transformer);
    };
    // The queue too is held by this frame, so that it outlives a connection dropped meanwhile.
    auto queue = m_queue;
    auto task = queue->run(std::move(job));
    co_await std::move(task);
}

QCoro::Task<void> TrezorConnection::disconnect() {
    if (m_disconnected)
        co_return;
    m_disconnected = true;
    m_queue->dispose();
    auto manager = m_manager;
    auto task = manager->disconnect(m_device.deviceId);
    co_await std::move(task);
}

} // namespace qvtrezor
