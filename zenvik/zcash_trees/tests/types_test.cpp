// The sync records: the texts of a run's errors, the transparency of a wrapped error, and the diagnostic
// forms the stream is logged with, including records whose fields are not known yet.

#include "zcash_trees/types.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zcash_trees;
using namespace zcash_trees::types;

namespace {

Bytes seq(std::size_t n, std::uint8_t first = 0) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = std::uint8_t(first + i);
    return b;
}

TEST(SyncErrorTexts, EachKindDisplaysItsTextAndDiagnosticForm) {
    const struct {
        SyncError error;
        SyncError::Kind kind;
        const char* text;
        const char* diagnostic;
    } cases[] = {
        {SyncError::Reorg(1000000), SyncError::Kind::Reorg, "Reorganization detected at block 1000000",
         "Reorg(1000000)"},
        {SyncError::Reorg(0), SyncError::Kind::Reorg, "Reorganization detected at block 0", "Reorg(0)"},
        {SyncError::Reorg(4294967295u), SyncError::Kind::Reorg, "Reorganization detected at block 4294967295",
         "Reorg(4294967295)"},
        {SyncError::Cancelled(), SyncError::Kind::Cancelled, "Sync cancelled", "Cancelled"},
        {SyncError::Rpc("deadline exceeded"), SyncError::Kind::Rpc, "gRPC client error: deadline exceeded",
         "Rpc(\"deadline exceeded\")"},
        {SyncError::Rpc("say \"hi\"\n"), SyncError::Kind::Rpc, "gRPC client error: say \"hi\"\n",
         "Rpc(\"say \\\"hi\\\"\\n\")"},
        {SyncError::Other(std::runtime_error("disk full")), SyncError::Kind::Other, "disk full",
         "Other(disk full)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind) << c.text;
        EXPECT_STREQ(c.error.what(), c.text);
        EXPECT_EQ(c.error.diagnostic(), c.diagnostic);
        EXPECT_EQ(diagnostic(RuzeSyncMessage(c.error)), std::string("SyncError: ") + c.diagnostic);
        if (c.kind != SyncError::Kind::Other) {
            EXPECT_TRUE(c.error.causes().empty()) << c.text;
        }
    }
    EXPECT_EQ(SyncError::Reorg(77).height(), 77u);
    EXPECT_EQ(SyncError::Rpc("x").detail(), "x");
}

TEST(SyncErrorTexts, OtherIsTransparentAndCanItselfBeWrapped) {
    const zenvik::bridge::ChainedError inner("Failed to parse block header",
                                             {"unexpected end of data", "io"});
    const SyncError other = SyncError::Other(inner);
    // Exactly the inner error's text, and its causes are the inner error's causes.
    EXPECT_STREQ(other.what(), inner.what());
    EXPECT_EQ(other.message(), "Failed to parse block header");
    EXPECT_EQ(other.causes(), inner.causes());
    EXPECT_EQ(other.detail(), "Failed to parse block header");
    EXPECT_EQ(other.diagnostic(), "Other(" + std::string(inner.what()) + ")");

    // An Other of a cause-less error has no cause.
    EXPECT_TRUE(SyncError::Other(std::runtime_error("plain")).causes().empty());

    // A SyncError is an ordinary error: wrapping it puts its text (and its causes) beneath the new message.
    const zenvik::bridge::ChainedError outer("Sync failed", other);
    const std::vector<std::string> chain{"Failed to parse block header", "unexpected end of data", "io"};
    EXPECT_EQ(outer.causes(), chain);
    const zenvik::bridge::ChainedError wrapped_reorg("Sync failed", SyncError::Reorg(9));
    EXPECT_EQ(wrapped_reorg.causes(), std::vector<std::string>{"Reorganization detected at block 9"});

    // Thrown and caught as the engine's error type.
    try {
        throw SyncError::Cancelled();
    } catch (const zenvik::bridge::EngineError& e) {
        EXPECT_STREQ(e.what(), "Sync cancelled");
    }
}

TEST(SyncRecordForms, RecordsShowTheirFieldsInOrderWithShortHex) {
    EXPECT_EQ(short_hex({}), "");
    EXPECT_EQ(short_hex(seq(3, 0xfd)), "fdfeff");
    EXPECT_EQ(short_hex(seq(8, 0xa0)), "a0a1a2a3a4a5a6a7");
    EXPECT_EQ(short_hex(seq(32, 0xa0)), "a0a1a2a3a4a5a6a7");

    const BlockHeader header{.height = 3000000, .hash = seq(32, 0xa0), .time = 1700000000};
    EXPECT_EQ(diagnostic(header),
              "BlockHeader { height: 3000000, hash: \"a0a1a2a3a4a5a6a7\", time: 1700000000 }");

    const Transaction tx{.id = 4, .txid = seq(32, 0x10), .height = 5, .account = 6, .time = 7, .value = -25};
    EXPECT_EQ(diagnostic(tx),
              "Transaction { id: 4, txid: \"1011121314151617\", height: 5, account: 6, time: 7, "
              "value: -25 }");

    const Issuance issuance{.asset_desc_hash = seq(32, 1),
                            .ik = seq(33, 0x20),
                            .asset_base = seq(32, 0x40),
                            .height = 12,
                            .finalized = true};
    EXPECT_EQ(diagnostic(issuance),
              "Issuance { asset_desc_hash: \"0102030405060708\", ik: \"2021222324252627\", "
              "asset_base: \"4041424344454647\", height: 12, finalized: true }");
    EXPECT_EQ(diagnostic(Issuance{}),
              "Issuance { asset_desc_hash: \"\", ik: \"\", asset_base: \"\", height: 0, "
              "finalized: false }");

    ruze::Witness w;
    w.value[0] = 0xde;
    w.value[1] = 0xad;
    w.position = 41;
    EXPECT_EQ(diagnostic(w), "Witness { value: \"dead000000000000\", position: 41 }");

    UTXO utxo{.id = 1,
              .account = 2,
              .pool = 3,
              .nullifier = seq(32, 0x50),
              .value = 18446744073709551615ull,
              .position = 4294967295u,
              .cmx = seq(32, 0x60),
              .witness = w,
              .txid = {}};
    EXPECT_EQ(diagnostic(utxo),
              "UTXO { id: 1, account: 2, pool: 3, nullifier: \"5051525354555657\", "
              "value: 18446744073709551615, position: 4294967295, cmx: \"6061626364656667\", "
              "witness: Witness { value: \"dead000000000000\", position: 41 }, txid: \"\" }");
}

TEST(SyncRecordForms, AFreshNoteWithUnknownFieldsShowsThemEmpty) {
    // As trial decryption leaves it: no nullifier, no txid, native currency.
    Note note{.account = 1,
              .scope = 1,
              .height = 419200,
              .pool = 2,
              .vout = 3,
              .diversifier = seq(11, 0xd0),
              .value = 100000,
              .rcm = seq(32, 0x70),
              .rho = seq(32, 0x80),
              .ivtx = 2,
              .cmx = seq(32, 0x90)};
    EXPECT_TRUE(note.nf.empty());
    EXPECT_TRUE(note.asset_base.empty()); // the native currency has no asset base
    const std::string expected =
        "Note { id: 0, account: 1, scope: 1, height: 419200, position: 0, pool: 2, id_tx: 0, vout: 3, "
        "diversifier: \"d0d1d2d3d4d5d6d7\", value: 100000, rcm: \"7071727374757677\", rho: "
        "\"8081828384858687\", "
        "nf: \"\", ivtx: 2, cmx: \"9091929394959697\", txid: \"\", asset_base: \"\" }";
    EXPECT_EQ(diagnostic(note), expected);
    EXPECT_EQ(diagnostic(RuzeSyncMessage(note)), "Note: " + expected);

    // Copied field by field, a note compares equal and stays independent of its source.
    Note copy = note;
    EXPECT_EQ(copy, note);
    copy.nf = seq(32);
    EXPECT_NE(copy, note);
    EXPECT_TRUE(note.nf.empty());

    // A Sapling note has no rho.
    Note sapling{.pool = 1, .diversifier = seq(11), .rcm = seq(32), .cmx = seq(32)};
    EXPECT_NE(diagnostic(sapling).find("rho: \"\""), std::string::npos);
}

TEST(SyncRecordForms, EachMessageVariantHasItsNumberAndForm) {
    ruze::Witness w;
    w.value[0] = 0x01;
    w.position = 5;
    const struct {
        RuzeSyncMessage message;
        MessageKind kind;
        std::string form;
    } cases[] = {
        {BlockHeader{.height = 10, .hash = seq(32, 0xab), .time = 1}, MessageKind::BlockHeader,
         "Header: 10 abacadaeafb0b1b2"},
        {BlockHeader{.height = 11, .hash = {}, .time = 0}, MessageKind::BlockHeader, "Header: 11 "},
        {Transaction{.txid = seq(4, 1), .height = 2}, MessageKind::Transaction,
         "Tx: Transaction { id: 0, txid: \"01020304\", height: 2, account: 0, time: 0, value: 0 }"},
        {Note{}, MessageKind::Note, "Note: " + diagnostic(Note{})},
        {Issuance{.height = 3}, MessageKind::Issuance, "Issuance: " + diagnostic(Issuance{.height = 3})},
        {WitnessUpdate{.account = 7, .height = 100, .cmx = seq(32, 0x30), .witness = w}, MessageKind::Witness,
         "Witness for 7 @100: 3031323334353637 Witness { value: \"0100000000000000\", position: 5 }"},
        {Checkpoint{.accounts = {1, 2, 3}, .height = 250, .pool = 3}, MessageKind::Checkpoint,
         "Checkpoint for 3 @250"},
        {Commit{}, MessageKind::Commit, "Commit"},
        {Spend{.utxo = UTXO{.id = 9}}, MessageKind::Spend, "Spend " + diagnostic(UTXO{.id = 9})},
        {Rewind{.accounts = {4}, .height = 99}, MessageKind::Rewind, "Rewind to @99"},
        {SyncError::Cancelled(), MessageKind::SyncError, "SyncError: Cancelled"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kind_of(c.message), c.kind) << c.form;
        EXPECT_EQ(c.message.index(), std::size_t(c.kind)) << c.form;
        EXPECT_EQ(diagnostic(c.message), c.form);
    }
    static_assert(std::variant_size_v<RuzeSyncMessage> == 10);
}

} // namespace
