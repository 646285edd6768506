#pragma once
// One open link to one Trezor: runs operations one at a time through the transport that connected it,
// until `disconnect`.

#include "hardware/trezor_host/connection/trezor_request_queue.h"
#include "hardware/trezor_host/device/trezor_connection_manager.h"
#include "hardware/trezor_host/device/trezor_device.h"
#include "hardware/trezor_host/messages/connection_type.h"
#include "hardware/trezor_host/wire/byte_io.h"
#include "hardware/trezor_host/wire/trezor_transformer.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace qvtrezor {

namespace detail {

// An operation of the operations layer seen as the manager sees it. An operation without a result
// (the acknowledgement) awaits no answer.
template <class Operation> class RawOperation : public TrezorRawOperation {
public:
    using Result = typename Operation::ResultType;

    explicit RawOperation(Operation operation) : m_operation(std::move(operation)) {}

    qvcommon::Bytes write() override {
        ByteWriter writer;
        return m_operation.write(writer);
    }
    bool awaitsAnswer() const override { return !std::is_void_v<Result>; }
    void read(qvcommon::ByteView checkedAnswer) override {
        ByteReader reader(checkedAnswer);
        if constexpr (std::is_void_v<Result>)
            m_operation.read(reader);
        else
            m_result.emplace(m_operation.read(reader));
    }

    // Only after the manager's task completed: it has read the answer by then.
    Result takeResult() {
        if constexpr (!std::is_void_v<Result>) {
            if (!m_result)
                throw std::logic_error("the transport completed without reading an answer");
            return std::move(*m_result);
        }
    }

private:
    struct NoResult {};
    Operation m_operation;
    std::optional<std::conditional_t<std::is_void_v<Result>, NoResult, Result>> m_result;
};

} // namespace detail

class TrezorConnection {
public:
    // `manager` has connected `device` already.
    TrezorConnection(std::shared_ptr<TrezorConnectionManager> manager, TrezorDevice device);

    ConnectionType connectionType() const { return m_manager->connectionType(); }
    const TrezorDevice& device() const { return m_device; }
    bool isDisconnected() const { return m_disconnected; }

    // Queues the operation and completes with its result once the transport has answered, checked by
    // `transformer` (the CRC validator when none is given). After `disconnect` it fails at once with
    // `DeviceNotConnectedException`, touching no transport; see `TrezorRequestQueue::run` for the
    // queue's own failures.
    template <class Operation>
    QCoro::Task<typename Operation::ResultType>
    sendOperation(Operation operation, std::shared_ptr<const TrezorTransformer> transformer = nullptr) {
        auto raw = std::make_shared<detail::RawOperation<Operation>>(std::move(operation));
        auto task = sendRawOperation(raw, std::move(transformer));
        co_await std::move(task);
        co_return raw->takeResult();
    }

    // Runs a request of the manager's own kind through the queue. The operation and the transformer
    // are kept until the manager's task ends.
    QCoro::Task<void> sendRawOperation(std::shared_ptr<TrezorRawOperation> operation,
                                       std::shared_ptr<const TrezorTransformer> transformer = nullptr);

    // Fails the running request with `TrezorCancelledException` ("Cancelled") and lets the queue go
    // on; the transport's own task for it is left to end, its outcome dropped. False when none runs.
    bool cancelPending() { return m_queue->cancelRunning(); }

    // Once: marks the connection disconnected, fails the waiting requests and closes the link through
    // the manager. Later calls complete at once.
    QCoro::Task<void> disconnect();

private:
    std::shared_ptr<TrezorConnectionManager> m_manager;
    TrezorDevice m_device;
    std::shared_ptr<TrezorRequestQueue> m_queue;
    bool m_disconnected = false;
};

} // namespace qvtrezor
