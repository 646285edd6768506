// A pending transaction over the scripted engine: what commit does before and around the library, and
// the refusals of the other ways out.

#include "fake_monero_engine.h"
#include "pending_transaction.h"
#include "wallet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using Monero::PendingTransaction;
using Monero::PendingTransactionImpl;
using Monero::Wallet;
using Monero::WalletImpl;
using monero_wallet::EngineError;
using monero_wallet::Key;
using qv::test::FakeMoneroEngine;
using qv::test::FakeMoneroEngineScript;

namespace {

struct Fixture {
    std::shared_ptr<FakeMoneroEngineScript> script = std::make_shared<FakeMoneroEngineScript>();
    std::unique_ptr<WalletImpl> wallet =
        std::make_unique<WalletImpl>(std::make_unique<FakeMoneroEngine>(script), Monero::MAINNET);
    PendingTransactionImpl pending{*wallet};
};

TEST(MoneroPendingTransaction, ABroadcastOfNothingSucceedsAndRefreshRunsAgain) {
    Fixture f;
    EXPECT_TRUE(f.pending.commit());
    EXPECT_EQ(f.pending.status(), PendingTransaction::Status_Ok);
    EXPECT_TRUE(f.script->refreshEnabled.load());
    EXPECT_EQ(f.script->count("commitLast"), 0);
    EXPECT_EQ(f.pending.txCount(), 0u);
    EXPECT_TRUE(f.pending.txid().empty());
    EXPECT_EQ(f.pending.amount() + f.pending.fee() + f.pending.dust(), 0u);
}

TEST(MoneroPendingTransaction, AMultisigBroadcastNeedsItsThresholdOfSigners) {
    Fixture f;
    f.script->multisigThreshold = 2;
    f.pending.setSigners({Key{}});
    EXPECT_FALSE(f.pending.commit());
    EXPECT_EQ(f.pending.errorString(), "Unknown exception: Not enough signers to send multisig transaction");
    EXPECT_TRUE(f.script->refreshEnabled.load()) << "restarted after the failure";
    // A failed object stays failed: its status is never reset by a later commit.
    f.script->multisigThreshold = 0;
    EXPECT_FALSE(f.pending.commit());
    EXPECT_EQ(f.pending.status(), PendingTransaction::Status_Error);
}

TEST(MoneroPendingTransaction, AFileIsWrittenOnlyWhereNothingIsOrWhenAsked) {
    Fixture f;
    const fs::path dir = fs::temp_directory_path() / ("pending-" + std::to_string(::getpid()));
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "taken") << "keep";
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    for (const char* name : {"taken", "folder", "dangling"}) {
        const std::string path = (dir / name).string();
        f.script->refreshEnabled = false;
        EXPECT_FALSE(f.pending.commit(path)) << name;
        EXPECT_EQ(f.pending.errorString(),
                  "Attempting to save transaction to file, but specified file(s) exist. "
                  "Exiting to not risk overwriting. File:" +
                      path);
        EXPECT_FALSE(f.script->refreshEnabled.load()) << "a refused overwrite leaves refresh alone";
    }
    EXPECT_EQ(f.script->count("saveToFile"), 0);
    // Asked to overwrite, the library writes; here it fails, and says so.
    f.script->fail("saveToFile", EngineError(EngineError::Kind::FileSaveError, "disk full"));
    EXPECT_FALSE(f.pending.commit((dir / "taken").string(), true));
    EXPECT_EQ(f.pending.errorString(), "Failed to write transaction(s) to file");
    EXPECT_EQ(f.script->count("saveToFile"), 1);
    EXPECT_TRUE(f.script->refreshEnabled.load());
    std::ifstream kept(dir / "taken");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
    fs::remove_all(dir);
}

TEST(MoneroPendingTransaction, OtherWaysOutRefuseWhatTheyCannotDo) {
    Fixture f;
    EXPECT_EQ(f.pending.commitTrezor(0), "");
    EXPECT_EQ(f.pending.errorString(), "Invalid transaction index");
    EXPECT_EQ(f.pending.status(), PendingTransaction::Status_Error);

    EXPECT_EQ(f.pending.multisigSignData(), "");
    EXPECT_EQ(f.pending.errorString(), "Couldn't multisig sign data: wallet is not multisig");

    f.script->fail("signMultisig", EngineError(EngineError::Kind::Wallet, "not a multisig wallet"));
    const Key signer = Key{};
    f.pending.setSigners({signer});
    f.pending.signMultisigTx();
    EXPECT_EQ(f.pending.errorString(), "Couldn't sign multisig transaction: not a multisig wallet");
    EXPECT_EQ(f.pending.signersKeys().size(), 1u) << "the signers stay as they were";

    EXPECT_EQ(f.pending.commitUR(0), "");
    EXPECT_EQ(f.pending.errorString(), "Unknown exception: the maximum fragment length must be positive");
}

TEST(MoneroPendingTransaction, SignerKeysReadInMoneroBase58) {
    Fixture f;
    Key zero{};
    Key full;
    full.fill(0xff);
    f.pending.setSigners({zero, full});
    std::string blocks;
    for (int i = 0; i < 4; ++i)
        blocks += "jpXCZedGfVQ";
    EXPECT_EQ(f.pending.signersKeys(), (std::vector<std::string>{std::string(44, '1'), blocks}));
}

} // namespace
