#include "hardware/trezor_usb_transport/trezor_usb_platform.h"

#include "channels/method_channel.h"
#include "core_services/native_utils.h"

namespace qv::trezor_usb {

namespace {

std::shared_ptr<TrezorUsbPlatform>& platformSlot() {
    static std::shared_ptr<TrezorUsbPlatform> slot;
    return slot;
}

QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

[[noreturn]] void wrongReply(const QString& method, const char* kind) {
    throw UsbTypeError(
        QStringLiteral("The answer to %1 is not %2").arg(method, QLatin1String(kind)).toStdString());
}

bool truthOf(const QString& method, const QVariant& reply) {
    if (reply.isNull())
        return false;
    if (reply.typeId() != QMetaType::Bool)
        wrongReply(method, "a truth value");
    return reply.toBool();
}

channels::MissingPluginException missingHandler(const QString& method) {
    return channels::MissingPluginException(
        QStringLiteral("No implementation found for method %1 on channel %2").arg(method, kTrezorUsbChannel));
}

QVariantMap transferInArguments() {
    return {{text("length"), kTransferInLength}, {text("timeout"), kTransferTimeoutMs}};
}

QVariantMap transferOutArguments(const qvcommon::Bytes& data) {
    return {{text("data"), QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()))},
            {text("timeout"), kTransferTimeoutMs}};
}

std::vector<UsbDevice> devicesOf(const QString& method, const QVariant& reply) {
    std::vector<UsbDevice> devices;
    if (reply.isNull())
        return devices;
    if (reply.typeId() != QMetaType::QVariantList)
        wrongReply(method, "a list");
    for (const QVariant& item : reply.toList()) {
        if (item.typeId() != QMetaType::QVariantMap)
            wrongReply(method, "a list of maps");
        devices.push_back(UsbDevice::fromMap(item.toMap()));
    }
    return devices;
}

std::optional<qvcommon::Bytes> reportOf(const QString& method, const QVariant& reply) {
    if (reply.isNull())
        return std::nullopt;
    if (reply.typeId() != QMetaType::QByteArray)
        wrongReply(method, "bytes");
    const QByteArray bytes = reply.toByteArray();
    return qvcommon::Bytes(bytes.begin(), bytes.end());
}

std::int64_t countOf(const QString& method, const QVariant& reply) {
    if (reply.isNull())
        return kNoTransferCount;
    switch (reply.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return reply.toLongLong();
    default:
        wrongReply(method, "an integer");
    }
}

} // namespace

std::shared_ptr<TrezorUsbPlatform> TrezorUsbPlatform::instance() {
    auto& slot = platformSlot();
    if (!slot)
        slot = std::make_shared<MethodChannelTrezorUsb>();
    return slot;
}

void TrezorUsbPlatform::setInstance(std::shared_ptr<TrezorUsbPlatform> platform) {
    platformSlot() = std::move(platform);
}

QCoro::Task<QVariant> MethodChannelTrezorUsb::invoke(QString method, QVariant arguments) {
    channels::BinaryMessenger* messenger = m_messenger ? m_messenger : appMessenger();
    if (messenger == nullptr)
        throw missingHandler(method);
    channels::MethodChannel channel(kTrezorUsbChannel, messenger);
    auto call = channel.invokeMethod(std::move(method), std::move(arguments));
    co_return co_await std::move(call);
}

QCoro::Task<std::vector<UsbDevice>> MethodChannelTrezorUsb::getDevices() {
    const QString method = text("getDevices");
    auto call = invoke(method);
    const QVariant reply = co_await std::move(call);
    co_return devicesOf(method, reply);
}

QCoro::Task<bool> MethodChannelTrezorUsb::requestPermission(UsbDevice device) {
    const QString method = text("requestPermission");
    auto call = invoke(method, device.toMap());
    co_return truthOf(method, co_await std::move(call));
}

QCoro::Task<bool> MethodChannelTrezorUsb::open(UsbDevice device) {
    const QString method = text("open");
    auto call = invoke(method, device.toMap());
    co_return truthOf(method, co_await std::move(call));
}

QCoro::Task<bool> MethodChannelTrezorUsb::close() {
    const QString method = text("close");
    auto call = invoke(method);
    co_return truthOf(method, co_await std::move(call));
}

QCoro::Task<std::optional<qvcommon::Bytes>> MethodChannelTrezorUsb::transferIn() {
    const QString method = text("transferIn");
    auto call = invoke(method, transferInArguments());
    const QVariant reply = co_await std::move(call);
    co_return reportOf(method, reply);
}

QCoro::Task<std::int64_t> MethodChannelTrezorUsb::transferOut(qvcommon::Bytes data) {
    const QString method = text("transferOut");
    auto call = invoke(method, transferOutArguments(data));
    const QVariant reply = co_await std::move(call);
    co_return countOf(method, reply);
}

} // namespace qv::trezor_usb
