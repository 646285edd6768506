#include "hardware/ledger_litecoin/litecoin_ledger_app.h"
#include "hardware/ledger_litecoin/litecoin_signing.h"

#include "core/qova_exception.h"
#include "psbt/buffer.h"
#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <ledger/fake_ledger.h>
#include <ledger/litecoin_app.h>
#include <run_task.h>

#include <gtest/gtest.h>

namespace qv::ledger_litecoin {
namespace {

using qvcommon::fromHex;
using qvcommon::toHex;
using test::FakeLedgerFault;
using test::runTask;

constexpr std::uint32_t kLtub = 0x019DA462u;
constexpr std::uint32_t kH = 0x80000000u;

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

struct Device {
    test::FakeLedgerBackend backend;
    std::shared_ptr<test::FakeLedgerDevice> device =
        backend.addDevice({"usb-1", "Nano S", LedgerConnectionType::usb});
    std::shared_ptr<test::FakeLitecoinLedgerApp> litecoin = std::make_shared<test::FakeLitecoinLedgerApp>();
    std::unique_ptr<LedgerInterface> usb = backend.createUsb();
    std::shared_ptr<LedgerConnection> connection;
    std::shared_ptr<LitecoinLedgerApp> app;
    Device() {
        device->installApp("Litecoin", litecoin);
        device->openApp("Litecoin");
        connection = runTask(usb->connect(device->record()));
        app = std::make_shared<LitecoinLedgerApp>(connection);
    }
    std::vector<std::string> sentHex() const {
        std::vector<std::string> out;
        for (const auto& e : device->exchanges())
            out.push_back(toHex(e.apdu));
        return out;
    }
};

std::string failureOf(QCoro::Task<std::string> task) {
    try {
        runTask(std::move(task));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

TEST(LitecoinLedgerApp, ExtendedKeyIsTheOneStandardDerivationGives) {
    Device d;
    const std::string xpub = runTask(d.app->getXPubKey("m/84'/2'/0'", kLtub));
    EXPECT_EQ(xpub, d.litecoin->keyAt({84 | kH, 2 | kH, 0 | kH}).toXpub(kLtub));
    const auto parsed = qvcommon::bip32::ExtendedKey::parse(xpub, 0x019D9CFEu, kLtub);
    EXPECT_EQ(parsed.depth(), 3);
    EXPECT_EQ(parsed.childNumber(), 0x80000000u);
    EXPECT_EQ(parsed.parentFingerprint(), d.litecoin->keyAt({84 | kH, 2 | kH}).fingerprint());
    EXPECT_EQ(d.sentHex(), (std::vector<std::string>{"e04000020d03800000548000000280000000",
                                                     "e040000209028000005480000002"}));
    // One level: its parent is the master key, asked for with an empty path.
    d.device->clearExchanges();
    const std::string top = runTask(d.app->getXPubKey("m/84'", kLtub));
    EXPECT_EQ(top, d.litecoin->keyAt({84 | kH}).toXpub(kLtub));
    EXPECT_EQ(d.sentHex().back(), "e04000020100");
}

// Coins on keys of the fake's seed, in previous transactions built here.
struct Coin {
    std::string rawTx;
    std::uint32_t index;
    std::string path;
    Bytes publicKey;
};

Bytes p2wpkh(const Bytes& publicKey) {
    return fromHex("0014" + toHex(qvcommon::hash160(publicKey)));
}

// A segwit previous transaction paying `script` at output 1, with a long OP_RETURN at output 0.
Coin coinAt(const test::FakeLitecoinLedgerApp& app, std::uint32_t change, std::uint32_t index,
            std::size_t returnLength = 40) {
    const auto key = app.keyAt({84 | kH, 2 | kH, 0 | kH, change, index});
    qvcommon::BufferWriter w;
    w.writeSlice(fromHex("02000000"
                         "0001"
                         "01"));
    w.writeSlice(Bytes(32, static_cast<std::uint8_t>(0xa0 + index)));
    w.writeUInt32(7);
    w.writeVarSlice(Bytes(60, 0x51)); // a script of two blocks
    w.writeUInt32(0xfffffffd);
    w.writeVarInt(2);
    w.writeUInt64(0);
    Bytes opReturn(returnLength, 0x00);
    opReturn[0] = 0x6a;
    w.writeVarSlice(opReturn);
    w.writeUInt64(100000000 + index);
    w.writeVarSlice(p2wpkh(key.publicKey()));
    w.writeSlice(fromHex("02"
                         "0101"
                         "0102")); // witness
    w.writeUInt32(0);
    return {toHex(w.buffer()), 1, "m/84'/2'/0'/" + std::to_string(change) + "/" + std::to_string(index),
            key.publicKey()};
}

// The txid in internal byte order: the double SHA-256 of the legacy form.
std::string txidOf(const std::string& rawTx) {
    const auto h = qvcommon::doubleSha256(serializeTransaction(Transaction::fromRaw(rawTx), false));
    return toHex(h);
}

std::vector<LedgerTransaction> ledgerInputs(const std::vector<Coin>& coins) {
    std::vector<LedgerTransaction> out;
    for (const Coin& c : coins)
        out.push_back({c.rawTx, c.index, c.path, c.publicKey});
    return out;
}

std::vector<TransactionOutput> oneOutput() {
    return {{fromHex("a086010000000000"), fromHex("0014" + repeat("5e", 20))}};
}

std::string header(const std::string& apduHex) {
    return apduHex.substr(0, 8);
}

TEST(LitecoinSigning, SendsItsCommandsInOrder) {
    Device d;
    const Coin coin = coinAt(*d.litecoin, 0, 0);
    const std::string signedTx = runTask(
        createTransaction(*d.connection, {"bech32"}, "m/84'/2'/0'/1/0", ledgerInputs({coin}), oneOutput()));
    std::vector<std::string> sent = d.sentHex();
    // The previous transaction's stream: first, input head, two script blocks, output count, two
    // outputs, lock time.
    ASSERT_GE(sent.size(), 8u);
    std::vector<std::string> stream(sent.begin(), sent.begin() + 8);
    for (const std::string& s : stream)
        EXPECT_EQ(s.substr(0, 4), "e042");
    EXPECT_EQ(header(stream[0]), "e0420000");
    const Bytes trusted = fromHex(toHex(d.device->exchanges()[7].reply).substr(0, 112));
    const std::string t = toHex(trusted);
    const std::vector<std::string> rest(sent.begin() + 8, sent.end());
    const std::vector<std::string> expected = {
        "e044000205"
        "01000000"
        "01",
        "e04480023b"
        "0138" +
            t + "00",
        "e044800204"
        "ffffffff",
        "e04aff0015"
        "05"
        "80000054"
        "80000002"
        "80000000"
        "00000001"
        "00000000",
        "e04a800020"
        "01"
        "a086010000000000"
        "16"
        "0014" +
            repeat("5e", 20),
        "e044008005"
        "01000000"
        "01",
        "e04480803b"
        "0138" +
            t + "19",
        "e04480801d"
        "76a914" +
            toHex(qvcommon::hash160(coin.publicKey)) + "88ac" + "ffffffff",
        "e04800001b"
        "05"
        "80000054"
        "80000002"
        "80000000"
        "00000000"
        "00000000"
        "00"
        "00000000"
        "01",
    };
    EXPECT_EQ(rest, expected);
    EXPECT_EQ(signedTx.substr(0, 12), "010000000001");
    EXPECT_EQ(signedTx.substr(signedTx.size() - 8), "00000000");
}

TEST(LitecoinSigning, AssemblesNativeAndWrappedInputs) {
    for (const bool bech32 : {true, false}) {
        SCOPED_TRACE(bech32 ? "bech32" : "p2sh");
        Device d;
        const std::vector<Coin> coins = {coinAt(*d.litecoin, 0, 0), coinAt(*d.litecoin, 0, 1)};
        std::vector<std::string> options;
        if (bech32)
            options.push_back("bech32");
        const Bytes tx = fromHex(runTask(
            createTransaction(*d.connection, options, std::nullopt, ledgerInputs(coins), oneOutput())));
        // No change path named, so no 4A FF command.
        for (const std::string& s : d.sentHex())
            EXPECT_NE(header(s), "e04aff00");

        qvcommon::BufferReader r(tx);
        EXPECT_EQ(toHex(r.readView(6)), "010000000001");
        ASSERT_EQ(r.readVarInt(), 2u);
        for (std::size_t i = 0; i < coins.size(); ++i) {
            const Bytes prevout = r.readSlice(36);
            EXPECT_EQ(toHex(ByteView(prevout).first(32)), txidOf(coins[i].rawTx));
            EXPECT_EQ(toHex(ByteView(prevout).last(4)), "01000000");
            const Bytes script = r.readVarSlice();
            if (bech32)
                EXPECT_TRUE(script.empty());
            else
                EXPECT_EQ(toHex(script), "160014" + toHex(qvcommon::hash160(coins[i].publicKey)));
            EXPECT_EQ(toHex(r.readView(4)), "ffffffff");
        }
        EXPECT_EQ(toHex(r.readView(32)), "01"
                                         "a086010000000000"
                                         "16"
                                         "0014" +
                                             repeat("5e", 20));
        for (std::size_t i = 0; i < coins.size(); ++i) {
            EXPECT_EQ(r.readUInt8(), 0x02);
            const Bytes signature = r.readVarSlice();
            EXPECT_EQ(signature.front(), 0x30);
            EXPECT_EQ(signature.back(), 0x01);
            EXPECT_EQ(r.readVarSlice(), coins[i].publicKey);
        }
        EXPECT_EQ(toHex(r.readView(4)), "00000000");
        EXPECT_EQ(r.remaining(), 0u);
    }
}

TEST(LitecoinSigning, RefusesWhatTheDeviceCannotTakeBeforeTheFirstCommand) {
    struct Case {
        const char* name;
        std::function<void(std::vector<LedgerTransaction>&, std::vector<TransactionOutput>&)> spoil;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"no outputs", [](auto&, auto& outputs) { outputs.clear(); },
         "A transaction to sign on the Ledger needs at least one output"},
        {"no inputs", [](auto& inputs, auto&) { inputs.clear(); },
         "A transaction to sign on the Ledger needs at least one input"},
        {"a previous output of 256 bytes",
         [](auto& inputs, auto&) {
             Device scratch;
             inputs[0].rawTx = coinAt(*scratch.litecoin, 0, 0, 247).rawTx; // 8 + 1 + 247
         },
         "Output 0 of the previous transaction is too long for the Ledger: 256 bytes in one command, at most "
         "255"},
        {"a missing output", [](auto& inputs, auto&) { inputs[0].outputIndex = 2; },
         "Input 0 spends output 2 of a previous transaction with 2 outputs"},
        {"a truncated previous transaction",
         [](auto& inputs, auto&) { inputs[0].rawTx = inputs[0].rawTx.substr(0, 100); },
         "Cannot read slice out of bounds"},
        {"an uncompressed key", [](auto& inputs, auto&) { inputs[0].ownerPublicKey.push_back(0); },
         "The key of input 0 is not a 33-byte compressed key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device d;
        std::vector<LedgerTransaction> inputs = ledgerInputs({coinAt(*d.litecoin, 0, 0)});
        std::vector<TransactionOutput> outputs = oneOutput();
        c.spoil(inputs, outputs);
        EXPECT_EQ(failureOf(createTransaction(*d.connection, {"bech32"}, std::nullopt, inputs, outputs)),
                  c.error);
        EXPECT_TRUE(d.device->exchanges().empty());
    }
    // 8 + 1 + 246 bytes still go in one command.
    Device d;
    std::vector<LedgerTransaction> inputs = ledgerInputs({coinAt(*d.litecoin, 0, 0, 246)});
    EXPECT_EQ(runTask(createTransaction(*d.connection, {"bech32"}, std::nullopt, inputs, oneOutput()))
                  .substr(0, 12),
              "010000000001");
}

TEST(LitecoinSigning, ARefusalOnTheDeviceEndsTheRunWithItsStatus) {
    Device d;
    // Eight commands stream the coin, seven hash the transaction and the input: the sign command is
    // refused.
    d.device->script(FakeLedgerFault::status(0x6985), [&] { return d.device->exchanges().size() == 15; });
    EXPECT_EQ(failureOf(createTransaction(*d.connection, {"bech32"}, std::nullopt,
                                          ledgerInputs({coinAt(*d.litecoin, 0, 0)}), oneOutput())),
              "6985");
    ASSERT_EQ(d.device->exchanges().size(), 16u);
    EXPECT_EQ(header(toHex(d.device->exchanges().back().apdu)), "e0480000");
}

TEST(LitecoinLedgerApp, DeviceStatusesReachTheCallerAsTheirText) {
    struct Case {
        FakeLedgerFault fault;
        const char* text;
    };
    for (const Case& c :
         {Case{FakeLedgerFault::status(0x6A82), "6a82"}, Case{FakeLedgerFault::status(0x6985), "6985"},
          Case{FakeLedgerFault::status(0x6E01), "6e01"}, Case{FakeLedgerFault::status(0x5515), "5515"},
          Case{FakeLedgerFault::silence(), "No response data from Ledger."}}) {
        Device d;
        d.device->script(c.fault);
        try {
            runTask(d.app->getAppConfig());
            ADD_FAILURE() << c.text;
        } catch (const LitecoinLedgerException& e) {
            EXPECT_EQ(e.message().toStdString(), c.text);
        }
        d.device->script(c.fault);
        EXPECT_EQ(failureOf(d.app->getXPubKey("m/84'/2'/0'", kLtub)), c.text);
    }
    Device d;
    runTask(d.app->getAppConfig());
    EXPECT_EQ(d.sentHex(), std::vector<std::string>{"e0c4000000"});
    // A device that goes away mid-run fails the run with the transport's error, not as a status.
    d.device->script(FakeLedgerFault::unplug(), [&] { return d.device->exchanges().size() == 3; });
    EXPECT_THROW(runTask(createTransaction(*d.connection, {"bech32"}, std::nullopt,
                                           ledgerInputs({coinAt(*d.litecoin, 0, 0)}), oneOutput())),
                 LedgerTransportError);
}

} // namespace
} // namespace qv::ledger_litecoin
