#include "hardware/trezor_host/ble/trezor_gatt_gateway.h"

#include "core_services/print_v.h"
#include "hardware/trezor_host/ble/trezor_packer.h"
#include "hardware/trezor_host/device/trezor_device_type.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/thp_control_byte.h"
#include "hardware/trezor_host/wire/trezor_decoder.h"
#include "qvcommon/encoding.h"

#include <array>
#include <exception>
#include <variant>

namespace qvtrezor {

namespace {

void logLine(const std::string& text) { qv::printV(QString::fromStdString(text)); }

std::string requiredServiceText(bool write, bool notify) {
    return std::string("Required service not supported. Write characteristic: ") + (write ? "true" : "false") +
           ", Notify characteristic: " + (notify ? "true" : "false");
}

std::exception_ptr connectionLost() { return std::make_exception_ptr(ConnectionLostException(ConnectionType::ble)); }

bool isAck(const qvcommon::Bytes& value) { return decodeControlByte(value[0]) == THPControlByte::ackMessage; }

// The whole message a complete package stands for.
qvcommon::Bytes answerBytes(const TrezorPackage& package) {
    if (const auto* v2 = std::get_if<TrezorPackageV2>(&package))
        return v2->asUint8List();
    if (const auto* v1 = std::get_if<TrezorPackageV1>(&package))
        return v1->asUint8List();
    return packageData(package);
}

} // namespace

TrezorGattGateway::TrezorGattGateway(std::shared_ptr<qv::ble::BleCentral> central, TrezorDevice device)
    : m_central(std::move(central)), m_device(std::move(device)),
      m_serviceUuid(serviceUuid(m_device.deviceType).value_or("")) {}

TrezorGattGateway::~TrezorGattGateway() {
    removeHandler();
    failPending(connectionLost());
}

void TrezorGattGateway::removeHandler() {
    if (m_handler) {
        m_central->removeCallback(*m_handler);
        m_handler.reset();
    }
}

QCoro::Task<bool> TrezorGattGateway::isRequiredServiceSupported() {
    m_write.reset();
    m_notify.reset();
    const std::optional<std::string> writeUuid = writeCharacteristicUuid(m_device.deviceType);
    const std::optional<std::string> notifyUuid = notifyCharacteristicUuid(m_device.deviceType);
    std::vector<qv::ble::GattService> services;
    try {
        auto discovery = m_central->discoverServices(m_device.deviceId);
        services = co_await std::move(discovery);
    } catch (const std::exception&) {
        // A failing discovery counts as not found.
        co_return false;
    }
    try {
        for (const auto& service : services) {
            if (!sameUuid(service.uuid, m_serviceUuid))
                continue;
            m_serviceUuid = service.uuid;
            for (const auto& characteristic : service.characteristics) {
                if (writeUuid && sameUuid(characteristic.uuid, *writeUuid))
                    m_write = characteristic;
                if (notifyUuid && sameUuid(characteristic.uuid, *notifyUuid))
                    m_notify = characteristic;
            }
            break;
        }
    } catch (const std::exception& error) {
        throw ServiceNotSupportedException(ConnectionType::ble,
                                           requiredServiceText(m_write.has_value(), m_notify.has_value()),
                                           std::string(error.what()));
    }
    co_return m_write && m_notify && m_write->canWrite && m_notify->canNotify;
}

QCoro::Task<void> TrezorGattGateway::requireService() {
    auto check = isRequiredServiceSupported();
    const bool supported = co_await std::move(check);
    if (!supported)
        throw ServiceNotSupportedException(ConnectionType::ble,
                                           requiredServiceText(m_write.has_value(), m_notify.has_value()));
}

QCoro::Task<void> TrezorGattGateway::start() {
    std::exception_ptr failure;
    try {
        auto check = requireService();
        co_await std::move(check);
        try {
            auto request = m_central->requestMtu(m_device.deviceId, kRequestedMtu);
            m_mtu = co_await std::move(request);
        } catch (const std::exception&) {
            m_mtu = kFallbackMtu;
        }
        auto subscribe = m_central->setNotify(m_device.deviceId, m_serviceUuid, m_notify->uuid, true);
        co_await std::move(subscribe);
        m_taken.clear();
        removeHandler();
        m_handler = m_central->addNotificationCallback(
            [this](const std::string& deviceId, const std::string&, const qvcommon::Bytes& value) {
                onNotification(deviceId, value);
            });
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            auto closing = disconnect();
            co_await std::move(closing);
        } catch (const std::exception&) {
            // The start's own failure is the one to report.
        }
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> TrezorGattGateway::sendOperation(TrezorRawOperation& operation, const TrezorTransformer& transformer) {
    if (m_disconnected)
        throw ConnectionLostException(ConnectionType::ble);
    auto check = requireService();
    co_await std::move(check);
    std::shared_ptr<detail::OneShot> done;
    if (operation.awaitsAnswer()) {
        done = std::make_shared<detail::OneShot>();
        m_pending.push_front(PendingRequest{&operation, &transformer, done, std::nullopt});
    }
    std::exception_ptr writeFailure;
    try {
        const qvcommon::Bytes frame = operation.write();
        for (const auto& chunk : TrezorPacker::pack(frame)) {
            auto write = m_central->writeWithResponse(m_device.deviceId, m_serviceUuid, m_write->uuid, chunk);
            co_await std::move(write);
        }
    } catch (...) {
        writeFailure = std::current_exception();
    }
    if (writeFailure) {
        // The request never reached the device: it is not left waiting.
        if (done && !done->fired()) {
            std::erase_if(m_pending, [&](const PendingRequest& request) { return request.done == done; });
            m_taken.clear();
        }
        std::rethrow_exception(writeFailure);
    }
    if (!done)
        co_return;
    co_await done->wait();
}

void TrezorGattGateway::onNotification(const std::string& deviceId, const qvcommon::Bytes& value) {
    if (deviceId != m_device.deviceId || m_disconnected || value.empty())
        return;
    if (isAck(value)) {
        logLine("AckMessage ignored");
        return;
    }
    const std::string hex = qvcommon::toHex(value);
    if (m_taken.contains(hex)) {
        logLine("duplicate package ignored: " + hex);
        return;
    }
    if (m_pending.empty())
        return;
    PendingRequest& request = m_pending.front();
    m_taken.insert(hex);
    try {
        if (!request.partial) {
            request.partial = TrezorDecoder::decodePackage(value);
            if (!isComplete(*request.partial))
                return;
        } else {
            const std::array<TrezorPackage, 2> pair{*request.partial, TrezorDecoder::decodePackage(value)};
            TrezorPackageV2 merged = TrezorDecoder::reconstructV2Payload(pair);
            const bool complete = merged.isComplete();
            request.partial = std::move(merged);
            if (!complete)
                return;
        }
        const qvcommon::Bytes checked = request.transformer->onTransform({answerBytes(*request.partial)});
        request.operation->read(checked);
    } catch (const TrezorException&) {
        const auto done = request.done;
        m_pending.pop_front();
        m_taken.clear();
        done->fire(std::current_exception());
        return;
    } catch (const std::exception& error) {
        logLine(std::string("Malformed packet ignored: ") + error.what());
        request.partial.reset();
        m_taken.clear();
        return;
    }
    const auto done = request.done;
    m_taken.clear();
    m_pending.pop_front();
    done->fire();
}

void TrezorGattGateway::failPending(std::exception_ptr error) {
    auto pending = std::move(m_pending);
    m_pending.clear();
    m_taken.clear();
    for (auto& request : pending)
        request.done->fire(error);
}

void TrezorGattGateway::linkLost() { failPending(connectionLost()); }

QCoro::Task<void> TrezorGattGateway::disconnect() {
    m_disconnected = true;
    removeHandler();
    failPending(connectionLost());
    auto closing = m_central->disconnect(m_device.deviceId);
    co_await std::move(closing);
}

} // namespace qvtrezor
