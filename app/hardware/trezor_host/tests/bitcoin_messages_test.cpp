// The Bitcoin messages on the wire: presence of the serialized part's fields, the acknowledgement
// variants under their field numbers, and fields left out staying off the wire.

#include "hardware/trezor_host/bitcoin/bitcoin_messages.h"
#include "hardware/trezor_host/bitcoin/trezor_bitcoin.h"
#include "hardware/trezor_host/messages/trezor_exception.h"

#include "qvcommon/encoding.h"

#include <trezor_messages/messages_bitcoin.pb.h>

#include <gtest/gtest.h>

namespace {

using namespace qvtrezor;
using qvcommon::Bytes;
namespace pb = hw::trezor::messages::bitcoin;

std::string hex(const Bytes& bytes) {
    return qvcommon::toHex(bytes);
}

TEST(BitcoinMessages, ASerializedTxAloneReportsNoSignatureIndex) {
    // request_type TXINPUT (0), serialized { serialized_tx = 0xAABB }.
    const TxRequest request = TxRequest::fromBuffer(Bytes{0x08, 0x00, 0x1A, 0x04, 0x1A, 0x02, 0xAA, 0xBB});
    EXPECT_EQ(request.requestType, TxRequestType::TXINPUT);
    EXPECT_FALSE(request.details.has_value());
    ASSERT_TRUE(request.hasSerialized());
    EXPECT_FALSE(request.serialized->hasSignatureIndex());
    EXPECT_EQ(request.serialized->signatureIndex.value_or(0), 0u);
    ASSERT_TRUE(request.serialized->hasSerializedTx());
    EXPECT_EQ(*request.serialized->serializedTx, (Bytes{0xAA, 0xBB}));

    // signature_index 0 present, tx_hash present and empty, an unknown request type.
    const TxRequest other =
        TxRequest::fromBuffer(Bytes{0x08, 0x63, 0x12, 0x02, 0x12, 0x00, 0x1A, 0x04, 0x08, 0x00, 0x12, 0x00});
    EXPECT_FALSE(other.requestType.has_value());
    ASSERT_TRUE(other.details.has_value());
    EXPECT_TRUE(other.details->hasTxHash());
    EXPECT_TRUE(other.serialized->hasSignatureIndex());
    EXPECT_FALSE(other.serialized->hasSerializedTx());

    EXPECT_THROW(TxRequest::fromBuffer(Bytes{0x1A, 0x05, 0x08}), TrezorProtocolException);
}

TEST(BitcoinMessages, AcknowledgementsNestTheirRecordsUnderTheirFieldNumbers) {
    const TxInput input{.addressN = {0x80000054, 1},
                        .prevHash = Bytes{0xAB},
                        .prevIndex = 2,
                        .sequence = 0xFFFFFFFD,
                        .scriptType = InputScriptType::SPENDWITNESS,
                        .amount = 300};
    const struct {
        const char* name;
        Bytes encoded;
        const char* expected;
    } cases[] = {
        // tx(1) { input(2) { address_n 84' 1, prev_hash, prev_index, sequence, script_type 3, amount } }
        {"input", TxAckInput{.tx = TxAckInput::TxAckInputWrapper{.input = input}}.toBuffer(),
         "0a1a1218"
         "08d480808008"
         "0801"
         "1201ab"
         "1802"
         "28fdffffff0f"
         "3003"
         "40ac02"},
        // tx(1) { output(5) { address, amount, script_type 4 } }
        {"output",
         TxAckOutput{
             .tx =
                 TxAckOutput::TxAckOutputWrapper{
                     .output =
                         TxOutput{.address = "a", .amount = 1, .scriptType = OutputScriptType::PAYTOWITNESS}}}
             .toBuffer(),
         "0a092a07"
         "0a0161"
         "1801"
         "2004"},
        // tx(1) { version 2, lock_time 0, inputs_count 1, outputs_count 3 }
        {"meta", TxAckPrevMeta{.tx = TrezorPrevTxMeta{2, 0, 1, 3}.toProtoBuf()}.toBuffer(),
         "0a08"
         "0802"
         "2000"
         "3001"
         "3803"},
        // tx(1) { input(2) { prev_hash, prev_index, script_sig (empty), sequence } }
        {"previous input",
         TxAckPrevInput{.tx =
                            TxAckPrevInput::TxAckPrevInputWrapper{
                                .input = TrezorPrevInput{Bytes{0x01}, 7, Bytes{}, 5}.toProtoBuf()}}
             .toBuffer(),
         "0a0b1209"
         "120101"
         "1807"
         "2200"
         "2805"},
        // tx(1) { output(3) { amount, script_pubkey } }
        {"previous output",
         TxAckPrevOutput{
             .tx = TxAckPrevOutput::TxAckPrevOutputWrapper{.output =
                                                               TrezorPrevOutput{9, Bytes{0x51}}.toProtoBuf()}}
             .toBuffer(),
         "0a071a05"
         "0809"
         "120151"},
        // tx(1) { extra_data_chunk(8) }
        {"extra data",
         TxAckPrevExtraData{.tx =
                                TxAckPrevExtraData::TxAckPrevExtraDataWrapper{.extraDataChunk = Bytes{0xEE}}}
             .toBuffer(),
         "0a03"
         "4201ee"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(c.encoded), c.expected) << c.name;
}

TEST(BitcoinMessages, FieldsLeftOutStayOffTheWire) {
    // An output with neither address nor path: only amount and (known) script type.
    const TrezorTxOutput bare{std::nullopt, std::nullopt, 5, "PAYTOWITNESS"};
    pb::TxAckOutput output;
    const Bytes outputBytes =
        TxAckOutput{.tx = TxAckOutput::TxAckOutputWrapper{.output = bare.toProtoBuf()}}.toBuffer();
    ASSERT_TRUE(output.ParsePartialFromArray(outputBytes.data(), static_cast<int>(outputBytes.size())));
    EXPECT_FALSE(output.tx().output().has_address());
    EXPECT_EQ(output.tx().output().address_n_size(), 0);
    EXPECT_EQ(hex(outputBytes), "0a062a0418052004");

    // Previous-transaction metadata never announces extra data, even with zeros everywhere.
    pb::TxAckPrevMeta meta;
    const Bytes metaBytes = TxAckPrevMeta{.tx = TrezorPrevTxMeta{}.toProtoBuf()}.toBuffer();
    ASSERT_TRUE(meta.ParsePartialFromArray(metaBytes.data(), static_cast<int>(metaBytes.size())));
    EXPECT_FALSE(meta.tx().has_extra_data_len());
    EXPECT_TRUE(meta.tx().has_lock_time());

    // A public-key request without the caller's choice carries no field 6.
    pb::GetPublicKey key;
    const Bytes keyBytes = GetPublicKey{.addressN = {1}, .showDisplay = false}.toBuffer();
    ASSERT_TRUE(key.ParsePartialFromArray(keyBytes.data(), static_cast<int>(keyBytes.size())));
    EXPECT_FALSE(key.has_ignore_xpub_magic());
    EXPECT_FALSE(key.has_coin_name());
    EXPECT_TRUE(key.has_show_display());
}

TEST(BitcoinMessages, EnumerationsNameTheirMembersAndRefuseOtherNumbers) {
    EXPECT_EQ(toString(TxRequestType::TXORIGINPUT), "TXORIGINPUT");
    EXPECT_EQ(toString(TxRequestType::TXPAYMENTREQ), "TXPAYMENTREQ");
    EXPECT_EQ(toString(InputScriptType::SPENDTAPROOT), "SPENDTAPROOT");
    EXPECT_EQ(toString(OutputScriptType::PAYTOP2SHWITNESS), "PAYTOP2SHWITNESS");
    EXPECT_EQ(txRequestTypeValueOf(3), TxRequestType::TXFINISHED);
    EXPECT_FALSE(txRequestTypeValueOf(8).has_value());
    EXPECT_FALSE(inputScriptTypeValueOf(-1).has_value());
    EXPECT_EQ(outputScriptTypeValueOf(6), OutputScriptType::PAYTOTAPROOT);
    EXPECT_FALSE(outputScriptTypeValueOf(7).has_value());
}

} // namespace
