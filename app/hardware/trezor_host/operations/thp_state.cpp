#include "hardware/trezor_host/operations/thp_state.h"

#include "hardware/trezor_host/messages/thp_device_properties_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace qvtrezor {

namespace {

template <class T> void take(std::optional<T>& field, const std::optional<T>& given) {
    if (given)
        field = given;
}

QJsonObject credentialToJson(const ThpCredentials& c) {
    QJsonObject object;
    object.insert(QStringLiteral("trezorStaticPublicKey"), QString::fromStdString(c.trezorStaticPublicKey));
    object.insert(QStringLiteral("credential"), QString::fromStdString(c.credential));
    object.insert(QStringLiteral("hostStaticKey"), QString::fromStdString(c.hostStaticKey));
    object.insert(QStringLiteral("autoconnect"),
                  c.autoconnect ? QJsonValue(*c.autoconnect) : QJsonValue(QJsonValue::Null));
    return object;
}

std::string requireString(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        throw ThpStateTypeError(std::string("stored THP credential: \"") + key + "\" is not a string");
    return value.toString().toStdString();
}

ThpCredentials credentialFromJson(const QJsonValue& value) {
    if (!value.isObject())
        throw ThpStateTypeError("stored THP credential is not an object");
    const QJsonObject object = value.toObject();
    ThpCredentials c;
    c.trezorStaticPublicKey = requireString(object, "trezorStaticPublicKey");
    c.credential = requireString(object, "credential");
    c.hostStaticKey = requireString(object, "hostStaticKey");
    const QJsonValue autoconnect = object.value(QLatin1String("autoconnect"));
    if (autoconnect.isBool())
        c.autoconnect = autoconnect.toBool();
    else if (!autoconnect.isNull() && !autoconnect.isUndefined())
        throw ThpStateTypeError("stored THP credential: \"autoconnect\" is neither a boolean nor null");
    return c;
}

} // namespace

ThpHandshakeCredentials ThpHandshakeCredentials::copyWith(const ThpHandshakeCredentials& given) const {
    ThpHandshakeCredentials out = *this;
    take(out.pairingMethods, given.pairingMethods);
    take(out.handshakeHash, given.handshakeHash);
    take(out.codeCommitment, given.codeCommitment);
    take(out.codeChallenge, given.codeChallenge);
    take(out.trezorEncryptedStaticKey, given.trezorEncryptedStaticKey);
    take(out.hostEncryptedStaticKey, given.hostEncryptedStaticKey);
    take(out.hostStaticPrivateKey, given.hostStaticPrivateKey);
    take(out.hostStaticPublicKey, given.hostStaticPublicKey);
    take(out.hostToDeviceKey, given.hostToDeviceKey);
    take(out.deviceToHostKey, given.deviceToHostKey);
    take(out.cpaceTrezorPublicKey, given.cpaceTrezorPublicKey);
    return out;
}

void ThpState::updateSyncBit(ThpDirection direction) {
    auto& bit = direction == ThpDirection::send ? sendBit : recvBit;
    bit ^= 1;
}

void ThpState::updateAckBit(ThpDirection direction) {
    auto& bit = direction == ThpDirection::send ? sendAckBit : recvAckBit;
    bit ^= 1;
}

void ThpState::updateNonce(ThpDirection direction) {
    ++(direction == ThpDirection::send ? sendNonce : recvNonce);
}

void ThpState::sync(ThpDirection direction) {
    updateAckBit(direction);
    updateSyncBit(direction);
    updateNonce(direction);
}

std::uint8_t ThpState::createNewSessionId() {
    sessionCounter = sessionCounter >= 255 ? 1 : sessionCounter + 1;
    sessionId = static_cast<std::uint8_t>(sessionCounter);
    return sessionId;
}

void ThpState::setPairingCredentials(const std::vector<ThpCredentials>& list) {
    credentials.insert(credentials.end(), list.begin(), list.end());
}

void ThpState::updateHandshakeCredentials(const ThpHandshakeCredentials& given) {
    if (!handshakeCredentials) {
        ThpHandshakeCredentials empty;
        empty.pairingMethods.emplace();
        empty.handshakeHash.emplace();
        empty.codeCommitment.emplace();
        empty.codeChallenge.emplace();
        empty.trezorEncryptedStaticKey.emplace();
        empty.hostEncryptedStaticKey.emplace();
        empty.hostStaticPrivateKey.emplace();
        empty.hostStaticPublicKey.emplace();
        empty.hostToDeviceKey.emplace();
        empty.deviceToHostKey.emplace();
        empty.cpaceTrezorPublicKey.emplace();
        handshakeCredentials = std::move(empty);
    }
    handshakeCredentials = handshakeCredentials->copyWith(given);
}

QJsonObject ThpState::toMap() const {
    QJsonArray stored;
    for (const auto& c : credentials)
        if (c.autoconnect == true)
            stored.append(credentialToJson(c));
    QJsonObject map;
    map.insert(QStringLiteral("properties"), properties ? QJsonValue(thpDevicePropertiesToJson(*properties))
                                                        : QJsonValue(QJsonValue::Null));
    map.insert(QStringLiteral("credentials"), stored);
    map.insert(QStringLiteral("channel"), channel);
    map.insert(QStringLiteral("sendBit"), sendBit);
    map.insert(QStringLiteral("recvBit"), recvBit);
    map.insert(QStringLiteral("sendAckBit"), sendAckBit);
    map.insert(QStringLiteral("recvAckBit"), recvAckBit);
    map.insert(QStringLiteral("sendNonce"), static_cast<qint64>(sendNonce));
    map.insert(QStringLiteral("recvNonce"), static_cast<qint64>(recvNonce));
    map.insert(QStringLiteral("piggybackAckEnabled"), piggybackAckEnabled);
    return map;
}

ThpState ThpState::fromJson(std::string_view text) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw ThpStateTypeError("stored THP state is not a JSON object");
    const QJsonObject object = document.object();

    ThpState state;
    const QJsonValue properties = object.value(QLatin1String("properties"));
    if (!properties.isUndefined() && !properties.isNull()) {
        try {
            state.properties = thpDevicePropertiesFromJson(properties);
        } catch (const FieldNumberJsonError& e) {
            throw ThpStateTypeError(std::string("stored THP device properties: ") + e.what());
        }
    }
    const QJsonValue list = object.value(QLatin1String("credentials"));
    if (!list.isUndefined() && !list.isNull()) {
        if (!list.isArray())
            throw ThpStateTypeError("stored THP credentials are not a list");
        for (const auto& element : list.toArray())
            state.credentials.push_back(credentialFromJson(element));
    }
    return state;
}

} // namespace qvtrezor
