#include "hardware/bixlet/bitbox_device.h"

#include <QStringList>

namespace qv::bixlet {

namespace {

bool isInteger(const QVariant& value) {
    const int type = value.typeId();
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
           type == QMetaType::ULongLong;
}

[[noreturn]] void wrongKind(const QString& key, const char* kind) {
    throw BitboxTypeError(QStringLiteral("BitboxDevice: \"%1\" is not %2").arg(key, QLatin1String(kind)).toStdString());
}

QString requiredText(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        wrongKind(key, "a text");
    return value.toString();
}

std::int64_t requiredInteger(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    if (!isInteger(value))
        wrongKind(key, "an integer");
    return value.toLongLong();
}

QString optionalText(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    if (value.isNull())
        return {};
    if (value.typeId() != QMetaType::QString)
        wrongKind(key, "a text");
    return value.toString();
}

std::int64_t optionalInteger(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    if (value.isNull())
        return 0;
    if (!isInteger(value))
        wrongKind(key, "an integer");
    return value.toLongLong();
}

} // namespace

BitboxDevice BitboxDevice::fromMap(const QVariantMap& map) {
    BitboxDevice device;
    device.identifier = requiredText(map, QStringLiteral("identifier"));
    device.vendorId = requiredInteger(map, QStringLiteral("vendorId"));
    device.productId = requiredInteger(map, QStringLiteral("productId"));
    device.productName = optionalText(map, QStringLiteral("productName"));
    device.deviceId = requiredInteger(map, QStringLiteral("deviceId"));
    device.deviceName = requiredText(map, QStringLiteral("deviceName"));
    device.manufacturerName = optionalText(map, QStringLiteral("manufacturerName"));
    device.configurationCount = optionalInteger(map, QStringLiteral("configurationCount"));
    return device;
}

QVariantMap BitboxDevice::toMap() const {
    return {{QStringLiteral("identifier"), identifier},
            {QStringLiteral("vendorId"), qint64(vendorId)},
            {QStringLiteral("productId"), qint64(productId)},
            {QStringLiteral("productName"), productName},
            {QStringLiteral("deviceId"), qint64(deviceId)},
            {QStringLiteral("deviceName"), deviceName},
            {QStringLiteral("manufacturerName"), manufacturerName},
            {QStringLiteral("configurationCount"), qint64(configurationCount)}};
}

QString BitboxDevice::toString() const {
    const QStringList pairs{QStringLiteral("identifier: ") + identifier,
                            QStringLiteral("vendorId: ") + QString::number(vendorId),
                            QStringLiteral("productId: ") + QString::number(productId),
                            QStringLiteral("productName: ") + productName,
                            QStringLiteral("deviceId: ") + QString::number(deviceId),
                            QStringLiteral("deviceName: ") + deviceName,
                            QStringLiteral("manufacturerName: ") + manufacturerName,
                            QStringLiteral("configurationCount: ") + QString::number(configurationCount)};
    return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace qv::bixlet
