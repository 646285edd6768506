// The Bitcoin flows against a scripted client: what each request carries, the request-and-acknowledge
// exchange with its signatures and serialized chunks, and every way a device answer breaks a run.

#include "connection_test_manager.h"
#include "scripted_trezor_client.h"

#include "hardware/trezor_host/bitcoin/trezor_bitcoin.h"
#include "hardware/trezor_host/messages/trezor_exception.h"

#include "psbt/bip_path.h"
#include "qvcommon/encoding.h"

#include <trezor_messages/messages_bitcoin.pb.h>

#include <gtest/gtest.h>


namespace {

using namespace qvtrezor;
using qvcommon::Bytes;
using trezortest::finished;
namespace pb = hw::trezor::messages::bitcoin;

using Sent = trezortest::SentMessage;
using ScriptedClient = trezortest::ScriptedTrezorClient;
using trezortest::parsed;

std::string str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

TrezorResponse txRequest(TxRequest request) {
    return {rawValue(TrezorMessageType::txRequest), request.toBuffer()};
}

TrezorResponse ask(TxRequestType type, std::uint32_t index = 0, std::optional<Bytes> txHash = std::nullopt) {
    return txRequest(
        {.requestType = type, .details = TxRequestDetailsType{.requestIndex = index, .txHash = txHash}});
}

const Bytes kPrevHash = {0x0A, 0x0B, 0x0C};
const std::string kPrevKey = "0a0b0c";

struct Transaction {
    std::vector<TrezorTxInput> inputs;
    std::vector<TrezorTxOutput> outputs;
    std::map<std::string, TrezorPrevTx> prevTxs;
};

Transaction twoInputs() {
    Transaction t;
    // The second input's name is not consulted: it still goes as native segwit.
    t.inputs = {{{0x80000054, 0x80000000, 0x80000000, 0, 0}, kPrevHash, 0, 1000, 0xFFFFFFFF, "SPENDWITNESS"},
                {{0x80000054, 0x80000000, 0x80000000, 0, 1}, kPrevHash, 1, 2000, 0xFFFFFFFD, "SPENDADDRESS"}};
    t.outputs = {{"bc1qexternal", std::nullopt, 2500, "PAYTOADDRESS"},
                 {std::nullopt, std::vector<std::uint32_t>{0x80000054, 0x80000000, 0x80000000, 1, 0}, 400,
                  "PAYTOWITNESS"},
                 {"bc1qother", std::nullopt, 50, "PAYTOSOMETHING"}};
    t.prevTxs[kPrevKey] = TrezorPrevTx{{2, 7, 1, 2},
                                       {{Bytes{0x01, 0x02}, 3, Bytes{0x51}, 0xFFFFFFFE}},
                                       {{1000, Bytes{0x00, 0x14}}, {2000, Bytes{0x00, 0x15}}},
                                       Bytes{0xE0, 0xE1, 0xE2, 0xE3}};
    return t;
}

TrezorSignedTx sign(ScriptedClient& client, const Transaction& t) {
    return finished(bitcoinSignTransaction(client, t.inputs, 9, t.outputs, t.prevTxs, 2));
}

std::string failureOf(ScriptedClient& client, const Transaction& t) {
    try {
        sign(client, t);
    } catch (const TrezorProtocolException& e) {
        return e.message();
    }
    return "no failure";
}

TEST(BitcoinFlows, TheFirstLevelOfThePathDecidesTheScriptType) {
    const struct {
        const char* path;
        pb::InputScriptType expected;
    } cases[] = {
        {"m/44'/0'/0'", pb::SPENDADDRESS}, {"m/49'/0'/0'", pb::SPENDP2SHWITNESS},
        {"m/84'/0'/0'", pb::SPENDWITNESS}, {"m/86'/0'/0'", pb::SPENDTAPROOT},
        {"m/44/0/0", pb::SPENDWITNESS},    {"m/86/0", pb::SPENDWITNESS},
        {"m/0'/44'", pb::SPENDWITNESS},
    };
    for (const auto& c : cases) {
        auto client = std::make_shared<ScriptedClient>();
        pb::PublicKey key;
        key.set_xpub("xpub-of-the-device");
        key.set_root_fingerprint(0x73C5DA0A);
        client->answers.push_back({rawValue(TrezorMessageType::publicKey), encodeMessage(key)});
        pb::MessageSignature signature;
        signature.set_address("ignored");
        signature.set_signature("\x1f\x02");
        client->answers.push_back({rawValue(TrezorMessageType::messageSignature), encodeMessage(signature)});

        TrezorBitcoinFlows flows(client);
        const auto [xpub, fingerprint] = finished(flows.getPublicKey(c.path, std::nullopt));
        EXPECT_EQ(xpub, "xpub-of-the-device");
        EXPECT_EQ(fingerprint, 0x73C5DA0Au);
        EXPECT_EQ(finished(flows.signMessage(c.path, Bytes{'h', 'i'})), (Bytes{0x1F, 0x02}));

        ASSERT_EQ(client->sent.size(), 2u);
        EXPECT_EQ(client->sent[0].type, TrezorMessageType::getPublicKey);
        const auto get = parsed<pb::GetPublicKey>(client->sent[0]);
        EXPECT_EQ(get.script_type(), c.expected) << c.path;
        EXPECT_EQ(std::vector<std::uint32_t>(get.address_n().begin(), get.address_n().end()),
                  qvcommon::BIPPath::fromString(c.path).path());
        EXPECT_TRUE(get.has_show_display() && !get.show_display());
        EXPECT_TRUE(get.has_coin_name());
        EXPECT_EQ(get.coin_name(), "Bitcoin");
        EXPECT_FALSE(get.has_ignore_xpub_magic());

        EXPECT_EQ(client->sent[1].type, TrezorMessageType::signMessage);
        const auto message = parsed<pb::SignMessage>(client->sent[1]);
        EXPECT_EQ(message.script_type(), c.expected) << c.path;
        EXPECT_EQ(message.message(), "hi");
        EXPECT_EQ(message.coin_name(), "Bitcoin");
        EXPECT_TRUE(message.has_no_script_type() && !message.no_script_type());
        EXPECT_TRUE(message.has_chunkify() && !message.chunkify());
    }
}

TEST(BitcoinFlows, TheServiceInterfaceSendsIgnoreXpubMagicOnlyWhenAskedAndMapsItsRecords) {
    auto client = std::make_shared<ScriptedClient>();
    pb::PublicKey key;
    key.set_xpub("x");
    for (int i = 0; i < 2; ++i)
        client->answers.push_back({rawValue(TrezorMessageType::publicKey), encodeMessage(key)});
    TrezorBitcoin device(client);
    EXPECT_EQ(finished(device.getPublicKey("m/84'/0'/3'", true)).xpub, "x");
    EXPECT_EQ(finished(device.getPublicKey("m/84'/0'/0'")).rootFingerprint, 0u);
    EXPECT_TRUE(parsed<pb::GetPublicKey>(client->sent[0]).ignore_xpub_magic());
    EXPECT_FALSE(parsed<pb::GetPublicKey>(client->sent[1]).has_ignore_xpub_magic());
    EXPECT_THROW(finished(device.getPublicKey("m/x")), std::exception);

    // One input, a change output: the records arrive as the device's messages.
    client->sent.clear();
    client->answers = {
        ask(TxRequestType::TXINPUT), ask(TxRequestType::TXOUTPUT), ask(TxRequestType::TXMETA, 0, kPrevHash),
        ask(TxRequestType::TXOUTPUT, 0, kPrevHash),
        txRequest({.requestType = TxRequestType::TXFINISHED,
                   .serialized = TxRequestSerializedType{
                       .signatureIndex = 0, .signature = Bytes{0x30}, .serializedTx = Bytes{0x02, 0x00}}})};
    qv::TrezorPrevTx prev{.version = 1,
                          .lockTime = 0,
                          .inputsCount = 0,
                          .outputsCount = 1,
                          .inputs = {},
                          .outputs = {{777, Bytes{0x00, 0x14}}},
                          .extraData = std::nullopt};
    const Bytes raw = finished(device.signTransaction(
        {{{0x80000054, 1}, kPrevHash, 0, 777, 0xFFFFFFFF, qv::TrezorInputScriptType::SPENDTAPROOT}}, 5,
        {{std::nullopt, {0x80000054, 2}, 700, qv::TrezorOutputScriptType::PAYTOWITNESS}}, {{kPrevKey, prev}},
        2));
    EXPECT_EQ(raw, (Bytes{0x02, 0x00}));
    ASSERT_EQ(client->sent.size(), 5u);
    const auto signTx = parsed<pb::SignTx>(client->sent[0]);
    EXPECT_EQ(signTx.inputs_count(), 1u);
    EXPECT_EQ(signTx.outputs_count(), 1u);
    EXPECT_EQ(signTx.lock_time(), 5u);
    EXPECT_EQ(signTx.version(), 2u);
    EXPECT_EQ(parsed<pb::TxAckInput>(client->sent[1]).tx().input().script_type(), pb::SPENDWITNESS);
    const auto change = parsed<pb::TxAckOutput>(client->sent[2]).tx().output();
    EXPECT_EQ(change.script_type(), pb::PAYTOWITNESS);
    EXPECT_FALSE(change.has_address());
    EXPECT_EQ(change.address_n_size(), 2);
    EXPECT_EQ(parsed<pb::TxAckPrevMeta>(client->sent[3]).tx().outputs_count(), 1u);
    EXPECT_EQ(parsed<pb::TxAckPrevOutput>(client->sent[4]).tx().output().amount(), 777u);
}

TEST(BitcoinFlows, AFullExchangeCollectsSignaturesAndEveryChunkUpToTheLastOne) {
    const Transaction t = twoInputs();
    ScriptedClient client;
    client.answers = {
        ask(TxRequestType::TXINPUT, 0),
        ask(TxRequestType::TXMETA, 0, kPrevHash),
        ask(TxRequestType::TXINPUT, 0, kPrevHash),
        ask(TxRequestType::TXOUTPUT, 1, kPrevHash),
        txRequest(
            {.requestType = TxRequestType::TXEXTRADATA,
             .details = TxRequestDetailsType{.txHash = kPrevHash, .extraDataLen = 2, .extraDataOffset = 1}}),
        ask(TxRequestType::TXINPUT, 1),
        ask(TxRequestType::TXOUTPUT, 0),
        ask(TxRequestType::TXOUTPUT, 1),
        ask(TxRequestType::TXOUTPUT, 2),
        // A signature and a chunk in one turn, then a later signature replacing the first of input 0.
        txRequest({.requestType = TxRequestType::TXINPUT,
                   .details = TxRequestDetailsType{.requestIndex = 1},
                   .serialized = TxRequestSerializedType{.signatureIndex = 0,
                                                         .signature = Bytes{0xAA},
                                                         .serializedTx = Bytes{0x01}}}),
        txRequest({.requestType = TxRequestType::TXINPUT,
                   .serialized = TxRequestSerializedType{.signatureIndex = 1, .signature = Bytes{0xBB}}}),
        txRequest({.requestType = TxRequestType::TXOUTPUT,
                   .serialized = TxRequestSerializedType{.signatureIndex = 0,
                                                         .signature = Bytes{0xCC},
                                                         .serializedTx = Bytes{0x02, 0x03}}}),
        txRequest({.requestType = TxRequestType::TXFINISHED,
                   .serialized = TxRequestSerializedType{.serializedTx = Bytes{0x04}}}),
    };
    EXPECT_EQ(sign(client, t).serializedTx, (Bytes{0x01, 0x02, 0x03, 0x04}));
    ASSERT_EQ(client.sent.size(), 13u);

    const auto signTx = parsed<pb::SignTx>(client.sent[0]);
    EXPECT_EQ(client.sent[0].type, TrezorMessageType::signTx);
    EXPECT_EQ(signTx.inputs_count(), 2u);
    EXPECT_EQ(signTx.outputs_count(), 3u);
    EXPECT_EQ(signTx.coin_name(), "Bitcoin");
    EXPECT_EQ(signTx.version(), 2u);
    EXPECT_TRUE(signTx.has_lock_time());
    EXPECT_EQ(signTx.lock_time(), 9u);
    for (std::size_t i = 1; i < client.sent.size(); ++i)
        EXPECT_EQ(client.sent[i].type, TrezorMessageType::txAck) << i;

    const auto input0 = parsed<pb::TxAckInput>(client.sent[1]).tx().input();
    EXPECT_EQ(input0.prev_hash(), str(kPrevHash));
    EXPECT_EQ(input0.amount(), 1000u);
    EXPECT_EQ(input0.address_n_size(), 5);
    const auto meta = parsed<pb::TxAckPrevMeta>(client.sent[2]).tx();
    EXPECT_EQ(meta.version(), 2u);
    EXPECT_EQ(meta.lock_time(), 7u);
    EXPECT_EQ(meta.inputs_count(), 1u);
    EXPECT_EQ(meta.outputs_count(), 2u);
    EXPECT_FALSE(meta.has_extra_data_len());
    const auto prevInput = parsed<pb::TxAckPrevInput>(client.sent[3]).tx().input();
    EXPECT_EQ(prevInput.prev_hash(), str({0x01, 0x02}));
    EXPECT_EQ(prevInput.prev_index(), 3u);
    EXPECT_EQ(prevInput.script_sig(), "\x51");
    EXPECT_EQ(prevInput.sequence(), 0xFFFFFFFEu);
    const auto prevOutput = parsed<pb::TxAckPrevOutput>(client.sent[4]).tx().output();
    EXPECT_EQ(prevOutput.amount(), 2000u);
    EXPECT_EQ(prevOutput.script_pubkey(), str({0x00, 0x15}));
    EXPECT_EQ(parsed<pb::TxAckPrevExtraData>(client.sent[5]).tx().extra_data_chunk(), str({0xE1, 0xE2}));

    const auto input1 = parsed<pb::TxAckInput>(client.sent[6]).tx().input();
    EXPECT_EQ(input1.script_type(), pb::SPENDWITNESS);
    EXPECT_EQ(input1.sequence(), 0xFFFFFFFDu);
    EXPECT_EQ(input1.prev_index(), 1u);

    const auto external = parsed<pb::TxAckOutput>(client.sent[7]).tx().output();
    EXPECT_EQ(external.address(), "bc1qexternal");
    EXPECT_EQ(external.address_n_size(), 0);
    EXPECT_TRUE(external.has_script_type());
    EXPECT_EQ(external.script_type(), pb::PAYTOADDRESS);
    const auto change = parsed<pb::TxAckOutput>(client.sent[8]).tx().output();
    EXPECT_FALSE(change.has_address());
    EXPECT_EQ(change.address_n_size(), 5);
    EXPECT_EQ(change.script_type(), pb::PAYTOWITNESS);
    // A name outside the seven leaves the script type to the device's default.
    const auto unknown = parsed<pb::TxAckOutput>(client.sent[9]).tx().output();
    EXPECT_FALSE(unknown.has_script_type());
    EXPECT_EQ(unknown.amount(), 50u);
}

TEST(BitcoinFlows, DeviceAnswersThatBreakTheRunFailWithTheirText) {
    const std::string unsupported = " (original-transaction / payment-request flows are not implemented)";
    const struct {
        const char* name;
        std::vector<TrezorResponse> answers;
        std::string expected;
    } cases[] = {
        {"only input 1 signed",
         {txRequest({.requestType = TxRequestType::TXFINISHED,
                     .serialized = TxRequestSerializedType{.signatureIndex = 1, .signature = Bytes{0x30}}})},
         "Missing signatures for inputs (0)"},
        {"nothing signed", {ask(TxRequestType::TXFINISHED)}, "Missing signatures for inputs (0, 1)"},
        {"unknown previous transaction before an out-of-range index",
         {ask(TxRequestType::TXINPUT, 9, Bytes{0xDE, 0xAD})},
         "Device requested unknown previous transaction dead"},
        {"metadata without a hash",
         {ask(TxRequestType::TXMETA)},
         "Device requested unknown previous transaction "},
        {"input 7 of 2", {ask(TxRequestType::TXINPUT, 7)}, "Device requested input 7, but only 2 exist"},
        {"output 3 of 3", {ask(TxRequestType::TXOUTPUT, 3)}, "Device requested output 3, but only 3 exist"},
        {"previous input 1 of 1",
         {ask(TxRequestType::TXINPUT, 1, kPrevHash)},
         "Device requested previous input 1, but only 1 exist"},
        {"previous output 2 of 2",
         {ask(TxRequestType::TXOUTPUT, 2, kPrevHash)},
         "Device requested previous output 2, but only 2 exist"},
        {"original input",
         {ask(TxRequestType::TXORIGINPUT)},
         "Unsupported TxRequest type TXORIGINPUT" + unsupported},
        {"original output",
         {ask(TxRequestType::TXORIGOUTPUT)},
         "Unsupported TxRequest type TXORIGOUTPUT" + unsupported},
        {"payment request",
         {ask(TxRequestType::TXPAYMENTREQ)},
         "Unsupported TxRequest type TXPAYMENTREQ" + unsupported},
        {"another message", {ask(TxRequestType::TXINPUT), {12, {}}}, "Unexpected message type 12"},
        {"signature for input 2 of 2",
         {txRequest({.requestType = TxRequestType::TXINPUT,
                     .serialized = TxRequestSerializedType{.signatureIndex = 2, .signature = Bytes{0x30}}})},
         "Device sent a signature for input 2, but only 2 exist"},
        {"extra data past its end",
         {txRequest({.requestType = TxRequestType::TXEXTRADATA,
                     .details = TxRequestDetailsType{.txHash = kPrevHash,
                                                     .extraDataLen = 0xFFFFFFFF,
                                                     .extraDataOffset = 0xFFFFFFFF}})},
         "Device requested extra data 4294967295 to 8589934590, but only 4 bytes exist"},
        {"malformed request",
         {{rawValue(TrezorMessageType::txRequest), {0x12, 0x09}}},
         "Malformed TxRequest message"},
    };
    for (const auto& c : cases) {
        ScriptedClient client;
        client.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(failureOf(client, twoInputs()), c.expected) << c.name;
        EXPECT_TRUE(client.answers.empty()) << c.name;
    }
}

TEST(BitcoinFlows, ADeviceFailureEndsTheRunAsItCame) {
    // The scripted client raises what a real one raises for a `Failure` answer.
    class FailingClient : public ScriptedClient {
    public:
        QCoro::Task<TrezorResponse> call(Bytes message, TrezorMessageType type) override {
            sent.push_back({type, message});
            if (sent.size() == 2)
                throw TrezorFailureException(Failure(FailureType::Failure_ActionCancelled, "Cancelled"));
            co_return ask(TxRequestType::TXINPUT);
        }
    };
    FailingClient client;
    try {
        sign(client, twoInputs());
        FAIL() << "no failure";
    } catch (const TrezorFailureException& e) {
        EXPECT_EQ(e.code(), 4);
        EXPECT_EQ(e.message(), "Cancelled");
    }
    EXPECT_EQ(client.sent.size(), 2u);
}

} // namespace
