#include "hardware/trezor_host/messages/thp_device_properties_json.h"

#include <QJsonArray>

#include <cmath>
#include <string>

namespace qvtrezor {

namespace {

const QString kInternalModel = QStringLiteral("1");
const QString kModelVariant = QStringLiteral("2");
const QString kProtocolVersionMajor = QStringLiteral("3");
const QString kProtocolVersionMinor = QStringLiteral("4");
const QString kPairingMethods = QStringLiteral("5");

[[noreturn]] void fail(const QString& key, const char* expected) {
    throw FieldNumberJsonError("ThpDeviceProperties field " + key.toStdString() + ": expected " + expected);
}

// An integral JSON number that is a whole value in [min, max].
std::int64_t integerIn(const QJsonValue& value, std::int64_t min, std::int64_t max, const QString& key,
                       const char* expected) {
    if (!value.isDouble())
        fail(key, expected);
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < static_cast<double>(min) ||
        number > static_cast<double>(max))
        fail(key, expected);
    return static_cast<std::int64_t>(number);
}

std::optional<std::uint32_t> optionalUint32(const QJsonObject& object, const QString& key) {
    if (!object.contains(key))
        return std::nullopt;
    return static_cast<std::uint32_t>(
        integerIn(object.value(key), 0, 0xFFFFFFFFLL, key, "a 32-bit unsigned integer"));
}

} // namespace

QJsonObject thpDevicePropertiesToJson(const ThpDeviceProperties& properties) {
    QJsonObject object;
    if (properties.internalModel)
        object.insert(kInternalModel, QString::fromStdString(*properties.internalModel));
    if (properties.modelVariant)
        object.insert(kModelVariant, static_cast<qint64>(*properties.modelVariant));
    if (properties.protocolVersionMajor)
        object.insert(kProtocolVersionMajor, static_cast<qint64>(*properties.protocolVersionMajor));
    if (properties.protocolVersionMinor)
        object.insert(kProtocolVersionMinor, static_cast<qint64>(*properties.protocolVersionMinor));
    if (!properties.pairingMethods.empty()) {
        QJsonArray methods;
        for (const auto method : properties.pairingMethods)
            methods.append(static_cast<int>(method));
        object.insert(kPairingMethods, methods);
    }
    return object;
}

ThpDeviceProperties thpDevicePropertiesFromJson(const QJsonValue& json) {
    if (!json.isObject())
        throw FieldNumberJsonError("ThpDeviceProperties: expected a JSON object");
    const QJsonObject object = json.toObject();
    ThpDeviceProperties properties;
    if (object.contains(kInternalModel)) {
        const QJsonValue value = object.value(kInternalModel);
        if (!value.isString())
            fail(kInternalModel, "a string");
        properties.internalModel = value.toString().toStdString();
    }
    properties.modelVariant = optionalUint32(object, kModelVariant);
    properties.protocolVersionMajor = optionalUint32(object, kProtocolVersionMajor);
    properties.protocolVersionMinor = optionalUint32(object, kProtocolVersionMinor);
    if (object.contains(kPairingMethods)) {
        const QJsonValue value = object.value(kPairingMethods);
        if (!value.isArray())
            fail(kPairingMethods, "an array of pairing methods");
        for (const QJsonValue& item : value.toArray()) {
            const auto method = thpPairingMethodValueOf(
                integerIn(item, 1, 4, kPairingMethods, "an array of pairing methods"));
            properties.pairingMethods.push_back(*method);
        }
    }
    return properties;
}

} // namespace qvtrezor
