#include "hardware/trezor_host/messages/thp_messages.h"

#include "hardware/trezor_host/messages/message_codec.h"

#include <trezor_messages/messages_thp.pb.h>

namespace qvtrezor {

namespace pb = hw::trezor::messages::thp;

namespace {

template <class T> std::optional<T> readIf(bool has, T value) {
    return has ? std::optional<T>(std::move(value)) : std::nullopt;
}

std::optional<qvcommon::Bytes> readBytesIf(bool has, const std::string& value) {
    return has ? std::optional<qvcommon::Bytes>(qvcommon::Bytes(value.begin(), value.end())) : std::nullopt;
}

std::string asString(const qvcommon::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

template <class Message> Message parse(qvcommon::ByteView bytes, const char* name) {
    Message message;
    decodeMessage(bytes, message, name);
    return message;
}

} // namespace

std::string toString(ThpPairingMethod method) {
    switch (method) {
    case ThpPairingMethod::SkipPairing:
        return "ThpPairingMethod.SkipPairing";
    case ThpPairingMethod::CodeEntry:
        return "ThpPairingMethod.CodeEntry";
    case ThpPairingMethod::QrCode:
        return "ThpPairingMethod.QrCode";
    case ThpPairingMethod::NFC:
        return "ThpPairingMethod.NFC";
    }
    return "ThpPairingMethod.unknown";
}

std::optional<ThpPairingMethod> thpPairingMethodValueOf(std::int64_t value) {
    if (value < 1 || value > 4)
        return std::nullopt;
    return static_cast<ThpPairingMethod>(value);
}

ThpDeviceProperties ThpDeviceProperties::fromBuffer(qvcommon::ByteView bytes) {
    const auto m = parse<pb::ThpDeviceProperties>(bytes, "ThpDeviceProperties");
    ThpDeviceProperties out;
    out.internalModel = readIf(m.has_internal_model(), m.internal_model());
    out.modelVariant = readIf(m.has_model_variant(), m.model_variant());
    out.protocolVersionMajor = readIf(m.has_protocol_version_major(), m.protocol_version_major());
    out.protocolVersionMinor = readIf(m.has_protocol_version_minor(), m.protocol_version_minor());
    for (const int method : m.pairing_methods())
        out.pairingMethods.push_back(static_cast<ThpPairingMethod>(method));
    return out;
}

qvcommon::Bytes ThpDeviceProperties::toBuffer() const {
    pb::ThpDeviceProperties m;
    if (internalModel)
        m.set_internal_model(*internalModel);
    if (modelVariant)
        m.set_model_variant(*modelVariant);
    if (protocolVersionMajor)
        m.set_protocol_version_major(*protocolVersionMajor);
    if (protocolVersionMinor)
        m.set_protocol_version_minor(*protocolVersionMinor);
    for (const auto method : pairingMethods)
        m.add_pairing_methods(static_cast<pb::ThpPairingMethod>(method));
    return encodeMessage(m);
}

ThpHandshakeCompletionReqNoisePayload
ThpHandshakeCompletionReqNoisePayload::fromBuffer(qvcommon::ByteView bytes) {
    const auto m =
        parse<pb::ThpHandshakeCompletionReqNoisePayload>(bytes, "ThpHandshakeCompletionReqNoisePayload");
    return {readBytesIf(m.has_host_pairing_credential(), m.host_pairing_credential())};
}

qvcommon::Bytes ThpHandshakeCompletionReqNoisePayload::toBuffer() const {
    pb::ThpHandshakeCompletionReqNoisePayload m;
    if (hostPairingCredential)
        m.set_host_pairing_credential(asString(*hostPairingCredential));
    return encodeMessage(m);
}

ThpCreateNewSession ThpCreateNewSession::fromBuffer(qvcommon::ByteView bytes) {
    const auto m = parse<pb::ThpCreateNewSession>(bytes, "ThpCreateNewSession");
    return {readIf(m.has_passphrase(), m.passphrase()), readIf(m.has_on_device(), m.on_device()),
            readIf(m.has_derive_cardano(), m.derive_cardano())};
}

qvcommon::Bytes ThpCreateNewSession::toBuffer() const {
    pb::ThpCreateNewSession m;
    if (passphrase)
        m.set_passphrase(*passphrase);
    if (onDevice)
        m.set_on_device(*onDevice);
    if (deriveCardano)
        m.set_derive_cardano(*deriveCardano);
    return encodeMessage(m);
}

ThpPairingRequest ThpPairingRequest::fromBuffer(qvcommon::ByteView bytes) {
    const auto m = parse<pb::ThpPairingRequest>(bytes, "ThpPairingRequest");
    return {readIf(m.has_host_name(), m.host_name()), readIf(m.has_app_name(), m.app_name())};
}

qvcommon::Bytes ThpPairingRequest::toBuffer() const {
    pb::ThpPairingRequest m;
    if (hostName)
        m.set_host_name(*hostName);
    if (appName)
        m.set_app_name(*appName);
    return encodeMessage(m);
}

ThpSelectMethod ThpSelectMethod::fromBuffer(qvcommon::ByteView bytes) {
    const auto m = parse<pb::ThpSelectMethod>(bytes, "ThpSelectMethod");
    return {
        readIf(m.has_selected_pairing_method(), static_cast<ThpPairingMethod>(m.selected_pairing_method()))};
}

qvcommon::Bytes ThpSelectMethod::toBuffer() const {
    pb::ThpSelectMethod m;
    if (selectedPairingMethod)
        m.set_selected_pairing_method(static_cast<pb::ThpPairingMethod>(*selectedPairingMethod));
    return encodeMessage(m);
}

ThpCredentialRequest ThpCredentialRequest::fromBuffer(qvcommon::ByteView bytes) {
    const auto m = parse<pb::ThpCredentialRequest>(bytes, "ThpCredentialRequest");
    return {readBytesIf(m.has_host_static_public_key(), m.host_static_public_key()),
            readIf(m.has_autoconnect(), m.autoconnect()), readBytesIf(m.has_credential(), m.credential())};
}

qvcommon::Bytes ThpCredentialRequest::toBuffer() const {
    pb::ThpCredentialRequest m;
    if (hostStaticPublicKey)
        m.set_host_static_public_key(asString(*hostStaticPublicKey));
    if (autoconnect)
        m.set_autoconnect(*autoconnect);
    if (credential)
        m.set_credential(asString(*credential));
    return encodeMessage(m);
}

ThpCredentialResponse ThpCredentialResponse::fromBuffer(qvcommon::ByteView bytes) {
    const auto m = parse<pb::ThpCredentialResponse>(bytes, "ThpCredentialResponse");
    return {readBytesIf(m.has_trezor_static_public_key(), m.trezor_static_public_key()),
            readBytesIf(m.has_credential(), m.credential())};
}

qvcommon::Bytes ThpCredentialResponse::toBuffer() const {
    pb::ThpCredentialResponse m;
    if (trezorStaticPublicKey)
        m.set_trezor_static_public_key(asString(*trezorStaticPublicKey));
    if (credential)
        m.set_credential(asString(*credential));
    return encodeMessage(m);
}

ThpEndRequest ThpEndRequest::fromBuffer(qvcommon::ByteView bytes) {
    parse<pb::ThpEndRequest>(bytes, "ThpEndRequest");
    return {};
}

qvcommon::Bytes ThpEndRequest::toBuffer() const {
    return encodeMessage(pb::ThpEndRequest());
}

ThpCodeEntryCommitment ThpCodeEntryCommitment::fromBuffer(qvcommon::ByteView bytes) {
    const auto m = parse<pb::ThpCodeEntryCommitment>(bytes, "ThpCodeEntryCommitment");
    return {readBytesIf(m.has_commitment(), m.commitment())};
}

qvcommon::Bytes ThpCodeEntryCommitment::toBuffer() const {
    pb::ThpCodeEntryCommitment m;
    if (commitment)
        m.set_commitment(asString(*commitment));
    return encodeMessage(m);
}

ThpCodeEntryChallenge ThpCodeEntryChallenge::fromBuffer(qvcommon::ByteView bytes) {
    const auto m = parse<pb::ThpCodeEntryChallenge>(bytes, "ThpCodeEntryChallenge");
    return {readBytesIf(m.has_challenge(), m.challenge())};
}

qvcommon::Bytes ThpCodeEntryChallenge::toBuffer() const {
    pb::ThpCodeEntryChallenge m;
    if (challenge)
        m.set_challenge(asString(*challenge));
    return encodeMessage(m);
}

ThpCodeEntryCpaceTrezor ThpCodeEntryCpaceTrezor::fromBuffer(qvcommon::ByteView bytes) {
    const auto m = parse<pb::ThpCodeEntryCpaceTrezor>(bytes, "ThpCodeEntryCpaceTrezor");
    return {readBytesIf(m.has_cpace_trezor_public_key(), m.cpace_trezor_public_key())};
}

qvcommon::Bytes ThpCodeEntryCpaceTrezor::toBuffer() const {
    pb::ThpCodeEntryCpaceTrezor m;
    if (cpaceTrezorPublicKey)
        m.set_cpace_trezor_public_key(asString(*cpaceTrezorPublicKey));
    return encodeMessage(m);
}

ThpCodeEntryCpaceHostTag ThpCodeEntryCpaceHostTag::fromBuffer(qvcommon::ByteView bytes) {
    const auto m = parse<pb::ThpCodeEntryCpaceHostTag>(bytes, "ThpCodeEntryCpaceHostTag");
    return {readBytesIf(m.has_cpace_host_public_key(), m.cpace_host_public_key()),
            readBytesIf(m.has_tag(), m.tag())};
}

qvcommon::Bytes ThpCodeEntryCpaceHostTag::toBuffer() const {
    pb::ThpCodeEntryCpaceHostTag m;
    if (cpaceHostPublicKey)
        m.set_cpace_host_public_key(asString(*cpaceHostPublicKey));
    if (tag)
        m.set_tag(asString(*tag));
    return encodeMessage(m);
}

ThpCodeEntrySecret ThpCodeEntrySecret::fromBuffer(qvcommon::ByteView bytes) {
    const auto m = parse<pb::ThpCodeEntrySecret>(bytes, "ThpCodeEntrySecret");
    return {readBytesIf(m.has_secret(), m.secret())};
}

qvcommon::Bytes ThpCodeEntrySecret::toBuffer() const {
    pb::ThpCodeEntrySecret m;
    if (secret)
        m.set_secret(asString(*secret));
    return encodeMessage(m);
}

} // namespace qvtrezor
