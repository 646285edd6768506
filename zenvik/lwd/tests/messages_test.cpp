// The wire form of the light-client messages, built byte by byte so that a change to a field number, a
// type or the decoder's rules shows here and not at a server.
#include "lwd/messages.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace zenvik::lwd;
using Bytes = std::vector<std::uint8_t>;

namespace {

void put_varint(Bytes& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}
void put_key(Bytes& out, std::uint32_t field, std::uint32_t wire) {
    put_varint(out, (field << 3) | wire);
}
void put_uint(Bytes& out, std::uint32_t field, std::uint64_t v) {
    put_key(out, field, 0);
    put_varint(out, v);
}
void put_len(Bytes& out, std::uint32_t field, const Bytes& payload) {
    put_key(out, field, 2);
    put_varint(out, payload.size());
    out.insert(out.end(), payload.begin(), payload.end());
}
void put_text(Bytes& out, std::uint32_t field, const std::string& s) {
    put_len(out, field, Bytes(s.begin(), s.end()));
}
Bytes filled(std::size_t n, std::uint8_t b) {
    return Bytes(n, b);
}
std::string str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

Bytes encoded(const google::protobuf::MessageLite& m) {
    Bytes out;
    encode(m, out, 1 << 20);
    return out;
}

// A CompactTx with one spend, one output, one Orchard and one Ironwood action and one issuance.
Bytes compact_tx_wire(bool with_unknown_fields) {
    Bytes tx;
    put_uint(tx, 1, 3);
    put_len(tx, 2, filled(32, 0x22));
    put_uint(tx, 3, 10000);
    Bytes spend;
    put_len(spend, 1, filled(32, 0x44));
    put_len(tx, 4, spend);
    Bytes output;
    put_len(output, 1, filled(32, 0x51));
    put_len(output, 2, filled(32, 0x52));
    put_len(output, 3, filled(52, 0x53));
    put_len(tx, 5, output);
    Bytes action;
    put_len(action, 1, filled(32, 0x61));
    put_len(action, 2, filled(32, 0x62));
    put_len(action, 3, filled(32, 0x63));
    put_len(action, 4, filled(52, 0x64));
    put_len(tx, 6, action);
    if (with_unknown_fields) {
        // What some servers put under 7 and 8: a list of transparent inputs and a varint.
        Bytes vin;
        put_len(vin, 1, filled(32, 0x77));
        put_uint(vin, 2, 1);
        put_len(tx, 7, vin);
        put_len(tx, 7, vin);
        put_uint(tx, 8, 12345);
    }
    Bytes ironwood;
    put_len(ironwood, 1, filled(32, 0x91));
    put_len(ironwood, 2, filled(32, 0x92));
    put_len(ironwood, 3, filled(32, 0x93));
    put_len(ironwood, 4, filled(52, 0x94));
    put_len(tx, 9, ironwood);
    Bytes note;
    put_len(note, 1, filled(43, 0xa1));
    put_uint(note, 2, 500);
    put_len(note, 3, filled(32, 0xa3));
    put_len(note, 4, filled(32, 0xa4));
    Bytes issuance;
    put_len(issuance, 1, filled(32, 0xb1));
    put_uint(issuance, 2, 1);
    put_len(issuance, 3, filled(33, 0xb3));
    put_uint(issuance, 4, 500);
    put_len(issuance, 5, note);
    put_len(tx, 10, issuance);
    return tx;
}

void expect_full_tx(const rpc::CompactTx& tx) {
    EXPECT_EQ(tx.index(), 3u);
    EXPECT_EQ(tx.hash(), str(filled(32, 0x22)));
    EXPECT_EQ(tx.fee(), 10000u);
    ASSERT_EQ(tx.spends_size(), 1);
    EXPECT_EQ(tx.spends(0).nf(), str(filled(32, 0x44)));
    ASSERT_EQ(tx.outputs_size(), 1);
    EXPECT_EQ(tx.outputs(0).cmu(), str(filled(32, 0x51)));
    EXPECT_EQ(tx.outputs(0).epk(), str(filled(32, 0x52)));
    EXPECT_EQ(tx.outputs(0).ciphertext(), str(filled(52, 0x53)));
    ASSERT_EQ(tx.actions_size(), 1);
    EXPECT_EQ(tx.actions(0).nullifier(), str(filled(32, 0x61)));
    EXPECT_EQ(tx.actions(0).ciphertext(), str(filled(52, 0x64)));
    ASSERT_EQ(tx.ironwood_actions_size(), 1);
    EXPECT_EQ(tx.ironwood_actions(0).cmx(), str(filled(32, 0x92)));
    EXPECT_EQ(tx.ironwood_actions(0).ephemeral_key(), str(filled(32, 0x93)));
    ASSERT_EQ(tx.issuances_size(), 1);
    const auto& issuance = tx.issuances(0);
    EXPECT_EQ(issuance.asset_desc_hash(), str(filled(32, 0xb1)));
    EXPECT_TRUE(issuance.finalize());
    EXPECT_EQ(issuance.ik(), str(filled(33, 0xb3)));
    EXPECT_EQ(issuance.issued_amount(), 500u);
    ASSERT_EQ(issuance.notes_size(), 1);
    EXPECT_EQ(issuance.notes(0).recipient(), str(filled(43, 0xa1)));
    EXPECT_EQ(issuance.notes(0).value(), 500u);
    EXPECT_EQ(issuance.notes(0).rho(), str(filled(32, 0xa3)));
    EXPECT_EQ(issuance.notes(0).rseed(), str(filled(32, 0xa4)));
}

} // namespace

TEST(LwdMessages, CompactTxEncodesEveryFieldUnderItsNumberAndSkipsSevenAndEight) {
    const auto tx = decode<rpc::CompactTx>(compact_tx_wire(false));
    expect_full_tx(tx);
    // Our own encoding is the same bytes: ascending numbers, nothing under 7 or 8.
    EXPECT_EQ(encoded(tx), compact_tx_wire(false));

    const auto with_unknown = decode<rpc::CompactTx>(compact_tx_wire(true));
    expect_full_tx(with_unknown);
}

TEST(LwdMessages, CompactBlockIgnoresFieldEight) {
    Bytes block;
    put_uint(block, 1, 1);
    put_uint(block, 2, 419200);
    put_len(block, 3, filled(32, 0x01));
    put_len(block, 4, filled(32, 0x02));
    put_uint(block, 5, 1700000000);
    put_len(block, 6, filled(80, 0x06));
    put_len(block, 7, compact_tx_wire(false));
    Bytes with_eight = block;
    Bytes chain_metadata;
    put_uint(chain_metadata, 1, 77);
    put_uint(chain_metadata, 2, 88);
    put_len(with_eight, 8, chain_metadata);

    for (const Bytes& wire : {block, with_eight}) {
        const auto b = decode<rpc::CompactBlock>(wire);
        EXPECT_EQ(b.proto_version(), 1u);
        EXPECT_EQ(b.height(), 419200u);
        EXPECT_EQ(b.hash(), str(filled(32, 0x01)));
        EXPECT_EQ(b.prev_hash(), str(filled(32, 0x02)));
        EXPECT_EQ(b.time(), 1700000000u);
        EXPECT_EQ(b.header(), str(filled(80, 0x06)));
        ASSERT_EQ(b.vtx_size(), 1);
        expect_full_tx(b.vtx(0));
    }
}

TEST(LwdMessages, RangesAndIdsWriteOnlyWhatIsSet) {
    rpc::BlockRange range;
    EXPECT_TRUE(encoded(range).empty());

    // Present but empty ids are still written, each as a key and a zero length.
    range.mutable_start();
    range.mutable_end();
    EXPECT_EQ(encoded(range), (Bytes{0x0a, 0x00, 0x12, 0x00}));
    EXPECT_TRUE(encoded(rpc::BlockId()).empty());

    range.mutable_start()->set_height(1);
    range.mutable_end()->set_height(300);
    range.mutable_end()->set_hash(std::string("\xab\xcd", 2));
    range.set_spam_filter_threshold(0);
    EXPECT_EQ(encoded(range),
              (Bytes{0x0a, 0x02, 0x08, 0x01, 0x12, 0x07, 0x08, 0xac, 0x02, 0x12, 0x02, 0xab, 0xcd}));
    range.set_spam_filter_threshold(5);
    const Bytes with_threshold = encoded(range);
    EXPECT_EQ(Bytes(with_threshold.end() - 2, with_threshold.end()), (Bytes{0x18, 0x05}));

    rpc::TxFilter filter;
    filter.set_hash(std::string(32, '\x11'));
    Bytes expected;
    put_len(expected, 3, filled(32, 0x11));
    EXPECT_EQ(encoded(filter), expected);

    rpc::TransparentAddressBlockFilter taddr;
    taddr.set_address("tm9iMLAuYMzJ6jtFLcA7rzUmfreGuKvr7Ma");
    taddr.mutable_range()->mutable_start()->set_height(2);
    expected.clear();
    put_text(expected, 1, "tm9iMLAuYMzJ6jtFLcA7rzUmfreGuKvr7Ma");
    put_len(expected, 2, Bytes{0x0a, 0x02, 0x08, 0x02});
    EXPECT_EQ(encoded(taddr), expected);

    EXPECT_TRUE(encoded(rpc::ChainSpec()).empty());
    EXPECT_TRUE(encoded(rpc::Empty()).empty());
}

TEST(LwdMessages, ScalarEdgeCasesOnTheWire) {
    Bytes fee;
    put_uint(fee, 3, 4294967296ull);
    EXPECT_EQ(decode<rpc::CompactTx>(fee).fee(), 0u);
    fee.clear();
    put_uint(fee, 3, 4294967297ull);
    EXPECT_EQ(decode<rpc::CompactTx>(fee).fee(), 1u);

    Bytes code;
    put_uint(code, 1, static_cast<std::uint64_t>(-1));
    ASSERT_EQ(code.size(), 11u); // key and a ten-byte varint
    put_text(code, 2, "bad-txns-sapling-duplicate-nullifier");
    const auto response = decode<rpc::SendResponse>(code);
    EXPECT_EQ(response.error_code(), -1);
    EXPECT_EQ(response.error_message(), "bad-txns-sapling-duplicate-nullifier");
    rpc::SendResponse negative;
    negative.set_error_code(-1);
    EXPECT_EQ(encoded(negative), Bytes(code.begin(), code.begin() + 11));

    for (std::uint64_t v : {1ull, 2ull, 255ull, 1ull << 40}) {
        Bytes issuance;
        put_uint(issuance, 2, v);
        EXPECT_TRUE(decode<rpc::CompactIssuance>(issuance).finalize()) << v;
    }

    Bytes raw;
    put_len(raw, 1, Bytes{0x05, 0x00, 0x00, 0x80});
    put_uint(raw, 2, 0xffffffffffull);
    const auto tx = decode<rpc::RawTransaction>(raw);
    EXPECT_EQ(tx.data(), std::string("\x05\x00\x00\x80", 4));
    EXPECT_EQ(tx.height(), 0xffffffffffull);
}

TEST(LwdMessages, TreeStateWithAndWithoutIronwood) {
    Bytes state;
    put_text(state, 1, "regtest");
    put_uint(state, 2, 250);
    put_text(state, 3, "00ff");
    put_uint(state, 4, 1700000000);
    put_text(state, 5, "01aa00");
    put_text(state, 6, "000000");
    const auto without = decode<rpc::TreeState>(state);
    EXPECT_EQ(without.network(), "regtest");
    EXPECT_EQ(without.height(), 250u);
    EXPECT_EQ(without.hash(), "00ff");
    EXPECT_EQ(without.time(), 1700000000u);
    EXPECT_EQ(without.sapling_tree(), "01aa00");
    EXPECT_EQ(without.orchard_tree(), "000000");
    EXPECT_TRUE(without.ironwood_tree().empty());

    put_text(state, 7, "01bb00");
    EXPECT_EQ(decode<rpc::TreeState>(state).ironwood_tree(), "01bb00");
}

TEST(LwdMessages, MalformedInputFailsTheWholeDecode) {
    const Bytes bad_utf8{0xc3, 0x28};
    struct Case {
        const char* name;
        Bytes wire;
        bool (*decodes)(const Bytes&);
    };
    auto tree = [](const Bytes& b) { return (void)decode<rpc::TreeState>(b), true; };
    auto send = [](const Bytes& b) { return (void)decode<rpc::SendResponse>(b), true; };
    auto block = [](const Bytes& b) { return (void)decode<rpc::CompactBlock>(b), true; };
    auto range = [](const Bytes& b) { return (void)decode<rpc::BlockRange>(b), true; };

    std::vector<Case> cases;
    Bytes w;
    put_uint(w, 2, 7);
    put_len(w, 5, bad_utf8);
    cases.push_back({"invalid UTF-8 in a tree", w, tree});
    w.clear();
    put_len(w, 2, bad_utf8);
    cases.push_back({"invalid UTF-8 in a result text", w, send});
    w.clear();
    put_len(w, 2, Bytes{'o', 'k', 0xff});
    cases.push_back({"a stray 0xff byte", w, send});
    w.clear();
    put_len(w, 2, filled(4, 1));
    cases.push_back({"height sent as bytes", w, block});
    w.clear();
    put_uint(w, 7, 1);
    cases.push_back({"a list sent as a varint", w, block});
    w.clear();
    put_key(w, 7, 2);
    put_varint(w, 10);
    w.push_back(0x08);
    cases.push_back({"a nested length past the end", w, block});
    w.clear();
    put_len(w, 1, Bytes{0x08, 0x96});
    cases.push_back({"a nested varint cut short", w, range});
    w.clear();
    put_uint(w, 0, 1);
    cases.push_back({"field number 0", w, block});
    w.clear();
    put_key(w, 9, 6);
    cases.push_back({"wire type 6", w, block});
    w = Bytes{0x08};
    cases.push_back({"a key without its value", w, block});
    w.clear();
    Bytes tx;
    put_len(tx, 3, filled(2, 0));
    put_len(w, 7, tx);
    cases.push_back({"a fee sent as bytes inside a transaction", w, block});

    for (const Case& c : cases) {
        EXPECT_THROW(c.decodes(c.wire), DecodeError) << c.name;
    }

    // A decode that fails leaves nothing of what it read.
    rpc::SendResponse into;
    Bytes partial;
    put_uint(partial, 1, 7);
    put_len(partial, 2, bad_utf8);
    EXPECT_THROW(decode_into(into, partial), DecodeError);
    EXPECT_EQ(into.error_code(), 0);
}

TEST(LwdMessages, EncodingNeedsRoomForAllOfIt) {
    rpc::RawTransaction tx;
    tx.set_data(std::string(100, '\x01'));
    tx.set_height(5);
    const std::size_t len = encoded_len(tx);
    EXPECT_EQ(len, 1u + 1u + 100u + 2u);

    Bytes out{0xee, 0xee};
    EXPECT_THROW(encode(tx, out, out.size() + len - 1), InsufficientCapacity);
    EXPECT_EQ(out, (Bytes{0xee, 0xee}));
    try {
        encode(tx, out, 10);
        ADD_FAILURE() << "no room was refused";
    } catch (const InsufficientCapacity& e) {
        EXPECT_EQ(e.required(), len);
        EXPECT_EQ(e.remaining(), 8u);
    }
    encode(tx, out, out.size() + len);
    ASSERT_EQ(out.size(), 2 + len);
    EXPECT_EQ(decode<rpc::RawTransaction>(std::span(out).subspan(2)).data(), tx.data());
}

TEST(LwdMessages, DebugTextNamesEveryFieldInDeclarationOrder) {
    rpc::BlockRange range;
    range.mutable_start()->set_height(3);
    range.mutable_start()->set_hash(std::string("\x01\xfe", 2));
    EXPECT_EQ(debug_text(range), "BlockRange { start: BlockId { height: 3, hash: 01fe }, end: None, "
                                 "spam_filter_threshold: 0 }");
    rpc::AddressList list;
    list.add_addresses("t1a");
    list.add_addresses("t1\"b");
    EXPECT_EQ(debug_text(list), "AddressList { addresses: [\"t1a\", \"t1\\\"b\"] }");
    EXPECT_EQ(debug_text(rpc::Empty()), "Empty {}");
    rpc::GetAddressUtxosReply reply;
    reply.set_index(-2);
    EXPECT_EQ(debug_text(reply),
              "GetAddressUtxosReply { address: \"\", txid: , index: -2, script: , value_zat: 0, height: 0 }");
}

TEST(LwdMessages, ServiceMethodsLiveUnderTheServiceName) {
    EXPECT_EQ(method_path("GetBlockRange"), "/cash.z.wallet.sdk.rpc.CompactTxStreamer/GetBlockRange");
    const auto* service = google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(
        "cash.z.wallet.sdk.rpc.CompactTxStreamer");
    ASSERT_NE(service, nullptr);
    for (const char* name : {"GetTreeState", "GetBlockRange", "GetTransaction", "GetLatestBlock",
                             "SendTransaction", "GetMempoolStream", "GetTaddressTxids", "GetBlock"}) {
        EXPECT_NE(service->FindMethodByName(name), nullptr) << name;
    }
    EXPECT_TRUE(service->FindMethodByName("GetBlockRange")->server_streaming());
    EXPECT_FALSE(service->FindMethodByName("GetBlock")->server_streaming());
}
