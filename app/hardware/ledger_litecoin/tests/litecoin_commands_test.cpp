#include "hardware/ledger_litecoin/litecoin_commands.h"
#include "hardware/ledger_litecoin/litecoin_transformer.h"

#include "core/qova_exception.h"
#include "psbt/bip_path.h"
#include "psbt/buffer.h"
#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

namespace qv::ledger_litecoin {
namespace {

using qvcommon::fromHex;
using qvcommon::toHex;

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

template <class Op> std::string apduOf(Op op) {
    const std::vector<Bytes> apdus = op.write();
    EXPECT_EQ(apdus.size(), 1u);
    return toHex(apdus.front());
}

TEST(LitecoinTransformer, ChecksAStatusOnlyLastReplyAndPassesDataOn) {
    struct Case {
        std::vector<std::string> replies;
        const char* result; // nullptr: fails with `error`
        const char* error;
    };
    const Case cases[] = {
        {{"9000"}, "", nullptr},
        {{"6a82"}, nullptr, "6a82"},
        {{"6985"}, nullptr, "6985"},
        {{}, nullptr, "No response data from Ledger."},
        {{"9000", ""}, nullptr, "No response data from Ledger."}, // silence
        {{"0102039000"}, "0102039000", nullptr},
        {{"9000", "01026985"}, "900001026985", nullptr}, // a longer last reply is the reader's to check
    };
    const LitecoinTransformer transformer;
    for (const Case& c : cases) {
        std::vector<Bytes> replies;
        for (const std::string& r : c.replies)
            replies.push_back(fromHex(r));
        if (c.result) {
            EXPECT_EQ(toHex(transformer.onTransform(replies)), c.result);
            continue;
        }
        try {
            transformer.onTransform(replies);
            ADD_FAILURE() << c.error;
        } catch (const LitecoinLedgerException& e) {
            EXPECT_EQ(e.message().toStdString(), c.error);
        }
    }
}

TEST(LitecoinTransformer, LogsTheRepliesInHex) {
    testing::internal::CaptureStdout();
    LitecoinTransformer().onTransform({fromHex("01ab9000")});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Ledger] <= [01ab9000]"), std::string::npos) << out;
}

TEST(LitecoinOperations, FramesEachCommandAsOneApdu) {
    const auto path = qvcommon::BIPPath::fromString("m/84'/2'/0'").path();
    testing::internal::CaptureStdout();
    EXPECT_EQ(apduOf(LitecoinWalletAddressOperation(path)), "e040000"
                                                            "20d03800000548000000280000000");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[Ledger][LitecoinWalletAddressOperation] => e04000020d03800000548000000280000000"),
              std::string::npos)
        << log;
    EXPECT_EQ(apduOf(LitecoinAppConfigOperation()), "e0c4000000");
    EXPECT_EQ(apduOf(LitecoinGetTrustedInputOperation(1, fromHex("0200000001"))),
              "e042000009000000010200000001");
    EXPECT_EQ(apduOf(LitecoinGetTrustedInputOperation(std::nullopt, fromHex("ffffffff"))),
              "e042800004ffffffff");
    EXPECT_EQ(apduOf(LitecoinUntrustedHashTxInputFinalizeOperation({0x80000054u, 1})),
              "e04aff0009028000005400000001");
    EXPECT_EQ(apduOf(RawOperation(fromHex("e04a800001aa"))), "e04a800001aa");
    EXPECT_EQ(apduOf(LitecoinUntrustedHashSignOperation("m/84'/2'/0'/0/1",
                                                        {0x80000054u, 0x80000002u, 0x80000000u, 0, 1})),
              "e04800001b05"
              "80000054800000028000000000000000"
              "00000001"
              "00"
              "00000000"
              "01");
    EXPECT_THROW(LitecoinGetTrustedInputOperation(std::nullopt, Bytes(256)).write(), std::length_error);
    EXPECT_THROW(RawOperation(fromHex("e04a8000")), std::invalid_argument);
    EXPECT_THROW(RawOperation(fromHex("e04a800002aa")), std::invalid_argument);
}

TEST(LitecoinOperations, StartCommandPicksP1AndP2ByItsFlags) {
    struct Case {
        bool first, newTransaction, cashAddr, bip143;
        const char* header;
    };
    for (const Case& c :
         {Case{true, true, false, true, "e0440002"}, Case{false, true, false, true, "e0448002"},
          Case{true, true, true, true, "e0440003"}, Case{true, true, false, false, "e0440000"},
          Case{true, false, true, true, "e0440080"}, Case{false, false, false, true, "e0448080"}}) {
        const std::string apdu = apduOf(LitecoinUntrustedHashTxInputStartOperation(
            c.first, c.newTransaction, c.cashAddr, c.bip143, {0x01}));
        EXPECT_EQ(apdu, std::string(c.header) + "0101");
    }
}

TEST(LitecoinOperations, ReadsTheAddressReplyCheckingEveryLength) {
    const std::string key = "04" + repeat("ab", 64);
    const std::string address = toHex(qvcommon::toBytes("ltc1qexample"));
    const std::string chain = repeat("cc", 32);
    LitecoinWalletAddressOperation op({0x80000054u});
    const WalletAddress read = op.read(fromHex("41" + key + "0c" + address + chain + "9000"));
    EXPECT_EQ(read.publicKey, key);
    EXPECT_EQ(read.address, "ltc1qexample");
    EXPECT_EQ(toHex(read.remaining), chain); // the status never reaches the key
    for (const std::string& bad :
         {std::string("9000"), "41" + key.substr(0, 100) + "9000", "41" + key + "0c" + "6c7463" + "9000"}) {
        EXPECT_THROW(op.read(fromHex(bad)), qvcommon::PsbtError) << bad;
    }
    EXPECT_THROW(op.read(fromHex("41" + key + "00" + chain + "6985")), LitecoinLedgerException);
}

TEST(LitecoinOperations, SignatureReplyGetsItsSequenceTag) {
    LitecoinUntrustedHashSignOperation op("m/0", {0});
    EXPECT_EQ(
        toHex(op.read(fromHex("31440220" + repeat("11", 32) + "0220" + repeat("22", 32) + "01" + "9000"))),
        "30440220" + repeat("11", 32) + "0220" + repeat("22", 32) + "01");
    testing::internal::CaptureStdout();
    op.write();
    op.read(fromHex("3102010001"
                    "9000"));
    const std::string log = testing::internal::GetCapturedStdout();
    for (const char* line :
         {"[Ledger][LitecoinUntrustedHashSignOperation] m/0\n",
          "[Ledger][LitecoinUntrustedHashSignOperation] 0100000000000000000001\n",
          "[Ledger][LitecoinUntrustedHashSignOperation] => e04800000b0100000000000000000001\n",
          "[Ledger][LitecoinUntrustedHashSignOperation] <= 31020100019000\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_THROW(op.read(fromHex("9000")), LitecoinLedgerException);
    EXPECT_THROW(op.read(fromHex("31446985")), LitecoinLedgerException);
}

// What the trusted-input stream of a previous transaction carries, command by command.
TEST(LitecoinCommands, StreamsAPreviousTransactionWithoutItsWitness) {
    const std::string prevout = repeat("11", 32) + "01000000";
    const std::string p2wpkh = "0014" + repeat("22", 20);
    const Transaction segwit = Transaction::fromRaw("02000000"
                                                    "0001"
                                                    "01" +
                                                    prevout + "00" + "fdffffff" + "01" +
                                                    "00e1f50500000000"
                                                    "16" +
                                                    p2wpkh +
                                                    "02"
                                                    "02aaaa"
                                                    "01bb" +
                                                    "65000000");
    std::vector<std::string> sent;
    for (auto& op : trustedInputCommands(3, segwit))
        sent.push_back(apduOf(op));
    const std::vector<std::string> expected = {
        "e042000009"
        "00000003"
        "02000000"
        "01",
        "e042800025" + prevout + "00",
        "e042800004"
        "fdffffff",
        "e042800001"
        "01",
        "e04280001f"
        "00e1f50500000000"
        "16" +
            p2wpkh,
        "e042800004"
        "65000000",
    };
    EXPECT_EQ(sent, expected);
}

TEST(LitecoinCommands, RefusesAPreviousOutputTooLongForOneCommand) {
    Transaction previous;
    previous.version = fromHex("01000000");
    previous.inputs = {{Bytes(36, 0x11), {}, fromHex("ffffffff")}};
    previous.outputs = {{Bytes(8, 0x00), {}}};
    previous.outputs[0].script = Bytes(247, 0x6a); // 8 + 1 + 247 = 256 bytes
    try {
        trustedInputCommands(0, previous);
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(
            e.message().toStdString(),
            "Output 0 of the previous transaction is too long for the Ledger: 256 bytes in one command, at "
            "most 255");
    }
    previous.outputs[0].script = Bytes(246, 0x6a); // 8 + 1 + 246 = 255 bytes fit
    EXPECT_EQ(trustedInputCommands(0, previous).size(), 6u);
}

TEST(LitecoinCommands, CutsSerializedOutputsIntoMarkedBlocks) {
    struct Case {
        std::size_t size;
        std::vector<std::string> headers;
    };
    for (const Case& c : {Case{32, {"e04a800020"}}, Case{50, {"e04a800032"}},
                          Case{120, {"e04a000032", "e04a000032", "e04a800014"}}, Case{0, {}}}) {
        const Bytes outputs(c.size, 0x5a);
        std::vector<std::string> headers;
        Bytes joined;
        for (RawOperation& op : hashOutputFullCommands(outputs)) {
            const Bytes apdu = op.write().front();
            headers.push_back(toHex(ByteView(apdu).first(5)));
            joined.insert(joined.end(), apdu.begin() + 5, apdu.end());
        }
        EXPECT_EQ(headers, c.headers) << c.size;
        EXPECT_EQ(joined, outputs);
    }
}

} // namespace
} // namespace qv::ledger_litecoin
