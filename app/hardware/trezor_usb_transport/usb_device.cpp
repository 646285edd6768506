#include "hardware/trezor_usb_transport/usb_device.h"

#include <QMetaType>

namespace qv::trezor_usb {

namespace {

QString key(const char* latin1) {
    return QString::fromLatin1(latin1);
}

[[noreturn]] void wrongField(const char* name, const char* kind) {
    throw UsbTypeError(std::string("UsbDevice field \"") + name + "\" is not " + kind);
}

bool isInteger(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

QString requiredText(const QVariantMap& map, const char* name) {
    const QVariant value = map.value(key(name));
    if (value.typeId() != QMetaType::QString)
        wrongField(name, "a text");
    return value.toString();
}

std::int64_t requiredInteger(const QVariantMap& map, const char* name) {
    const QVariant value = map.value(key(name));
    if (!isInteger(value))
        wrongField(name, "an integer");
    return value.toLongLong();
}

// Absent or null gives the default; any other type is as wrong as for a required field.
QString optionalText(const QVariantMap& map, const char* name) {
    const QVariant value = map.value(key(name));
    if (value.isNull())
        return {};
    if (value.typeId() != QMetaType::QString)
        wrongField(name, "a text");
    return value.toString();
}

std::int64_t optionalInteger(const QVariantMap& map, const char* name) {
    const QVariant value = map.value(key(name));
    if (value.isNull())
        return 0;
    if (!isInteger(value))
        wrongField(name, "an integer");
    return value.toLongLong();
}

} // namespace

UsbDevice UsbDevice::fromMap(const QVariantMap& map) {
    UsbDevice device;
    device.identifier = requiredText(map, "identifier");
    device.vendorId = requiredInteger(map, "vendorId");
    device.productId = requiredInteger(map, "productId");
    device.productName = optionalText(map, "productName");
    device.deviceId = optionalInteger(map, "deviceId");
    device.deviceName = requiredText(map, "deviceName");
    device.manufacturerName = optionalText(map, "manufacturerName");
    return device;
}

UsbDevice UsbDevice::fromIdentifier(const QString& identifier) {
    UsbDevice device;
    device.identifier = identifier;
    return device;
}

QVariantMap UsbDevice::toMap() const {
    return {{key("identifier"), identifier},
            {key("vendorId"), qint64(vendorId)},
            {key("productId"), qint64(productId)},
            {key("productName"), productName},
            {key("deviceId"), qint64(deviceId)},
            {key("deviceName"), deviceName},
            {key("manufacturerName"), manufacturerName}};
}

QString UsbDevice::toString() const {
    return key("{identifier: ") + identifier + key(", vendorId: ") + QString::number(vendorId) +
           key(", productId: ") + QString::number(productId) + key(", productName: ") + productName +
           key(", deviceId: ") + QString::number(deviceId) + key(", deviceName: ") + deviceName +
           key(", manufacturerName: ") + manufacturerName + key("}");
}

} // namespace qv::trezor_usb
