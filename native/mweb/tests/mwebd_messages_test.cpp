// The service's messages on the wire: field numbers and types are the contract with the daemon, so
// each is checked against hand-encoded protocol-buffer bytes.
#include "mwebd.pb.h"

#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

namespace {
using qvcommon::toHex;

std::string wire(const google::protobuf::MessageLite& m) {
    return toHex(qvcommon::toBytes(m.SerializeAsString()));
}

TEST(MwebdMessages, FieldNumbersAndTypesOnTheWire) {
    StatusResponse status;
    status.set_block_header_height(1);
    status.set_mweb_header_height(2);
    status.set_mweb_utxos_height(3);
    status.set_block_time(4);

    Utxo utxo;
    utxo.set_height(5);
    utxo.set_value(6);
    utxo.set_address("a");
    utxo.set_output_id("b");
    utxo.set_block_time(7);

    CreateRequest create;
    create.set_raw_tx("\x01");
    create.set_scan_secret("\x02");
    create.set_spend_secret("\x03");
    create.set_fee_rate_per_kb(8);

    PsbtAddInputRequest addInput;
    addInput.set_psbt_b64("p");
    addInput.set_scan_secret("\x04");
    addInput.set_output_id("o");
    addInput.set_address_index(9);
    addInput.set_fee_rate_per_kb(10);

    PsbtAddRecipientRequest addRecipient;
    addRecipient.set_psbt_b64("p");
    addRecipient.mutable_recipient()->set_address("r");
    addRecipient.mutable_recipient()->set_value(11);
    addRecipient.set_fee_rate_per_kb(12);

    PsbtGetRecipientsResponse recipients;
    recipients.add_recipient()->set_value(13);
    recipients.add_input_address("i");
    recipients.set_fee(14);

    PsbtCreateRequest psbtCreate;
    psbtCreate.add_witness_utxo()->set_value(15);
    psbtCreate.mutable_witness_utxo(0)->set_pk_script("\x51");

    PsbtExtractRequest extract;
    extract.set_psbt_b64("p");
    extract.set_unsigned_(true);

    struct Case {
        const char* what;
        const google::protobuf::MessageLite& message;
        const char* hex;
    };
    const Case cases[] = {
        {"StatusResponse", status, "0801100218032004"},
        {"Utxo", utxo, "080510061a01612201622807"},
        {"CreateRequest without dryRun has no field 5", create, "0a01011201021a01032008"},
        {"PsbtAddInputRequest", addInput, "0a01701201041a016f2009280a"},
        {"PsbtAddRecipientRequest", addRecipient, "0a017012050a0172100b180c"},
        {"PsbtGetRecipientsResponse", recipients, "0a02100d120169180e"},
        {"PsbtCreateRequest", psbtCreate, "1205080f120151"},
        {"PsbtExtractRequest", extract, "0a01701001"},
        {"empty SpentRequest", SpentRequest{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wire(c.message), c.hex) << c.what;
}

TEST(MwebdMessages, EmptyReplyIsAnAllZeroStatusAndLargeAmountsSurvive) {
    StatusResponse status;
    ASSERT_TRUE(status.ParseFromString(""));
    EXPECT_EQ(status.block_header_height(), 0);
    EXPECT_EQ(status.block_time(), 0u);

    Utxo utxo;
    utxo.set_value((std::uint64_t{1} << 53) + 1);
    TxOut out;
    out.set_value(-((std::int64_t{1} << 53) + 3));
    Utxo utxoBack;
    TxOut outBack;
    ASSERT_TRUE(utxoBack.ParseFromString(utxo.SerializeAsString()));
    ASSERT_TRUE(outBack.ParseFromString(out.SerializeAsString()));
    EXPECT_EQ(utxoBack.value(), (std::uint64_t{1} << 53) + 1);
    EXPECT_EQ(outBack.value(), -((std::int64_t{1} << 53) + 3));
}

} // namespace
