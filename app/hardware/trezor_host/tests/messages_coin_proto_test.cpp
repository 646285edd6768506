// The wire details the coin flows rely on in the generated Bitcoin and Monero messages: defaults,
// presence, unpacked repeated scalars and the declared fields of device answers.

#include <trezor_messages/messages_bitcoin.pb.h>
#include <trezor_messages/messages_monero.pb.h>

#include <gtest/gtest.h>

#include <string>

namespace {

namespace btc = hw::trezor::messages::bitcoin;
namespace xmr = hw::trezor::messages::monero;

std::string bytes(std::initializer_list<unsigned char> list) {
    return std::string(list.begin(), list.end());
}

std::string encode(const google::protobuf::MessageLite& message) {
    std::string out;
    EXPECT_TRUE(message.SerializePartialToString(&out));
    return out;
}

TEST(CoinMessages, BitcoinDefaultsReadWhenAbsent) {
    EXPECT_EQ(btc::GetPublicKey().coin_name(), "Bitcoin");
    EXPECT_EQ(btc::SignMessage().script_type(), btc::SPENDADDRESS);
    EXPECT_EQ(btc::SignTx().version(), 1u);
    EXPECT_TRUE(btc::SignTx().serialize());
    EXPECT_EQ(btc::TxInput().sequence(), 0xFFFFFFFFu);
    EXPECT_EQ(btc::TxOutput().script_type(), btc::PAYTOADDRESS);
    // Defaults are never written: an output without address or path carries neither field.
    btc::TxOutput output;
    output.set_amount(5);
    EXPECT_EQ(encode(output), bytes({0x18, 0x05}));
}

TEST(CoinMessages, TxRequestReportsPresenceOfItsSerializedPart) {
    // request_type TXFINISHED, serialized { serialized_tx = 0xAA } and nothing else.
    btc::TxRequest request;
    ASSERT_TRUE(request.ParsePartialFromString(bytes({0x08, 0x03, 0x1A, 0x03, 0x1A, 0x01, 0xAA})));
    EXPECT_EQ(request.request_type(), btc::TxRequest::TXFINISHED);
    EXPECT_FALSE(request.has_details());
    ASSERT_TRUE(request.has_serialized());
    EXPECT_FALSE(request.serialized().has_signature_index());
    EXPECT_EQ(request.serialized().signature_index(), 0u);
    EXPECT_EQ(request.serialized().serialized_tx(), bytes({0xAA}));
}

TEST(CoinMessages, PublicKeyDecodesItsDeclaredNode) {
    // node { depth 1, fingerprint 2, child_num 3, chain_code 0x04, public_key 0x06 }, xpub "x", root 9.
    btc::PublicKey key;
    ASSERT_TRUE(key.ParsePartialFromString(bytes({0x0A, 0x0C, 0x08, 0x01, 0x10, 0x02, 0x18, 0x03, 0x22, 0x01,
                                                  0x04, 0x32, 0x01, 0x06, 0x12, 0x01, 'x', 0x18, 0x09})));
    EXPECT_EQ(key.node().child_num(), 3u);
    EXPECT_EQ(key.node().public_key(), bytes({0x06}));
    EXPECT_EQ(key.xpub(), "x");
    EXPECT_EQ(key.root_fingerprint(), 9u);
}

TEST(CoinMessages, MoneroRepeatedScalarsAreUnpackedAndZeroVersionIsWritten) {
    xmr::MoneroTransactionInitRequest init;
    init.set_version(0);
    init.add_address_n(0x8000002C);
    init.add_address_n(1);
    EXPECT_EQ(encode(init), bytes({0x08, 0x00, 0x10, 0xAC, 0x80, 0x80, 0x80, 0x08, 0x10, 0x01}));

    xmr::MoneroGetWatchKey watch;
    watch.add_address_n(7);
    EXPECT_EQ(encode(watch), bytes({0x08, 0x07}));

    xmr::MoneroTransactionRsigData rsig;
    rsig.add_grouping(1);
    rsig.add_grouping(2);
    EXPECT_EQ(encode(rsig), bytes({0x18, 0x01, 0x18, 0x02}));
}

TEST(CoinMessages, MoneroAnswersDecodeTheirTags) {
    // kis { iv 0x01, blob 0x03 }: there is no tag 2.
    xmr::MoneroKeyImageSyncStepAck step;
    ASSERT_TRUE(step.ParsePartialFromString(bytes({0x0A, 0x06, 0x0A, 0x01, 0x01, 0x1A, 0x01, 0x03})));
    ASSERT_EQ(step.kis_size(), 1);
    EXPECT_EQ(step.kis(0).iv(), bytes({0x01}));
    EXPECT_EQ(step.kis(0).blob(), bytes({0x03}));

    // rv { txn_fee 10, rv_type 6 } under tag 4, then full_message_hash under tag 5.
    xmr::MoneroTransactionAllOutSetAck allOut;
    ASSERT_TRUE(allOut.ParsePartialFromString(bytes({0x22, 0x04, 0x08, 0x0A, 0x18, 0x06, 0x2A, 0x01, 0xFF})));
    EXPECT_EQ(allOut.rv().txn_fee(), 10u);
    EXPECT_EQ(allOut.rv().rv_type(), 6u);
    EXPECT_EQ(allOut.full_message_hash(), bytes({0xFF}));
}

} // namespace
