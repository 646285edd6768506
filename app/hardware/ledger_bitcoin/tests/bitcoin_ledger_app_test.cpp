#include "hardware/ledger_bitcoin/bitcoin_ledger_app.h"
#include "hardware/ledger_bitcoin/bitcoin_operations.h"
#include "hardware/ledger_bitcoin/client_command_interpreter.h"
#include "hardware/ledger_bitcoin/exchange_operation.h"
#include "hardware/ledger_bitcoin/ledger_bitcoin_error.h"
#include "hardware/ledger_bitcoin/run_flow.h"

#include "ledger_fixture.h"

#include "psbt/psbt_conversion.h"

#include <gtest/gtest.h>

namespace qv::ledger_bitcoin {
namespace {

using namespace testing;
using qvcommon::fromHex;
using test::FakeLedgerFault;
using test::runTask;

Bytes cat(std::initializer_list<ByteView> parts) {
    Bytes out;
    for (ByteView p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

Bytes preimageRequest(const Bytes& hash) {
    return cat({Bytes{0x40, 0x00}, hash});
}

TEST(ClientCommandInterpreter, ALongPreimageComesInPartsThroughTheQueue) {
    ClientCommandInterpreter interpreter;
    Bytes preimage(300);
    for (std::size_t k = 0; k < preimage.size(); ++k)
        preimage[k] = static_cast<std::uint8_t>(k);
    interpreter.addKnownPreimage(preimage);

    const Bytes first = interpreter.execute(preimageRequest(sha256Hasher(preimage)));
    ASSERT_EQ(first.size(), 255u);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 4), (Bytes{0xFD, 0x2C, 0x01, 0xFB}));
    EXPECT_EQ(Bytes(first.begin() + 4, first.end()), Bytes(preimage.begin(), preimage.begin() + 251));
    EXPECT_EQ(interpreter.queue.size(), 49u);

    const Bytes more = interpreter.execute(Bytes{0xA0});
    EXPECT_EQ(more, cat({Bytes{0x31, 0x01}, Bytes(preimage.begin() + 251, preimage.end())}));
    EXPECT_TRUE(interpreter.queue.empty());
}

TEST(ClientCommandInterpreter, ADeepProofQueuesWhatDoesNotFit) {
    ClientCommandInterpreter interpreter;
    std::vector<Bytes> elements;
    for (int k = 0; k < 256; ++k)
        elements.push_back({static_cast<std::uint8_t>(k)});
    interpreter.addKnownList(elements);
    std::vector<Bytes> leaves;
    for (const Bytes& e : elements)
        leaves.push_back(hashLeaf(e));
    const Merkle tree(leaves);

    const Bytes request = cat({Bytes{0x41}, tree.root(), Bytes{0xFD, 0x00, 0x01}, Bytes{0x07}});
    const Bytes reply = interpreter.execute(request);
    const auto proof = tree.getProof(7);
    ASSERT_EQ(proof.size(), 8u);
    Bytes expected = cat({leaves[7], Bytes{0x08, 0x06}});
    for (int k = 0; k < 6; ++k)
        expected = cat({expected, proof[k]});
    EXPECT_EQ(reply, expected);
    EXPECT_EQ(interpreter.queue.size(), 2u);
    EXPECT_EQ(errorOf([&] { interpreter.execute(request); }),
              "This command should not execute when the queue is not empty.");
    EXPECT_EQ(interpreter.execute(Bytes{0xA0}), cat({Bytes{0x02, 0x20}, proof[6], proof[7]}));

    // The index of a leaf, and of a hash that is none.
    EXPECT_EQ(interpreter.execute(cat({Bytes{0x42}, tree.root(), leaves[255]})),
              (Bytes{0x01, 0xFD, 0xFF, 0x00}));
    EXPECT_EQ(interpreter.execute(cat({Bytes{0x42}, tree.root(), Bytes(32, 0x77)})), (Bytes{0x00, 0x00}));
}

TEST(ClientCommandInterpreter, YieldsAreKeptInOrderAndAnnounced) {
    int calls = 0;
    ClientCommandInterpreter interpreter([&] { ++calls; });
    EXPECT_TRUE(interpreter.execute(Bytes{0x10, 0x01, 0x02}).empty());
    EXPECT_TRUE(interpreter.execute(Bytes{0x10}).empty());
    EXPECT_EQ(interpreter.yielded, (std::vector<Bytes>{{0x01, 0x02}, {}}));
    EXPECT_EQ(calls, 2);
}

TEST(ClientCommandInterpreter, HostileRequestsFailWithTheirTexts) {
    ClientCommandInterpreter interpreter;
    interpreter.addKnownList({{0x01}, {0x02}, {0x03}});
    const Bytes root = Merkle({hashLeaf(Bytes{0x01}), hashLeaf(Bytes{0x02}), hashLeaf(Bytes{0x03})}).root();
    const Bytes unknown(32, 0x55);
    const std::string unknownHex = qvcommon::toHex(unknown);
    struct Case {
        Bytes request;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{}, "Unexpected empty command"},
        {{0x33}, "Unknown ClientCommandCode value 0x33"},
        {cat({Bytes{0x40, 0x00}, unknown, Bytes{0x00}}), "Invalid request, unexpected trailing data"},
        {Bytes{0x40}, "Invalid request, unexpected trailing data"},
        {cat({Bytes{0x40, 0x01}, unknown}), "Unsupported request, the first byte should be 0"},
        {preimageRequest(unknown), "Requested unknown preimage for: " + unknownHex},
        {cat({Bytes{0x41}, root, Bytes{0x03}}), "Invalid request, expected at least 34 bytes"},
        {cat({Bytes{0x41}, root, Bytes{0xFD, 0x03}}),
         "Invalid request, couldn't parse tree_size or leaf_index"},
        {cat({Bytes{0x41}, root, Bytes{0x03, 0xFE, 0x00}}),
         "Invalid request, couldn't parse tree_size or leaf_index"},
        {cat({Bytes{0x41}, unknown, Bytes{0x03, 0x00}}),
         "Requested Merkle leaf proof for unknown tree: " + unknownHex},
        {cat({Bytes{0x41}, root, Bytes{0x03, 0x03}}), "Invalid index or tree size."},
        {cat({Bytes{0x41}, root, Bytes{0x04, 0x00}}), "Invalid index or tree size."},
        {cat({Bytes{0x41}, root, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}}),
         "Invalid index or tree size."},
        {cat({Bytes{0x42}, root, unknown, Bytes{0x00}}), "Invalid request, unexpected trailing data"},
        {cat({Bytes{0x42}, unknown, unknown}), "Requested Merkle leaf index for unknown root: " + unknownHex},
        {Bytes{0xA0, 0x00}, "Invalid request, unexpected trailing data"},
        {Bytes{0xA0}, "No elements to get"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { interpreter.execute(c.request); }), c.error) << qvcommon::toHex(c.request);

    interpreter.queue = {{0x01}, {0x02, 0x03}};
    EXPECT_EQ(errorOf([&] { interpreter.execute(Bytes{0xA0}); }),
              "The queue contains elements with different byte length, which is not expected");
    interpreter.commands.erase(ClientCommandCode::yield);
    EXPECT_EQ(errorOf([&] { interpreter.execute(Bytes{0x10}); }),
              "Unexpected command code ClientCommandCode.yield");
    EXPECT_EQ(fromInt(0xA0), ClientCommandCode::getMoreElements);
}

TEST(BitcoinTransformer, StripsStatusWordsAndRaisesABareOne) {
    const BitcoinTransformer t;
    EXPECT_EQ(t.onTransform({{0x01, 0x02, 0x90, 0x00}, {0x03, 0x90, 0x00}}), (Bytes{0x01, 0x02, 0x03}));
    EXPECT_EQ(errorOf([&] { t.onTransform({}); }), "No response data from Ledger.");
    EXPECT_EQ(errorOf([&] { t.onTransform({{0x69, 0x85}}); }), "6985");
}

TEST(BitcoinLedgerApp, AsksForKeysAndTheFingerprint) {
    LedgerBench b;
    EXPECT_EQ(runTask(b.app.getXPubKey("m/84'/0'/0'")),
              testRoot().derivePath("m/84'/0'/0'").neutered().toXpub());
    EXPECT_EQ(b.device->exchanges().back().apdu, fromHex("e1000000"
                                                         "0e"
                                                         "00"
                                                         "03"
                                                         "80000054"
                                                         "80000000"
                                                         "80000000"));
    EXPECT_EQ(runTask(b.app.getMasterFingerprint()), fingerprintOf());
    EXPECT_EQ(b.device->exchanges().back().apdu, fromHex("e105000000"));
}

TEST(BitcoinLedgerApp, ScriptedStatusesReachTheCallerAsTheirText) {
    struct Case {
        FakeLedgerFault fault;
        std::string text;
    };
    const std::vector<Case> cases = {
        {FakeLedgerFault::status(0x6985), "6985"},
        {FakeLedgerFault::status(0x5515), "5515"},
        {FakeLedgerFault::status(0x6E01), "6e01"},
        {FakeLedgerFault::status(0x6A80), "6a80"},
        {FakeLedgerFault::silence(), "No response data from Ledger."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LedgerBench b;
        b.device->script(c.fault);
        EXPECT_EQ(errorOf([&] { runTask(b.app.getMasterFingerprint()); }), c.text);
        // In a signing flow 6A 80 has its own name.
        b.device->script(c.fault);
        const std::string inFlow = errorOf([&] { runTask(b.app.signMessage(qvcommon::toBytes("hi"))); });
        EXPECT_EQ(inFlow, c.text == "6a80" ? "SW_INCORRECT_DATA" : c.text);
    }
    LedgerBench unplugged;
    unplugged.device->script(FakeLedgerFault::unplug());
    EXPECT_THROW(runTask(unplugged.app.getXPubKey("m/84'/0'/0'")), LedgerTransportError);
    EXPECT_TRUE(unplugged.connection->isDisconnected());
}

TEST(BitcoinLedgerApp, SignsAMessageSentInChunksOf64) {
    LedgerBench b;
    const Bytes message(130, 'm');
    const Bytes signature = runTask(b.app.signMessage(message, std::string("m/84'/0'/0'/0/3")));
    const Bytes& request = b.device->exchanges().front().apdu;
    std::vector<Bytes> leaves;
    for (std::size_t at : {0, 64, 128})
        leaves.push_back(
            hashLeaf(Bytes(message.begin() + at, message.begin() + std::min<std::size_t>(at + 64, 130))));
    EXPECT_EQ(Bytes(request.begin() + 5, request.end()), cat({fromHex("05"
                                                                      "80000054"
                                                                      "80000000"
                                                                      "80000000"
                                                                      "00000000"
                                                                      "00000003"),
                                                              Bytes{0x82}, Merkle(leaves).root()}));
    // The device's signature over the Bitcoin message hash recovers to the path's key.
    ASSERT_EQ(signature.size(), 65u);
    Bytes prefixed = cat({qvcommon::toBytes("\x18"
                                            "Bitcoin Signed Message:\n"),
                          Bytes{0x82}, message});
    const auto hash = qvcommon::doubleSha256(prefixed);
    const Bytes rsv = cat(
        {Bytes(signature.begin() + 1, signature.end()), Bytes{static_cast<std::uint8_t>(signature[0] - 31)}});
    EXPECT_EQ(qvcommon::secp256k1::recoverPublicKey(rsv, hash), keyOf("m/84'/0'/0'/0/3"));

    EXPECT_EQ(runTask(b.app.signMessage({})).size(), 65u); // no chunks: the root of none
}

TEST(BitcoinLedgerApp, ASigningFlowThatDoesNotEndIn9000Fails) {
    LedgerBench b;
    ClientCommandInterpreter interpreter;
    for (std::uint16_t sw : {0x6A82, 0x6985, 0x6A80}) {
        b.device->script(FakeLedgerFault::status(sw));
        BitcoinSignMessageOperation op(qvcommon::BIPPath::fromString("m/0'"), 0, Bytes(32, 0));
        const std::string text = errorOf([&] { runTask(runFlow(*b.connection, op, interpreter)); });
        EXPECT_EQ(text, sw == 0x6A82 ? "SW_NOT_SUPPORTED" : sw == 0x6A80 ? "SW_INCORRECT_DATA" : "6985");
    }
}

TEST(BitcoinLedgerApp, SignsNativeSegwitAndTaprootInputsOfAPsbt) {
    LedgerBench b;
    b.app.derivationPath = "m/84'/1'/0'/0/0";
    const Bytes wpkhKey = keyOf("m/84'/1'/0'/0/0");
    const Bytes trKey = keyOf("m/86'/1'/0'/0/0");
    const Bytes trXonly(trKey.begin() + 1, trKey.end());
    const auto wpkhHash = qvcommon::hash160(wpkhKey);
    const Bytes wpkhScript = cat({Bytes{0x00, 0x14}, wpkhHash});
    const auto tweaked =
        qvcommon::secp256k1::xOnlyTweakAdd(trXonly, qvcommon::taggedHash("TapTweak", trXonly));
    const Bytes trScript = cat({Bytes{0x51, 0x20}, tweaked.outputKey});
    qvcommon::PsbtV2 psbt = psbtOf({{Bytes(32, 0xAA), 0, 50000, wpkhScript, "m/84'/1'/0'/0/0", false},
                                    {Bytes(32, 0xBB), 1, 60000, trScript, "m/86'/1'/0'/0/0", true}},
                                   100000, wpkhScript);
    Bytes raw;
    EXPECT_EQ(errorOf([&] { raw = runTask(b.app.signPsbt(psbt)); }), "no error")
        << (b.bitcoin->rejections.empty() ? "" : b.bitcoin->rejections.front());
    EXPECT_EQ(b.bitcoin->signaturesYielded, 2u);
    EXPECT_EQ(raw, qvcommon::extract(psbt));
    // The witness of each input holds the device's signature over its own key.
    const Bytes w0 = psbt.getInputFinalScriptwitness(0);
    EXPECT_EQ(w0[0], 0x02);
    const Bytes w1 = psbt.getInputFinalScriptwitness(1);
    EXPECT_EQ(w1.size(), 1u + 1u + 64u);
    // The device asked by preimage, proof, leaf index and more elements.
    for (std::uint8_t code : {0x40, 0x41, 0x42, 0x10})
        EXPECT_NE(std::find(b.bitcoin->commandsAsked.begin(), b.bitcoin->commandsAsked.end(), code),
                  b.bitcoin->commandsAsked.end())
            << int(code);
}

TEST(BitcoinLedgerApp, ARefusalAfterYieldsAppliesNoSignature) {
    LedgerBench b;
    b.app.derivationPath = "m/84'/1'/0'/0/0";
    const Bytes key = keyOf("m/84'/1'/0'/0/0");
    const auto h = qvcommon::hash160(key);
    const Bytes script = cat({Bytes{0x00, 0x14}, Bytes(h.begin(), h.end())});
    qvcommon::PsbtV2 psbt = psbtOf({{Bytes(32, 0xAA), 0, 50000, script, "m/84'/1'/0'/0/0", false},
                                    {Bytes(32, 0xCC), 2, 50000, script, "m/84'/1'/0'/0/0", false}},
                                   90000, script);
    const Bytes before = psbt.serialize();
    auto app = b.bitcoin;
    b.device->script(FakeLedgerFault::status(0x6985), [app] { return app->signaturesYielded > 0; });
    EXPECT_EQ(errorOf([&] { runTask(b.app.signPsbt(psbt)); }), "6985");
    EXPECT_EQ(app->signaturesYielded, 1u);
    EXPECT_EQ(psbt.serialize(), before);
}

TEST(BitcoinLedgerApp, YieldedSignaturesGoOnTheirInputs) {
    const Bytes key = keyOf("m/84'/1'/0'/0/0");
    qvcommon::PsbtV2 psbt = psbtOf({{Bytes(32, 1), 0, 1, Bytes{0x00}, "m/84'/1'/0'/0/0", false},
                                    {Bytes(32, 2), 0, 1, Bytes{0x00}, "m/84'/1'/0'/0/0", false}},
                                   1, Bytes{0x00});
    const Bytes signature(71, 0x30);
    applySignatures(psbt, {cat({Bytes{0x01}, signature})});
    EXPECT_EQ(psbt.getInputPartialSig(1, key), signature);
    EXPECT_FALSE(psbt.getInputPartialSig(0, key));

    std::vector<Spend> many;
    for (int k = 0; k < 254; ++k)
        many.push_back({Bytes(32, std::uint8_t(k)), 0, 1, Bytes{0x00}, "m/84'/1'/0'/0/0", false});
    qvcommon::PsbtV2 wide = psbtOf(many, 1, Bytes{0x00});
    applySignatures(wide, {cat({Bytes{0xFD, 0xFD, 0x00}, signature})});
    EXPECT_EQ(wide.getInputPartialSig(253, key), signature);
    EXPECT_NE(errorOf([&] { applySignatures(wide, {Bytes{0xFD, 0xFD, 0x00}}); }), "no error");

    qvcommon::PsbtV2 bare =
        psbtOf({{Bytes(32, 1), 0, 1, Bytes{0x00}, "m/84'/1'/0'/0/0", false}}, 1, Bytes{0x00});
    bare.deleteInputEntries(0, {qvcommon::PSBTIn::bip32Derivation});
    EXPECT_EQ(errorOf([&] {
                  applySignatures(bare, {Bytes{0x00, 0x01}});
              }),
              "Missing pubkey derivation for input 0");
    EXPECT_NE(errorOf([&] { applySignatures(bare, {Bytes{0x05, 0x01}}); }), "no error");
    EXPECT_NE(errorOf([&] { applySignatures(bare, {Bytes{0x00}}); }), "no error");
}

TEST(ExchangeOperation, SendsTheCommandUnchanged) {
    LedgerBench b;
    ExchangeOperation op(fromHex("e105000000"));
    EXPECT_EQ(runTask(b.connection->sendOperation(op)), cat({fingerprintOf(), Bytes{0x90, 0x00}}));
}

} // namespace
} // namespace qv::ledger_bitcoin
