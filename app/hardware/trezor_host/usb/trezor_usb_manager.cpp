#include "hardware/trezor_host/usb/trezor_usb_manager.h"

#include "core_services/print_v.h"
#include "hardware/trezor_host/messages/management_messages.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/operations/trezor_v1_operation.h"
#include "hardware/trezor_host/wire/trezor_decoder.h"
#include "hardware/trezor_host/wire/trezor_message_type.h"

#include <algorithm>
#include <array>
#include <exception>

namespace qvtrezor {

namespace {

using qv::trezor_usb::UsbDevice;

// A platform error of the handler as the Trezor exception it stands for; every other error, the
// missing handler's included, passes unchanged.
template <class T> QCoro::Task<T> translated(QCoro::Task<T> task) {
    std::exception_ptr converted;
    try {
        co_return co_await std::move(task);
    } catch (const qv::channels::PlatformException& error) {
        converted = TrezorExceptionUtils::fromPlatformException(error);
    }
    std::rethrow_exception(converted);
}

QCoro::Task<void> translatedVoid(QCoro::Task<void> task) {
    std::exception_ptr converted;
    try {
        co_await std::move(task);
        co_return;
    } catch (const qv::channels::PlatformException& error) {
        converted = TrezorExceptionUtils::fromPlatformException(error);
    }
    std::rethrow_exception(converted);
}

// `Initialize` in the version-1 framing, keeping the answer for the probe to read.
class InitializeProbe final : public TrezorRawOperation {
public:
    qvcommon::Bytes write() override {
        ByteWriter writer;
        return m_operation.write(writer);
    }
    bool awaitsAnswer() const override { return true; }
    void read(qvcommon::ByteView checkedAnswer) override {
        ByteReader reader(checkedAnswer);
        m_response = m_operation.read(reader);
    }
    const TrezorResponse& response() const { return m_response; }

private:
    TrezorV1Operation m_operation{rawValue(TrezorMessageType::initialize), Initialize{}.toBuffer()};
    TrezorResponse m_response;
};

bool isAcknowledgement(const TrezorPackage& package) {
    const auto* frame = std::get_if<TrezorPackageV2>(&package);
    return frame && frame->headers.controlByte() == THPControlByte::ackMessage;
}

// A first packet still waiting for its continuations; a lone continuation is taken as it is.
bool awaitsMore(const TrezorPackage& package) {
    if (const auto* v1 = std::get_if<TrezorPackageV1>(&package))
        return !v1->isComplete();
    if (const auto* v2 = std::get_if<TrezorPackageV2>(&package))
        return !v2->isComplete();
    return false;
}

qvcommon::Bytes bytesOf(const TrezorPackage& package) {
    if (const auto* v1 = std::get_if<TrezorPackageV1>(&package))
        return v1->asUint8List();
    if (const auto* v2 = std::get_if<TrezorPackageV2>(&package))
        return v2->asUint8List();
    return packageData(package);
}

void reportIgnoredAcknowledgement() {
    qv::printV(QStringLiteral("AckMessage ignored"));
}

TrezorDevice probedDevice(const UsbDevice& usb, TrezorDeviceType type) {
    return TrezorDevice{usb.identifier.toStdString(), usb.productName.toStdString(), ConnectionType::usb,
                        type};
}

} // namespace

bool TrezorUsbManager::known(const std::string& identifier) const {
    return std::any_of(m_table.begin(), m_table.end(),
                       [&](const TrezorDevice& device) { return device.deviceId == identifier; });
}

QCoro::Task<std::vector<TrezorDevice>> TrezorUsbManager::listDevices() {
    return translated(listAndProbe());
}

QCoro::Task<void> TrezorUsbManager::connect(TrezorDevice device) {
    return translatedVoid(open(std::move(device)));
}

QCoro::Task<void> TrezorUsbManager::sendRawOperation(TrezorDevice, TrezorRawOperation& operation,
                                                     const TrezorTransformer& transformer) {
    return translatedVoid(send(operation, transformer));
}

QCoro::Task<void> TrezorUsbManager::disconnect(std::string) {
    return translatedVoid(close());
}

QCoro::Task<std::vector<TrezorDevice>> TrezorUsbManager::listAndProbe() {
    auto listing = m_transport.listDevices();
    const std::vector<UsbDevice> attached = co_await std::move(listing);
    for (const UsbDevice& usb : attached) {
        if (known(usb.identifier.toStdString()))
            continue;
        const TrezorDevice provisional = probedDevice(usb, TrezorDeviceType::safe5);
        std::exception_ptr failure;
        try {
            auto opening = open(provisional);
            co_await std::move(opening);
            auto probing = probeModel(provisional);
            const TrezorDeviceType type = co_await std::move(probing);
            m_table.push_back(probedDevice(usb, type));
        } catch (const TrezorFailureException& answer) {
            // A device speaking only THP refuses the version-1 request; other refusals are asked again
            // by the next listing.
            if (answer.failure().code() == FailureType::Failure_InvalidProtocol)
                m_table.push_back(probedDevice(usb, TrezorDeviceType::safe7));
        } catch (...) {
            failure = std::current_exception();
        }
        // The close names no device: it must be done before the next device is opened.
        auto closing = close();
        if (!failure) {
            co_await std::move(closing);
            continue;
        }
        // The probe's error is what the caller needs; a close failing after it adds nothing.
        try {
            co_await std::move(closing);
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
    co_return devices();
}

QCoro::Task<TrezorDeviceType> TrezorUsbManager::probeModel(TrezorDevice) {
    InitializeProbe probe;
    const V1Transformer transformer;
    auto sending = send(probe, transformer);
    co_await std::move(sending);
    const Features features = Features::fromBuffer(probe.response().payload);
    co_return deviceTypeFromInternalModel(features.internalModel.value_or(std::string()));
}

QCoro::Task<void> TrezorUsbManager::open(TrezorDevice device) {
    const UsbDevice usb = UsbDevice::fromIdentifier(QString::fromStdString(device.deviceId));
    auto permission = m_transport.requestPermission(usb);
    co_await std::move(permission);
    auto opening = m_transport.open(usb);
    co_await std::move(opening);
}

QCoro::Task<void> TrezorUsbManager::close() {
    auto closing = m_transport.close();
    co_await std::move(closing);
}

QCoro::Task<void> TrezorUsbManager::send(TrezorRawOperation& operation,
                                         const TrezorTransformer& transformer) {
    // Cutting the message into 64-byte reports is the handler's work.
    auto writing = m_transport.transferOut(operation.write());
    co_await std::move(writing);
    if (!operation.awaitsAnswer()) {
        operation.read({});
        co_return;
    }
    auto reading = readAnswer();
    TrezorPackage answer = co_await std::move(reading);
    if (isAcknowledgement(answer)) {
        // Only one: a second acknowledgement goes to the transformer as the answer.
        reportIgnoredAcknowledgement();
        auto next = readAnswer();
        answer = co_await std::move(next);
    }
    const qvcommon::Bytes checked = transformer.onTransform({bytesOf(answer)});
    operation.read(checked);
}

QCoro::Task<TrezorPackage> TrezorUsbManager::readAnswer() {
    auto first = readPacket();
    const qvcommon::Bytes firstPacket = co_await std::move(first);
    TrezorPackage package = TrezorDecoder::decodePackage(firstPacket);
    while (awaitsMore(package)) {
        auto following = readPacket();
        const qvcommon::Bytes packet = co_await std::move(following);
        const std::array<TrezorPackage, 2> parts{package, TrezorDecoder::decodePackage(packet)};
        if (std::holds_alternative<TrezorPackageV1>(package))
            package = TrezorDecoder::reconstructV1Payload(parts);
        else
            package = TrezorDecoder::reconstructV2Payload(parts);
    }
    co_return package;
}

QCoro::Task<qvcommon::Bytes> TrezorUsbManager::readPacket() {
    auto reading = m_transport.transferIn();
    std::optional<qvcommon::Bytes> packet = co_await std::move(reading);
    if (!packet)
        throw UsbNoAnswerError();
    co_return std::move(*packet);
}

} // namespace qvtrezor
