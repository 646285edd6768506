// Proof and signature operations over the scripted engine: which are guarded, and the library's errors
// passed on as their own text.

#include "layer_fixtures.h"
#include "material.h"

#include <gtest/gtest.h>

#include <functional>

using Monero::Wallet;
using monero_wallet::EngineError;
using namespace drazmel_test;

namespace {

const std::string kTxid(64, 'a');

TEST(MoneroProofs, MakingAProofIsGuardedWhileCheckingOneStillRuns) {
    FakeEngineWallet f;
    f.script->backgroundSyncing = true;
    struct Case {
        std::function<std::string(Wallet&)> call;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{
             {[](Wallet& w) { return w.getTxKey(kTxid); }, "cannot get tx key"},
             {[](Wallet& w) { return w.getTxProof(kTxid, kAddress, "m"); }, "cannot get tx proof"},
             {[](Wallet& w) { return w.getSpendProof(kTxid, "m"); }, "cannot get spend proof"},
             {[](Wallet& w) { return w.getReserveProof(true, 0, 0, "m"); }, "cannot get reserve proof"},
             {[](Wallet& w) { return w.signMessage("m"); }, "cannot sign message"},
         }) {
        EXPECT_EQ(c.call(*f.wallet), "");
        EXPECT_EQ(f.wallet->errorString(), std::string(c.text) + " while background syncing. Stop background "
                                                                 "syncing first.");
    }
    for (const char* engineCall : {"txKeys", "txProof", "spendProof", "reserveProof", "signMessage"})
        EXPECT_EQ(f.script->count(engineCall), 0) << engineCall;
    bool good = true;
    uint64_t received = 0, confirmations = 0;
    bool inPool = false;
    EXPECT_TRUE(f.wallet->checkTxProof(kTxid, kAddress, "m", "sig", good, received, inPool, confirmations));
    EXPECT_FALSE(good);
    EXPECT_EQ(f.script->count("checkTxProof"), 1);
}

TEST(MoneroProofs, ALibraryErrorIsTheStatusTextAndTheResultIsEmptyOrFalse) {
    FakeEngineWallet f;
    for (const char* operation :
         {"txKeys", "checkTxKey", "txProof", "checkTxProof", "spendProof", "checkSpendProof", "reserveProof",
          "checkReserveProof", "signMessage", "verifyWithPublicKey"})
        f.script->fail(operation, EngineError(EngineError::Kind::Wallet, std::string(operation) + " failed"));
    bool good = false, inPool = false;
    uint64_t received = 0, confirmations = 0, total = 0, spent = 0;
    const std::string key(64, '1');
    EXPECT_EQ(f.wallet->getTxKey(kTxid), "");
    EXPECT_EQ(f.wallet->errorString(), "txKeys failed");
    EXPECT_FALSE(f.wallet->checkTxKey(kTxid, key, kAddress, received, inPool, confirmations));
    EXPECT_EQ(f.wallet->errorString(), "checkTxKey failed");
    EXPECT_EQ(f.wallet->getTxProof(kTxid, kAddress, "m"), "");
    EXPECT_EQ(f.wallet->errorString(), "txProof failed");
    EXPECT_FALSE(f.wallet->checkTxProof(kTxid, kAddress, "m", "s", good, received, inPool, confirmations));
    EXPECT_EQ(f.wallet->errorString(), "checkTxProof failed");
    EXPECT_EQ(f.wallet->getSpendProof(kTxid, "m"), "");
    EXPECT_EQ(f.wallet->errorString(), "spendProof failed");
    EXPECT_FALSE(f.wallet->checkSpendProof(kTxid, "m", "s", good));
    EXPECT_EQ(f.wallet->errorString(), "checkSpendProof failed");
    EXPECT_EQ(f.wallet->getReserveProof(false, 0, 5, "m"), "");
    EXPECT_EQ(f.wallet->errorString(), "reserveProof failed");
    EXPECT_FALSE(f.wallet->checkReserveProof(kAddress, "m", "s", good, total, spent));
    EXPECT_EQ(f.wallet->errorString(), "checkReserveProof failed");
    EXPECT_EQ(f.wallet->signMessage("m"), "");
    EXPECT_EQ(f.wallet->errorString(), "signMessage failed");
    EXPECT_FALSE(f.wallet->verifyMessageWithPublicKey("m", key, "s"));
    EXPECT_EQ(f.wallet->errorString(), "verifyWithPublicKey failed");
    // Ids and addresses are read before the library is asked.
    EXPECT_EQ(f.wallet->getSpendProof("xyz", "m"), "");
    EXPECT_EQ(f.wallet->errorString(), "Failed to parse txid");
    EXPECT_FALSE(f.wallet->checkReserveProof("not an address", "m", "s", good, total, spent));
    EXPECT_EQ(f.wallet->errorString(), "Failed to parse address");
    EXPECT_FALSE(f.wallet->verifyMessageWithPublicKey("m", key + "00", "s"));
    EXPECT_EQ(f.wallet->errorString(), "Given string is not a key");
    EXPECT_EQ(f.script->count("spendProof") + f.script->count("checkReserveProof"), 2);
}

} // namespace
