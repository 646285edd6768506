// Multisig over the scripted engine: the guard, the readiness checks and each operation's error prefix.

#include "layer_fixtures.h"

#include <gtest/gtest.h>

using monero_wallet::EngineError;
using namespace drazmel_test;

namespace {

TEST(MoneroMultisig, TheGuardKeepsMultisigFromABackgroundSyncButNotTheKeyExchange) {
    FakeEngineWallet f;
    f.script->multisig = {true, false, 2, 2};
    f.script->backgroundSyncing = true;
    const Monero::MultisigState state = f.wallet->multisig();
    EXPECT_FALSE(state.isMultisig);
    EXPECT_EQ(state.threshold, 0u);
    EXPECT_EQ(f.wallet->errorString(),
              "cannot use multisig while background syncing. Stop background syncing first.");
    EXPECT_EQ(f.wallet->getMultisigInfo(), "");
    EXPECT_EQ(f.wallet->makeMultisig({"m"}, 2), "");
    EXPECT_EQ(f.wallet->errorString(),
              "cannot make multisig while background syncing. Stop background syncing first.");
    EXPECT_EQ(f.script->count("multisigFirstMessage") + f.script->count("makeMultisig"), 0);
    f.wallet->exchangeMultisigKeys({"m"}, false);
    EXPECT_EQ(f.script->count("exchangeMultisigKeys"), 1);
}

TEST(MoneroMultisig, EachOperationReportsItsFailureUnderItsOwnPrefix) {
    FakeEngineWallet f;
    f.script->multisig = {true, true, 2, 2};
    for (const char* operation : {"multisigFirstMessage", "exportMultisigImages", "importMultisigImages",
                                  "hasMultisigPartialKeyImages"})
        f.script->fail(operation, EngineError(EngineError::Kind::Wallet, "broken"));
    std::string images;
    EXPECT_EQ(f.wallet->getMultisigInfo(), "");
    EXPECT_EQ(f.wallet->errorString(), "Failed to get multisig info: broken");
    EXPECT_FALSE(f.wallet->exportMultisigImages(images));
    EXPECT_EQ(f.wallet->errorString(), "Failed to export multisig images: broken");
    EXPECT_EQ(f.wallet->importMultisigImages({"00"}), 0u);
    EXPECT_EQ(f.wallet->errorString(), "Failed to import multisig images: broken");
    EXPECT_FALSE(f.wallet->hasMultisigPartialKeyImages());
    EXPECT_EQ(f.wallet->errorString(), "Failed to check for partial multisig key images: broken");
    EXPECT_EQ(f.wallet->restoreMultisigTransaction("00"), nullptr);
    EXPECT_EQ(f.wallet->errorString(),
              "Failed to restore multisig transaction: couldn't parse multisig transaction data");

    // A wallet whose exchange is not finished yet.
    f.script->multisig = {true, false, 2, 2};
    EXPECT_FALSE(f.wallet->exportMultisigImages(images));
    EXPECT_EQ(f.wallet->errorString(),
              "Failed to export multisig images: Multisig wallet is not finalized yet");
    EXPECT_EQ(f.wallet->restoreMultisigTransaction("00"), nullptr);
    EXPECT_EQ(f.wallet->errorString(),
              "Failed to restore multisig transaction: Multisig wallet is not finalized yet");

    // Images travel as hexadecimal: what the engine gets is the bytes.
    FakeEngineWallet ready;
    ready.script->multisig = {true, true, 2, 2};
    EXPECT_EQ(ready.wallet->importMultisigImages({"00ff", "6869"}), 2u);
    EXPECT_EQ(ready.script->multisigImages, (std::vector<std::string>{std::string("\x00\xff", 2), "hi"}));
    ASSERT_TRUE(ready.wallet->exportMultisigImages(images));
    EXPECT_EQ(images, "0001696d61676573ff");
    EXPECT_EQ(ready.wallet->importMultisigImages({"00ff", "0"}), 0u);
    EXPECT_EQ(ready.wallet->errorString(), "Failed to parse imported multisig images");
    EXPECT_EQ(ready.script->count("importMultisigImages"), 1);
}

} // namespace
