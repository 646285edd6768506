// The Monero wallet's construction maps turned into device messages: fields always set, Base58 and
// hex decoding, byte lists against hex texts, 32-bit ranges and type errors.

#include "hardware/trezor_host/monero/monero_messages.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using namespace qvtrezor;

QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

TEST(MoneroMessages, TransactionDataAlwaysCarriesVersionOneClientThreeAndChunkify) {
    const MoneroTransactionData data = moneroTransactionDataFromMap(json(R"({"version": 5})"));
    // Field 1 = 1, field 13 = 3, field 16 = true, and nothing else.
    EXPECT_EQ(data.SerializeAsString(), bytes({0x08, 0x01, 0x68, 0x03, 0x80, 0x01, 0x01}));
}

TEST(MoneroMessages, TransactionDataFieldsAndUnpackedLists) {
    const MoneroTransactionData data = moneroTransactionDataFromMap(json(R"({
        "version": 2, "payment_id": "0A0b", "unlock_time": 7, "num_inputs": 2, "mixin": 15,
        "fee": 12345678901, "account": 1, "minor_indices": [1, 2], "integrated_indices": [],
        "hard_fork": 16, "monero_version": "0.18", "client_version": 99,
        "change_dts": {"amount": 5, "is_subaddress": true},
        "outputs": [{"amount": 1}, {"amount": 2, "is_integrated": false}],
        "rsig_data": {"rsig_type": 1, "grouping": [-1, 3], "bp_version": 4}})"));
    EXPECT_EQ(data.version(), 1u);
    EXPECT_EQ(data.payment_id(), bytes({0x0A, 0x0B}));
    EXPECT_EQ(data.unlock_time(), 7u);
    EXPECT_EQ(data.fee(), 12345678901u);
    EXPECT_EQ(data.client_version(), 3u);
    EXPECT_EQ(data.monero_version(), "0.18");
    ASSERT_EQ(data.outputs_size(), 2);
    EXPECT_EQ(data.outputs(1).amount(), 2u);
    EXPECT_TRUE(data.outputs(1).has_is_integrated());
    EXPECT_TRUE(data.change_dts().is_subaddress());
    EXPECT_EQ(data.rsig_data().grouping(0), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(data.rsig_data().bp_version(), 4u);
    // Unpacked: one key (field 10, varint) per element.
    MoneroTransactionData onlyIndices;
    onlyIndices.add_minor_indices(1);
    onlyIndices.add_minor_indices(2);
    EXPECT_EQ(onlyIndices.SerializeAsString(), bytes({0x50, 0x01, 0x50, 0x02}));
    const std::string wire = data.SerializeAsString();
    EXPECT_NE(wire.find(bytes({0x50, 0x01, 0x50, 0x02})), std::string::npos);
}

TEST(MoneroMessages, OriginalAddressIsBase58OverTheWholeText) {
    struct Case {
        const char* original;
        bool set;
        std::string bytes;
    };
    const Case cases[] = {
        {"", false, ""},
        {"1112", true, bytes({0x00, 0x00, 0x00, 0x01})},
        {"5Q", true, bytes({0xFF})},
    };
    for (const Case& c : cases) {
        QJsonObject map{{"original", c.original}, {"amount", 1}};
        const auto entry = moneroTransactionDestinationEntryFromMap(map);
        EXPECT_EQ(entry.has_original(), c.set) << c.original;
        EXPECT_EQ(entry.original(), c.bytes) << c.original;
        if (!c.set) {
            EXPECT_EQ(entry.SerializeAsString().find(static_cast<char>(0x22)), std::string::npos);
        }
    }
    EXPECT_ANY_THROW(moneroTransactionDestinationEntryFromMap(QJsonObject{{"original", "10"}}));
}

TEST(MoneroMessages, SourceMaskIsHexWhileRangeProofMaskIsByteValues) {
    const auto source = moneroTransactionSourceEntryFromMap(json(R"({"mask": "0a0b", "amount": 3})"));
    EXPECT_EQ(source.mask(), bytes({0x0A, 0x0B}));
    const auto rsig = moneroTransactionRsigDataFromMap(json(R"({"mask": [10, 11], "rsig": [255],
        "rsig_parts": [[1], [], [2, 3]]})"));
    EXPECT_EQ(rsig.mask(), bytes({0x0A, 0x0B}));
    EXPECT_EQ(rsig.rsig(), bytes({0xFF}));
    ASSERT_EQ(rsig.rsig_parts_size(), 3);
    EXPECT_EQ(rsig.rsig_parts(2), bytes({0x02, 0x03}));
    EXPECT_THROW(moneroTransactionRsigDataFromMap(json(R"({"mask": "0a0b"})")), MoneroTypeError);
    EXPECT_THROW(moneroTransactionSourceEntryFromMap(json(R"({"mask": [10]})")), MoneroTypeError);
    EXPECT_THROW(moneroTransactionRsigDataFromMap(json(R"({"mask": [256]})")), std::out_of_range);
}

TEST(MoneroMessages, SourceEntryRingAndKeys) {
    const auto empty = moneroTransactionSourceEntryFromMap(json(R"({"real_output": 4})"));
    EXPECT_EQ(empty.outputs_size(), 0);
    EXPECT_EQ(empty.real_output(), 4u);
    const auto entry = moneroTransactionSourceEntryFromMap(json(R"({
        "outputs": [{"idx": 9, "key": {"dest": "01", "commitment": "02"}}, {"idx": 10, "key": {}}],
        "real_out_tx_key": "aa", "real_out_additional_tx_keys": ["bb", "cc"], "real_output_in_tx_index": 1,
        "rct": true, "subaddr_minor": 3, "multisig_kLRki": {"K": "00"}})"));
    ASSERT_EQ(entry.outputs_size(), 2);
    EXPECT_EQ(entry.outputs(0).key().dest(), bytes({0x01}));
    EXPECT_EQ(entry.outputs(0).key().commitment(), bytes({0x02}));
    EXPECT_FALSE(entry.outputs(1).key().has_dest()); // required, but not checked on this side
    EXPECT_EQ(entry.real_out_additional_tx_keys(1), bytes({0xCC}));
    EXPECT_FALSE(entry.has_multisig_klrki());
    EXPECT_EQ(entry.subaddr_minor(), 3u);
}

TEST(MoneroMessages, WrongKindsAndRangesFail) {
    struct Case {
        const char* map;
        bool typeError; // otherwise a range or format error
    };
    const Case cases[] = {
        {R"({"version": "1"})", true},
        {R"({"fee": 1.5})", true},
        {R"({"outputs": {}})", true},
        {R"({"outputs": [1]})", true},
        {R"({"change_dts": []})", true},
        {R"({"minor_indices": ["1"]})", true},
        {R"({"outputs": [{"is_subaddress": 1}]})", true},
        {R"({"outputs": [{"addr": {"view_public_key": 5}}]})", true},
        {R"({"rsig_data": {"grouping": [true]}})", true},
        {R"({"account": 4294967296})", false},
        {R"({"account": -1})", false},
        {R"({"payment_id": "abc"})", false},
        {R"({"payment_id": "zz"})", false},
    };
    for (const Case& c : cases) {
        try {
            moneroTransactionDataFromMap(json(c.map));
            ADD_FAILURE() << c.map << " was accepted";
        } catch (const MoneroTypeError&) {
            EXPECT_TRUE(c.typeError) << c.map;
        } catch (const std::exception&) {
            EXPECT_FALSE(c.typeError) << c.map;
        }
    }
    // Null is the same as absent; the largest 32-bit value still fits.
    const auto data = moneroTransactionDataFromMap(json(R"({"account": 4294967295, "fee": null})"));
    EXPECT_EQ(data.account(), 4294967295u);
    EXPECT_FALSE(data.has_fee());
}

} // namespace
