#include "hardware/trezor_host/operations/thp_state.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qvtrezor;

namespace {

ThpCredentials credential(const std::string& tag, std::optional<bool> autoconnect) {
    return {"aa" + tag, "bb" + tag, "cc" + tag, autoconnect};
}

std::string text(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

TEST(ThpState, BitsAndNoncesMoveOnlyInTheirOwnDirection) {
    ThpState state;
    EXPECT_EQ(state.channel, 0xFFFF);
    EXPECT_EQ(state.sendNonce, 0u);
    EXPECT_EQ(state.recvNonce, 1u);
    EXPECT_EQ(state.phase, ThpPhase::handshake);
    EXPECT_FALSE(state.paired);
    EXPECT_FALSE(state.handshakeCredentials);

    state.sync(ThpDirection::send);
    EXPECT_EQ((std::vector<int>{state.sendBit, state.sendAckBit, state.recvBit, state.recvAckBit}),
              (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(state.sendNonce, 1u);
    EXPECT_EQ(state.recvNonce, 1u);

    state.sync(ThpDirection::receive);
    state.sync(ThpDirection::send);
    EXPECT_EQ((std::vector<int>{state.sendBit, state.sendAckBit, state.recvBit, state.recvAckBit}),
              (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(state.sendNonce, 2u);
    EXPECT_EQ(state.recvNonce, 2u);

    state.updateSyncBit(ThpDirection::receive);
    state.updateAckBit(ThpDirection::send);
    state.updateNonce(ThpDirection::receive);
    EXPECT_EQ((std::vector<int>{state.sendBit, state.sendAckBit, state.recvBit, state.recvAckBit}),
              (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(state.sendNonce, 2u);
    EXPECT_EQ(state.recvNonce, 3u);
}

TEST(ThpState, SessionIdsRunFromOneTo255AndStartAgainAtOne) {
    ThpState state;
    EXPECT_EQ(state.sessionId, 0) << "messages before any session carry id 0";
    std::vector<int> ids;
    for (int i = 0; i < 256; ++i) {
        ids.push_back(state.createNewSessionId());
        ASSERT_EQ(state.sessionId, ids.back());
    }
    std::vector<int> expected;
    for (int id = 1; id <= 255; ++id)
        expected.push_back(id);
    expected.push_back(1);
    EXPECT_EQ(ids, expected);
}

TEST(ThpState, HandshakeCredentialsMergeOnlyTheGivenFields) {
    ThpState state;
    ThpHandshakeCredentials first;
    first.handshakeHash = qvcommon::Bytes(32, 0x11);
    first.pairingMethods = std::vector<ThpPairingMethod>{ThpPairingMethod::CodeEntry};
    state.updateHandshakeCredentials(first);

    ASSERT_TRUE(state.handshakeCredentials);
    const auto& created = *state.handshakeCredentials;
    EXPECT_EQ(created.handshakeHash, qvcommon::Bytes(32, 0x11));
    EXPECT_EQ(created.pairingMethods, std::vector<ThpPairingMethod>{ThpPairingMethod::CodeEntry});
    EXPECT_EQ(created.codeCommitment, qvcommon::Bytes{}) << "a new record holds empty byte strings";
    EXPECT_EQ(created.hostToDeviceKey, qvcommon::SecureBytes{});
    EXPECT_EQ(created.cpaceTrezorPublicKey, qvcommon::Bytes{});

    ThpHandshakeCredentials second;
    second.handshakeHash = qvcommon::Bytes(32, 0x22);
    second.hostToDeviceKey = qvcommon::SecureBytes(32, 0x33);
    state.updateHandshakeCredentials(second);
    const auto& merged = *state.handshakeCredentials;
    EXPECT_EQ(merged.handshakeHash, qvcommon::Bytes(32, 0x22));
    EXPECT_EQ(merged.hostToDeviceKey, qvcommon::SecureBytes(32, 0x33));
    EXPECT_EQ(merged.pairingMethods, std::vector<ThpPairingMethod>{ThpPairingMethod::CodeEntry})
        << "fields not given are kept";
    EXPECT_EQ(merged.deviceToHostKey, qvcommon::SecureBytes{});

    EXPECT_EQ(merged.copyWith(ThpHandshakeCredentials{}), merged);
}

TEST(ThpState, PairingCredentialsAreAppendedAndOnlyAutoconnectOnesAreWritten) {
    ThpState state;
    state.setPairingCredentials({credential("1", std::nullopt), credential("2", true)});
    state.setPairingCredentials({credential("3", false), credential("2", true)});
    EXPECT_EQ(state.credentials.size(), 4u) << "an entry given twice is held twice";

    const QJsonObject map = state.toMap();
    QStringList keys = map.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"channel", "credentials", "piggybackAckEnabled", "properties", "recvAckBit",
                                 "recvBit", "recvNonce", "sendAckBit", "sendBit", "sendNonce"}));
    const QJsonArray written = map.value("credentials").toArray();
    ASSERT_EQ(written.size(), 2);
    const QJsonObject first = written.at(0).toObject();
    EXPECT_EQ(first.value("trezorStaticPublicKey").toString(), "aa2");
    EXPECT_EQ(first.value("credential").toString(), "bb2");
    EXPECT_EQ(first.value("hostStaticKey").toString(), "cc2");
    EXPECT_EQ(first.value("autoconnect"), QJsonValue(true));
    EXPECT_TRUE(map.value("properties").isNull());
    EXPECT_EQ(map.value("channel"), QJsonValue(0xFFFF));
    EXPECT_EQ(map.value("recvNonce"), QJsonValue(1));
    EXPECT_EQ(map.value("piggybackAckEnabled"), QJsonValue(false));
}

TEST(ThpState, OneOfTwoCredentialsWithoutAutoconnectLeavesOneInTheMap) {
    ThpState state;
    state.setPairingCredentials({credential("1", true), credential("2", std::nullopt)});
    EXPECT_EQ(state.toMap().value("credentials").toArray().size(), 1);
}

TEST(ThpState, RestoredStateKeepsPropertiesAndCredentialsAndStartsANewChannel) {
    ThpState saved;
    ThpDeviceProperties properties;
    properties.internalModel = "T3W1";
    properties.modelVariant = 3;
    properties.protocolVersionMajor = 2;
    properties.protocolVersionMinor = 0;
    properties.pairingMethods = {ThpPairingMethod::CodeEntry, ThpPairingMethod::NFC};
    saved.properties = properties;
    saved.setPairingCredentials({credential("1", true), credential("2", false)});
    saved.channel = 0x1234;
    saved.sync(ThpDirection::send);
    saved.sync(ThpDirection::receive);

    const QJsonObject written = saved.toMap().value("properties").toObject();
    EXPECT_EQ(written.value("1").toString(), "T3W1");
    EXPECT_EQ(written.value("5").toArray(), (QJsonArray{2, 4})) << "pairing methods by number";

    const ThpState restored = ThpState::fromJson(text(saved.toMap()));
    ASSERT_TRUE(restored.properties);
    EXPECT_EQ(*restored.properties, properties);
    EXPECT_EQ(restored.credentials, std::vector<ThpCredentials>{credential("1", true)});
    EXPECT_EQ(restored.channel, 0xFFFF);
    EXPECT_EQ(restored.sendNonce, 0u);
    EXPECT_EQ(restored.recvNonce, 1u);
    EXPECT_EQ(restored.sendBit + restored.recvBit + restored.sendAckBit + restored.recvAckBit, 0);
    EXPECT_FALSE(restored.handshakeCredentials);
}

TEST(ThpState, FromJsonIgnoresChannelBitsAndNoncesAndTakesWhatIsThere) {
    struct Case {
        const char* text;
        std::size_t credentials;
        std::optional<bool> firstAutoconnect;
    };
    const std::vector<Case> cases = {
        {R"({"channel":5,"sendBit":1,"recvAckBit":1,"sendNonce":9,"recvNonce":7})", 0, std::nullopt},
        {R"({})", 0, std::nullopt},
        {R"({"properties":null,"credentials":[]})", 0, std::nullopt},
        {R"({"credentials":[{"trezorStaticPublicKey":"ab","credential":"cd","hostStaticKey":"ef","autoconnect":null}]})",
         1, std::nullopt},
        {R"({"credentials":[{"trezorStaticPublicKey":"ab","credential":"cd","hostStaticKey":"ef","autoconnect":false}]})",
         1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ThpState state = ThpState::fromJson(c.text);
        EXPECT_EQ(state.channel, 0xFFFF);
        EXPECT_EQ(state.sendNonce, 0u);
        EXPECT_EQ(state.recvNonce, 1u);
        EXPECT_EQ(state.sendBit + state.recvAckBit, 0);
        EXPECT_FALSE(state.properties);
        ASSERT_EQ(state.credentials.size(), c.credentials);
        if (c.credentials) {
            EXPECT_EQ(state.credentials[0].autoconnect, c.firstAutoconnect);
        }
    }
}

TEST(ThpState, FromJsonRefusesIllTypedTextsWhole) {
    const std::vector<const char*> texts = {
        "",
        "not json",
        "[]",
        "5",
        R"({"credentials":{}})",
        R"({"credentials":[5]})",
        R"({"credentials":[{"trezorStaticPublicKey":1,"credential":"cd","hostStaticKey":"ef"}]})",
        R"({"credentials":[{"trezorStaticPublicKey":"ab","credential":"cd"}]})",
        R"({"credentials":[{"trezorStaticPublicKey":"ab","credential":"cd","hostStaticKey":"ef","autoconnect":"yes"}]})",
        // A good credential before a bad one is not kept either.
        R"({"credentials":[{"trezorStaticPublicKey":"ab","credential":"cd","hostStaticKey":"ef","autoconnect":true},
                           {"trezorStaticPublicKey":"ab","credential":null,"hostStaticKey":"ef"}]})",
        R"({"properties":"T3W1"})",
        R"({"properties":{"1":5}})",
    };
    for (const char* t : texts)
        EXPECT_THROW(ThpState::fromJson(t), ThpStateTypeError) << t;
}
