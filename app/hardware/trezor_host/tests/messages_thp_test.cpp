#include "hardware/trezor_host/messages/thp_device_properties_json.h"
#include "hardware/trezor_host/messages/thp_messages.h"
#include "hardware/trezor_host/messages/trezor_exception.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <vector>

namespace qvtrezor {
namespace {

using Bytes = qvcommon::Bytes;

TEST(ThpMessages, EmptyPassphraseIsAPresentField) {
    EXPECT_EQ((ThpCreateNewSession{std::string(), std::nullopt, std::nullopt}.toBuffer()), (Bytes{0x0A, 0x00}));
    EXPECT_EQ(ThpCreateNewSession{}.toBuffer(), Bytes{});
    EXPECT_EQ((ThpCreateNewSession{std::nullopt, true, std::nullopt}.toBuffer()), (Bytes{0x10, 0x01}));

    EXPECT_EQ(ThpCreateNewSession::fromBuffer(Bytes{0x0A, 0x00}).passphrase, std::string());
    EXPECT_EQ(ThpCreateNewSession::fromBuffer(Bytes{}).passphrase, std::nullopt);
}

TEST(ThpMessages, HostMessagesEncodeTheirFieldNumbers) {
    struct Case {
        Bytes encoded;
        Bytes expected;
    };
    const std::vector<Case> cases{
        {ThpSelectMethod{ThpPairingMethod::CodeEntry}.toBuffer(), {0x08, 0x02}},
        {ThpPairingRequest{std::string("h"), std::string("a")}.toBuffer(),
         {0x0A, 0x01, 'h', 0x12, 0x01, 'a'}},
        {ThpCredentialRequest{Bytes{0x01, 0x02}, true, Bytes{0x03}}.toBuffer(),
         {0x0A, 0x02, 0x01, 0x02, 0x10, 0x01, 0x1A, 0x01, 0x03}},
        {ThpCodeEntryChallenge{Bytes{0xC0}}.toBuffer(), {0x0A, 0x01, 0xC0}},
        {ThpCodeEntryCpaceHostTag{Bytes{0x01}, Bytes{0x02}}.toBuffer(), {0x0A, 0x01, 0x01, 0x12, 0x01, 0x02}},
        {ThpHandshakeCompletionReqNoisePayload{Bytes{0xAB}}.toBuffer(), {0x0A, 0x01, 0xAB}},
        {ThpEndRequest{}.toBuffer(), {}},
        // Required fields are not enforced: an empty request encodes to nothing.
        {ThpPairingRequest{}.toBuffer(), {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].encoded, cases[i].expected) << "case " << i;
}

TEST(ThpMessages, DeviceAnswersDecode) {
    const auto response = ThpCredentialResponse::fromBuffer(Bytes{0x0A, 0x01, 0xAA, 0x12, 0x02, 0xBB, 0xCC});
    EXPECT_EQ(response.trezorStaticPublicKey, (Bytes{0xAA}));
    EXPECT_EQ(response.credential, (Bytes{0xBB, 0xCC}));
    EXPECT_EQ(ThpCodeEntryCommitment::fromBuffer(Bytes{0x0A, 0x01, 0x11}).commitment, (Bytes{0x11}));
    EXPECT_EQ(ThpCodeEntryCpaceTrezor::fromBuffer(Bytes{0x0A, 0x01, 0x22}).cpaceTrezorPublicKey,
              (Bytes{0x22}));
    EXPECT_EQ(ThpCodeEntrySecret::fromBuffer(Bytes{0x0A, 0x01, 0x33}).secret, (Bytes{0x33}));
    // A required field missing on the wire decodes as absent.
    EXPECT_EQ(ThpCredentialResponse::fromBuffer(Bytes{}), ThpCredentialResponse{});
    EXPECT_THROW(ThpCredentialResponse::fromBuffer(Bytes{0x0A, 0x05, 0x01}), TrezorProtocolException);
    EXPECT_THROW(ThpDeviceProperties::fromBuffer(Bytes{0x18}), TrezorProtocolException);
}

TEST(ThpMessages, DevicePropertiesDecodeUnpackedAndPackedMethods) {
    // Model "T3W1", variant 0, version 2.0, methods 2 and 3 unpacked, then 7 (no member) and 4 packed.
    const Bytes wire{0x0A, 0x04, 'T',  '3',  'W',  '1',  0x10, 0x00, 0x18, 0x02,
                     0x20, 0x00, 0x28, 0x02, 0x28, 0x03, 0x2A, 0x02, 0x07, 0x04};
    const auto properties = ThpDeviceProperties::fromBuffer(wire);
    EXPECT_EQ(properties.internalModel, "T3W1");
    EXPECT_EQ(properties.modelVariant, 0u);
    EXPECT_EQ(properties.protocolVersionMajor, 2u);
    EXPECT_EQ(properties.protocolVersionMinor, 0u);
    EXPECT_EQ(properties.pairingMethods,
              (std::vector{ThpPairingMethod::CodeEntry, ThpPairingMethod::QrCode, ThpPairingMethod::NFC}));
    EXPECT_EQ(ThpDeviceProperties::fromBuffer(properties.toBuffer()), properties);
}

TEST(ThpMessages, DevicePropertiesJsonRoundTripKeyedByFieldNumber) {
    const ThpDeviceProperties properties{
        std::string("T3W1"), 0u, 2u, 1u, {ThpPairingMethod::CodeEntry, ThpPairingMethod::SkipPairing}};
    const QJsonObject json = thpDevicePropertiesToJson(properties);
    EXPECT_EQ(QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString(),
              R"({"1":"T3W1","2":0,"3":2,"4":1,"5":[2,1]})");
    EXPECT_EQ(thpDevicePropertiesFromJson(json), properties);

    // Absent fields stay absent both ways; unknown keys are ignored.
    EXPECT_TRUE(thpDevicePropertiesToJson(ThpDeviceProperties{}).isEmpty());
    const QJsonObject partial{{QStringLiteral("3"), 2}, {QStringLiteral("9"), QStringLiteral("x")}};
    EXPECT_EQ(thpDevicePropertiesFromJson(partial),
              (ThpDeviceProperties{std::nullopt, std::nullopt, 2u, std::nullopt, {}}));
}

TEST(ThpMessages, IllTypedDevicePropertiesJsonFails) {
    const std::vector<const char*> cases{
        R"([1])",      R"({"1":5})",          R"({"1":null})",  R"({"2":"7"})",
        R"({"2":-1})", R"({"2":4294967296})", R"({"3":1.5})",   R"({"4":true})",
        R"({"5":2})",  R"({"5":["2"]})",      R"({"5":[2,0]})", R"({"5":[5]})",
    };
    for (const char* text : cases) {
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
        const QJsonValue value =
            document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        EXPECT_THROW(thpDevicePropertiesFromJson(value), FieldNumberJsonError) << text;
    }
    // The largest 32-bit value still reads.
    EXPECT_EQ(thpDevicePropertiesFromJson(QJsonObject{{QStringLiteral("2"), 4294967295.0}}).modelVariant,
              4294967295u);
}

} // namespace
} // namespace qvtrezor
