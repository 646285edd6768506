// The air-gapped operations over the scripted engine: the refusals and error texts that no real wallet
// gives on demand.

#include "fake_monero_engine.h"
#include "layer_fixtures.h"
#include "pass_counter.h"
#include "unsigned_transaction.h"
#include "ur_text.h"
#include "wallet.h"

#include "qvur/ur.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using drazmel_test::PassCounter;
using Monero::Wallet;
using Monero::WalletImpl;
using monero_wallet::EngineError;
using qv::test::FakeMoneroEngine;
using qv::test::FakeMoneroEngineScript;

namespace {

using Fixture = drazmel_test::FakeEngineWallet;

// A UR whose CBOR is a map, not a byte string.
std::string mapUr() {
    return "\n" + qvcommon::ur::UREncoder::encode(
                      qvcommon::ur::UR("xmr-output", qvcommon::Bytes{0xa1, 1, 2, 0, 0, 0, 0, 0, 0, 0}));
}

std::string loadError(Monero::UnsignedTransaction* loaded) {
    std::unique_ptr<Monero::UnsignedTransaction> owned(loaded);
    EXPECT_EQ(owned->status(), Monero::UnsignedTransaction::Status_Error);
    return owned->errorString();
}

TEST(MoneroAirGap, EveryOperationRefusesABackgroundWalletWithItsOwnText) {
    const std::string ur = Monero::writeUrText("xmr-output", "a payload of some length", 100);
    struct Case {
        std::function<bool(Wallet&)> call;
        std::string text;
    };
    const std::vector<Case> cases = {
        {[](Wallet& w) { return w.exportOutputs("/x", true); }, "Background wallets cannot export outputs"},
        {[](Wallet& w) { return !w.exportOutputsUR(100, true).empty(); },
         "Background wallets cannot export outputs"},
        {[](Wallet& w) { return w.importOutputs("/x"); }, "Background wallets cannot import outputs"},
        {[&](Wallet& w) { return w.importOutputsUR(ur); }, "Background wallets cannot import outputs"},
        {[](Wallet& w) { return w.exportKeyImages("/x", true); },
         "Background wallets cannot export key images"},
        {[](Wallet& w) { return !w.exportKeyImagesUR(100, true).empty(); },
         "Background wallets cannot export key images"},
        {[](Wallet& w) { return w.importKeyImages("/x"); }, "Background wallets cannot import key images"},
        {[&](Wallet& w) { return w.importKeyImagesUR(ur); }, "Background wallets cannot import key images"},
        {[](Wallet& w) { return w.submitTransactionHex("00"); }, "Background wallets cannot submit tx"},
        {[](Wallet& w) { return w.submitTransaction("/x"); }, "Background wallets cannot submit tx"},
        {[](Wallet& w) {
             return w.submitTransactionUR(Monero::writeUrText("xmr-txsigned", "a signed set", 100));
         },
         "Background wallets cannot submit tx"},
        {[](Wallet& w) { return w.scanTransactions({std::string(64, 'a')}); },
         "Background wallets cannot scan transactions"},
        // The loaders put their own text in place of the guard's.
        {[](Wallet& w) {
             return loadError(w.loadUnsignedTx("/x")) != "Failed to load unsigned transactions";
         },
         "Failed to load unsigned transactions"},
        {[&](Wallet& w) {
             return loadError(w.loadUnsignedTxUR(ur)) != "Failed to load unsigned transactions";
         },
         "Failed to load unsigned transactions"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Fixture f;
        f.script->backgroundWallet = true;
        f.wallet->setTrustedDaemon(true);
        EXPECT_FALSE(cases[i].call(*f.wallet)) << i;
        EXPECT_EQ(f.wallet->status(), Wallet::Status_Error) << i;
        EXPECT_EQ(f.wallet->errorString(), cases[i].text) << i;
        for (const char* engineCall :
             {"exportOutputs", "importOutputs", "exportKeyImagesFile", "exportKeyImagesPayload",
              "importKeyImagesFile", "importKeyImagesPayload", "loadUnsignedFile", "loadUnsignedText",
              "relayRawTransaction", "scanTransactions"})
            EXPECT_EQ(f.script->count(engineCall), 0) << i << " " << engineCall;
    }
}

TEST(MoneroAirGap, KeyImagesLeaveAViewOnlyWalletNeverAndComeInOnlyFromATrustedDaemon) {
    Fixture f;
    f.script->watchOnly = true;
    f.script->backgroundSyncing = true;
    EXPECT_FALSE(f.wallet->exportKeyImages("/x", true));
    EXPECT_EQ(f.wallet->errorString(), "Wallet is view only") << "checked before the guard";
    EXPECT_EQ(f.wallet->exportKeyImagesUR(100, false), "");
    EXPECT_EQ(f.wallet->errorString(), "Wallet is view only");
    f.script->backgroundSyncing = false;
    f.wallet->setTrustedDaemon(false);
    EXPECT_FALSE(f.wallet->importKeyImages("/x"));
    EXPECT_EQ(f.wallet->errorString(), "Key images can only be imported with a trusted daemon");
    EXPECT_FALSE(f.wallet->importKeyImagesUR("not even a UR"));
    EXPECT_EQ(f.wallet->errorString(), "Key images can only be imported with a trusted daemon");
    EXPECT_EQ(f.script->count("importKeyImagesFile") + f.script->count("importKeyImagesPayload"), 0);
}

TEST(MoneroAirGap, UrTextFaultsAndEngineErrorsBecomeEachOperationsText) {
    Fixture f;
    f.wallet->setTrustedDaemon(true);
    const std::string incomplete = "file ended but ur didn't complete";
    EXPECT_FALSE(f.wallet->importOutputsUR(""));
    EXPECT_EQ(f.wallet->errorString(), incomplete);
    EXPECT_FALSE(f.wallet->importOutputsUR(mapUr()));
    EXPECT_EQ(f.wallet->errorString(), "Failed to import outputs: not ByteString");
    EXPECT_FALSE(f.wallet->importKeyImagesUR(mapUr()));
    EXPECT_EQ(f.wallet->errorString(), "Failed to import key images: not ByteString");
    EXPECT_EQ(loadError(f.wallet->loadUnsignedTxUR(mapUr())), "not ByteString");
    EXPECT_EQ(f.wallet->errorString(), "not ByteString");
    EXPECT_EQ(loadError(f.wallet->loadUnsignedTxUR("ur:xmr-txunsigned/1-3/lpadaxcs")), incomplete);
    EXPECT_FALSE(f.wallet->submitTransactionUR(mapUr()));
    EXPECT_EQ(f.wallet->errorString(), "not ByteString");
    EXPECT_FALSE(f.wallet->submitTransactionUR("\r\n"));
    EXPECT_EQ(f.wallet->errorString(), incomplete);
    EXPECT_EQ(f.script->count("importOutputs") + f.script->count("loadUnsignedText") +
                  f.script->count("loadSignedText"),
              0);
    // The UR is read before the guard, whose refusal comes second.
    f.script->backgroundSyncing = true;
    EXPECT_FALSE(f.wallet->submitTransactionUR(mapUr()));
    EXPECT_EQ(f.wallet->errorString(), "not ByteString");
    f.script->backgroundSyncing = false;

    // What the engine was handed is the payload, byte for byte.
    const std::string payload("\x01\x02outputs\x00\xff", 11);
    ASSERT_TRUE(f.wallet->importOutputsUR(Monero::writeUrText("xmr-output", payload, 10)));
    EXPECT_EQ(f.script->imported, payload);
    EXPECT_EQ(f.wallet->status(), Wallet::Status_Ok);

    f.script->fail("importOutputs", EngineError(EngineError::Kind::Wallet, "bad magic"));
    EXPECT_FALSE(f.wallet->importOutputsUR(Monero::writeUrText("xmr-output", payload, 10)));
    EXPECT_EQ(f.wallet->errorString(), "Failed to import outputs: bad magic");
    f.script->fail("importKeyImagesPayload", EngineError(EngineError::Kind::Wallet, "bad signature"));
    EXPECT_FALSE(f.wallet->importKeyImagesUR(Monero::writeUrText("xmr-keyimage", payload, 10)));
    EXPECT_EQ(f.wallet->errorString(), "Failed to import key images: bad signature");
    f.script->fail("exportOutputs", EngineError(EngineError::Kind::Standard, "no memory"));
    EXPECT_EQ(f.wallet->exportOutputsUR(100, true), "");
    EXPECT_EQ(f.wallet->errorString(), "Error exporting outputs: no memory");
    EXPECT_FALSE(f.wallet->exportOutputs("/x", true));
    EXPECT_EQ(f.wallet->errorString(), "Error exporting outputs: no memory");
    f.script->fail("exportKeyImagesPayload", EngineError(EngineError::Kind::Wallet, "no spend key"));
    EXPECT_EQ(f.wallet->exportKeyImagesUR(100, true), "");
    EXPECT_EQ(f.wallet->errorString(), "no spend key") << "the message alone";
    EXPECT_FALSE(f.wallet->exportKeyImages("/x", true)) << "the engine could not write it";
    EXPECT_EQ(f.wallet->errorString(), "failed to save file /x");
    EXPECT_EQ(loadError(f.wallet->loadUnsignedTx("/x")), "Failed to load unsigned transactions");
    EXPECT_EQ(f.wallet->errorString(), "Failed to load unsigned transactions");
    EXPECT_FALSE(f.wallet->submitTransaction("/x"));
    EXPECT_EQ(f.wallet->errorString(), "Failed to load transaction from file");
    EXPECT_FALSE(f.wallet->submitTransactionUR(Monero::writeUrText("xmr-txsigned", payload, 100)));
    EXPECT_EQ(f.wallet->errorString(), "Failed to load transaction from file");
}

TEST(MoneroAirGap, ARawTransactionRefusedGivesItsKindsTextAndRefreshIsBackOn) {
    auto rejected = [](std::string reason) {
        EngineError e(EngineError::Kind::TxRejected, "transaction was rejected by daemon");
        e.txHash = std::string(64, 'c');
        e.daemonStatus = "Failed";
        e.reason = std::move(reason);
        return e;
    };
    struct Case {
        std::optional<EngineError> error;
        std::string text;
    };
    const std::string hash = std::string(64, 'c');
    const std::vector<Case> cases = {
        {std::nullopt, ""},
        {EngineError(EngineError::Kind::DaemonBusy, "busy"), "daemon is busy. Please try again later."},
        {EngineError(EngineError::Kind::NoConnectionToDaemon, "gone"), "no connection to daemon."},
        {rejected("double spend"),
         "transaction <" + hash + "> was rejected by daemon with status: Failed. Reason: double spend"},
        {rejected(""), "transaction <" + hash + "> was rejected by daemon with status: Failed"},
        {EngineError(EngineError::Kind::Standard, "bad hex"), "Unknown exception: bad hex"},
        {EngineError(EngineError::Kind::Wallet, "odd"), "Unknown exception: odd"},
    };
    for (const Case& c : cases) {
        Fixture f;
        PassCounter passes;
        f.wallet->setListener(&passes);
        f.wallet->pauseRefresh();
        if (c.error)
            f.script->fail("relayRawTransaction", *c.error);
        EXPECT_EQ(f.wallet->submitTransactionHex("00"), !c.error) << c.text;
        EXPECT_TRUE(f.script->refreshEnabled) << c.text;
        // The pass that resuming refresh starts asks the daemon's heights and leaves the error standing.
        ASSERT_TRUE(passes.waitForPass(1)) << c.text;
        EXPECT_EQ(f.wallet->errorString(), c.text);
        EXPECT_EQ(f.wallet->status(), c.error ? Wallet::Status_Error : Wallet::Status_Ok);
        f.wallet->setListener(nullptr);
    }
}

TEST(MoneroAirGap, ScanningTakesEachValidIdOnceAndRefusesTheRest) {
    const std::string a(64, 'a'), b = "B" + std::string(63, 'b');
    struct Case {
        std::vector<std::string> ids;
        std::string text;
        std::size_t scanned;
    };
    for (const Case& c : {Case{{a, b, a}, "", 2}, Case{{a}, "", 1},
                          Case{{}, "Failed to scan transactions: no transaction ids provided.", 0},
                          Case{{a, a.substr(1)}, "Invalid txid specified: " + a.substr(1), 0},
                          Case{{a + "0"}, "Invalid txid specified: " + a + "0", 0},
                          Case{{"g" + a.substr(1)}, "Invalid txid specified: g" + a.substr(1), 0}}) {
        Fixture f;
        EXPECT_EQ(f.wallet->scanTransactions(c.ids), c.text.empty()) << c.text;
        EXPECT_EQ(f.wallet->errorString(), c.text);
        EXPECT_EQ(f.script->scanned.size(), c.scanned) << c.text;
        EXPECT_EQ(f.script->count("scanTransactions"), c.scanned > 0 ? 1 : 0);
    }
    Fixture f;
    f.script->fail("scanTransactions", EngineError(EngineError::Kind::Wallet, "daemon said no"));
    EXPECT_FALSE(f.wallet->scanTransactions({a}));
    EXPECT_EQ(f.wallet->errorString(), "Failed to scan transaction: daemon said no");
}

} // namespace
