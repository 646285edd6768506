#include "hardware/bixlet/bitbox_usb_platform.h"

#include "channels/method_channel.h"
#include "core_services/native_utils.h"
#include "core_services/print_v.h"
#include "qvcommon/encoding.h"

namespace qv::bixlet {

namespace {

std::shared_ptr<BitboxUsbPlatform>& platformSlot() {
    static std::shared_ptr<BitboxUsbPlatform> slot;
    return slot;
}

QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

[[noreturn]] void wrongReply(const QString& method, const char* kind) {
    throw BitboxTypeError(
        QStringLiteral("The answer to %1 is not %2").arg(method, QLatin1String(kind)).toStdString());
}

bool truthOf(const QString& method, const QVariant& reply) {
    if (reply.isNull())
        return false;
    if (reply.typeId() != QMetaType::Bool)
        wrongReply(method, "a truth value");
    return reply.toBool();
}

qvcommon::Bytes bytesOf(const QString& method, const QVariant& reply) {
    if (reply.isNull())
        return {};
    if (reply.typeId() != QMetaType::QByteArray)
        wrongReply(method, "bytes");
    const QByteArray bytes = reply.toByteArray();
    return qvcommon::Bytes(bytes.begin(), bytes.end());
}

std::string textOf(const QString& method, const QVariant& reply) {
    if (reply.isNull())
        return {};
    if (reply.typeId() != QMetaType::QString)
        wrongReply(method, "a text");
    return reply.toString().toStdString();
}

// The reply as the console shows it: null, true or false, or the value's text.
QString rawText(const QVariant& reply) {
    if (reply.isNull())
        return QStringLiteral("null");
    if (reply.typeId() == QMetaType::Bool)
        return reply.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return reply.toString();
}

// "[bixlet] " and the words; made outside the coroutines (see the pitfalls of g++ 12 there).
void console(const char* words, const QString& rest = {}) {
    printV(QString::fromLatin1("[bixlet] ") + QString::fromLatin1(words) + rest);
}

channels::MissingPluginException missingHandler(const QString& method) {
    return channels::MissingPluginException(
        QStringLiteral("No implementation found for method %1 on channel %2").arg(method, kBitboxChannel));
}

QByteArray asByteArray(const qvcommon::Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

QString hexOf(const qvcommon::Bytes& keypath) {
    return QString::fromStdString(qvcommon::toHex(keypath));
}

QVariantMap xpubArguments(int coinType, const qvcommon::Bytes& keypath) {
    return {{text("coinType"), coinType},
            {text("keypath"), hexOf(keypath)},
            {text("addressType"), 1},
            {text("display"), false}};
}

QVariantMap psbtArguments(int coinType, const std::string& psbtBase64) {
    return {{text("coinType"), coinType}, {text("psbt"), QString::fromStdString(psbtBase64)}};
}

QVariantMap btcMessageArguments(int coinType, const qvcommon::Bytes& keypath, const qvcommon::Bytes& message) {
    return {{text("coinType"), coinType}, {text("keypath"), hexOf(keypath)}, {text("message"), asByteArray(message)}};
}

QVariantMap ethAddressArguments(const qvcommon::Bytes& keypath) {
    return {{text("chainId"), 1}, {text("keypath"), hexOf(keypath)}, {text("outputType"), 0}, {text("display"), false}};
}

QVariantMap ethMessageArguments(const qvcommon::Bytes& keypath, const qvcommon::Bytes& message) {
    return {{text("chainId"), 1}, {text("keypath"), hexOf(keypath)}, {text("message"), asByteArray(message)}};
}

QVariantMap ethTransactionArguments(std::int64_t chainId, const qvcommon::Bytes& keypath,
                                    const std::string& txDataHex, bool isEIP1559) {
    return {{text("chainId"), qint64(chainId)},
            {text("keypath"), hexOf(keypath)},
            {text("txData"), QString::fromStdString(txDataHex)},
            {text("isEIP1559"), isEIP1559}};
}

} // namespace

std::shared_ptr<BitboxUsbPlatform> BitboxUsbPlatform::instance() {
    auto& slot = platformSlot();
    if (!slot)
        slot = std::make_shared<MethodChannelBitboxUsb>();
    return slot;
}

void BitboxUsbPlatform::setInstance(std::shared_ptr<BitboxUsbPlatform> platform) {
    platformSlot() = std::move(platform);
}

QCoro::Task<QVariant> MethodChannelBitboxUsb::invoke(QString method, QVariant arguments) {
    channels::BinaryMessenger* messenger = m_messenger ? m_messenger : appMessenger();
    if (messenger == nullptr)
        throw missingHandler(method);
    channels::MethodChannel channel(kBitboxChannel, messenger);
    auto call = channel.invokeMethod(std::move(method), std::move(arguments));
    co_return co_await std::move(call);
}

QCoro::Task<std::vector<BitboxDevice>> MethodChannelBitboxUsb::getDevices() {
    const QString method = text("getDevices");
    auto call = invoke(method);
    const QVariant reply = co_await std::move(call);
    std::vector<BitboxDevice> devices;
    if (reply.isNull())
        co_return devices;
    if (reply.typeId() != QMetaType::QVariantList)
        wrongReply(method, "a list");
    for (const QVariant& item : reply.toList()) {
        if (item.typeId() != QMetaType::QVariantMap)
            wrongReply(method, "a list of maps");
        devices.push_back(BitboxDevice::fromMap(item.toMap()));
    }
    co_return devices;
}

QCoro::Task<bool> MethodChannelBitboxUsb::requestPermission(BitboxDevice device) {
    const QString method = text("requestPermission");
    auto call = invoke(method, device.toMap());
    co_return truthOf(method, co_await std::move(call));
}

QCoro::Task<bool> MethodChannelBitboxUsb::open(BitboxDevice device) {
    const QString method = text("open");
    console("open ", device.productName);
    auto call = invoke(method, device.toMap());
    const QVariant reply = co_await std::move(call);
    console("open ", rawText(reply));
    co_return truthOf(method, reply);
}

QCoro::Task<bool> MethodChannelBitboxUsb::initBitBox() {
    const QString method = text("initBitBox");
    console("initBitBox");
    auto call = invoke(method);
    const QVariant reply = co_await std::move(call);
    console("initBitBox ", rawText(reply));
    co_return truthOf(method, reply);
}

QCoro::Task<bool> MethodChannelBitboxUsb::channelHashVerify() {
    const QString method = text("channelHashVerify");
    auto call = invoke(method);
    co_return truthOf(method, co_await std::move(call));
}

QCoro::Task<qvcommon::Bytes> MethodChannelBitboxUsb::getMasterFingerprint() {
    const QString method = text("getMasterFingerprint");
    auto call = invoke(method);
    co_return bytesOf(method, co_await std::move(call));
}

QCoro::Task<std::string> MethodChannelBitboxUsb::getBTCXPub(int coinType, qvcommon::Bytes keypath) {
    const QString method = text("getBTCXPub");
    auto call = invoke(method, xpubArguments(coinType, keypath));
    co_return textOf(method, co_await std::move(call));
}

QCoro::Task<std::string> MethodChannelBitboxUsb::signBTCPsbt(int coinType, std::string psbtBase64) {
    const QString method = text("signBTCPsbt");
    auto call = invoke(method, psbtArguments(coinType, psbtBase64));
    co_return textOf(method, co_await std::move(call));
}

QCoro::Task<qvcommon::Bytes> MethodChannelBitboxUsb::signBTCMessage(int coinType, qvcommon::Bytes keypath,
                                                                    qvcommon::Bytes message) {
    const QString method = text("signBTCMessage");
    auto call = invoke(method, btcMessageArguments(coinType, keypath, message));
    co_return bytesOf(method, co_await std::move(call));
}

QCoro::Task<std::string> MethodChannelBitboxUsb::getETHAddress(qvcommon::Bytes keypath) {
    const QString method = text("getETHAddress");
    auto call = invoke(method, ethAddressArguments(keypath));
    co_return textOf(method, co_await std::move(call));
}

QCoro::Task<qvcommon::Bytes> MethodChannelBitboxUsb::signETHMessage(qvcommon::Bytes keypath,
                                                                    qvcommon::Bytes message) {
    const QString method = text("signETHMessage");
    auto call = invoke(method, ethMessageArguments(keypath, message));
    co_return bytesOf(method, co_await std::move(call));
}

QCoro::Task<qvcommon::Bytes> MethodChannelBitboxUsb::signETHRPLTransaction(std::int64_t chainId,
                                                                           qvcommon::Bytes keypath,
                                                                           std::string txDataHex, bool isEIP1559) {
    const QString method = text("signETHRLPTransaction");
    auto call = invoke(method, ethTransactionArguments(chainId, keypath, txDataHex, isEIP1559));
    co_return bytesOf(method, co_await std::move(call));
}

} // namespace qv::bixlet
