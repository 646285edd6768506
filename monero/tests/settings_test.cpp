// Spent-output lines, rings, rescans of spent state, payment URIs, offline mode and the keys-file lock:
// the layer's own parsing over the scripted engine, the rest over the real wallet library and monerod.

#include "fake_monero_engine.h"
#include "material.h"
#include "monero_regtest.h"
#include "pass_counter.h"
#include "wallet.h"
#include "wallet_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using Monero::Wallet;
using Monero::WalletImpl;
using monero_wallet::Engine;
using qv::test::FakeMoneroEngine;
using qv::test::FakeMoneroEngineScript;
using namespace drazmel_test;

namespace {

struct Scripted {
    std::shared_ptr<FakeMoneroEngineScript> script = std::make_shared<FakeMoneroEngineScript>();
    FakeMoneroEngine* engine = nullptr;
    std::unique_ptr<WalletImpl> wallet = [this] {
        auto made = std::make_unique<FakeMoneroEngine>(script);
        engine = made.get();
        return std::make_unique<WalletImpl>(std::move(made), Monero::MAINNET);
    }();
};

TEST(MoneroSpentOutputs, LinesNameAnAmountThenOffsetsAndRanges) {
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    const struct {
        std::vector<std::string> lines;
        bool add;
        std::vector<Engine::OutputName> marked;
    } accepted[] = {
        {{"@0", "5", "10*3"}, true, {{0, 5}, {0, 10}, {0, 11}, {0, 12}}},
        {{"@7", "3*0", "@8", "1"}, false, {{8, 1}}},
        // A range whose end passes the largest offset is read as its first offset alone.
        {{"@1", "18446744073709551615*2"}, true, {{1, max}}},
        {{}, false, {}},
    };
    for (const auto& each : accepted) {
        Scripted f;
        EXPECT_TRUE(f.wallet->blackballOutputs(each.lines, each.add)) << f.wallet->errorString();
        EXPECT_EQ(f.engine->blackballed, each.marked);
        EXPECT_EQ(f.engine->blackballAdded, each.add);
    }
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"5", "@0"}, "First line is not an amount"},
        {{"@0", "abc"}, "Invalid output: abc"},
        {{"@0", "4", ""}, "Invalid output: "},
    };
    for (const auto& [lines, error] : refused) {
        Scripted f;
        EXPECT_FALSE(f.wallet->blackballOutputs(lines, true));
        EXPECT_EQ(f.wallet->errorString(), error);
        EXPECT_EQ(f.script->count("setBlackballedOutputs"), 0);
    }
}

TEST(MoneroSpentOutputs, SingleOutputsAndRingsCheckTheirTextsInOrder) {
    Scripted f;
    const struct {
        std::function<bool()> call;
        const char* error;
    } cases[] = {
        {[&] { return f.wallet->blackballOutput("x", "1"); }, "Failed to parse output amount"},
        {[&] { return f.wallet->blackballOutput("1", "-1"); }, "Failed to parse output offset"},
        {[&] { return f.wallet->blackballOutput("1", "2"); }, "Failed to mark output as spent"},
        {[&] { return f.wallet->unblackballOutput("", "2"); }, "Failed to parse output amount"},
        {[&] { return f.wallet->unblackballOutput("1", "2"); }, "Failed to mark output as unspent"},
        {[&] {
             std::vector<uint64_t> ring;
             return f.wallet->getRing(std::string(62, 'a'), ring);
         },
         "Failed to parse key image"},
        {[&] {
             std::vector<uint64_t> ring;
             return f.wallet->getRing(std::string(64, 'a'), ring);
         },
         "Failed to get ring"},
        {[&] {
             std::vector<std::pair<std::string, std::vector<uint64_t>>> rings;
             return f.wallet->getRings("zz", rings);
         },
         "Failed to parse txid"},
        {[&] {
             return f.wallet->setRing(std::string(64, 'g'), {1, 2}, false);
         },
         "Failed to parse key image"},
        {[&] {
             return f.wallet->setRing(std::string(64, 'a'), {1, 2}, false);
         },
         "Failed to set ring"},
    };
    for (const auto& each : cases) {
        EXPECT_FALSE(each.call()) << each.error;
        EXPECT_EQ(f.wallet->status(), Wallet::Status_Error);
        EXPECT_EQ(f.wallet->errorString(), each.error);
    }
}

TEST(MoneroSpentOutputs, RescanSpentNeedsATrustedDaemon) {
    Scripted f;
    EXPECT_FALSE(f.wallet->rescanSpent());
    EXPECT_EQ(f.wallet->errorString(), "Rescan spent can only be used with a trusted daemon");
    EXPECT_EQ(f.script->count("rescanSpent"), 0);
    f.wallet->setTrustedDaemon(true);
    EXPECT_TRUE(f.wallet->rescanSpent());
    EXPECT_EQ(f.wallet->status(), Wallet::Status_Ok);
    EXPECT_EQ(f.script->count("rescanSpent"), 1);
    f.script->backgroundSyncing = true;
    EXPECT_FALSE(f.wallet->rescanSpent());
    EXPECT_EQ(f.wallet->errorString(),
              "cannot rescan spent while background syncing. Stop background syncing first.");
}

class MoneroSettings : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", (m_dir.path() + "/home").c_str(), 1);
        fs::create_directories(m_dir.path() + "/home");
        m_manager = Monero::WalletManagerFactory::getWalletManager();
    }
    std::string at(const std::string& name) const { return m_dir.path() + "/" + name; }
    qv::test::MoneroTempDir m_dir;
    Monero::WalletManager* m_manager = nullptr;
};

TEST_F(MoneroSettings, UrisOfflineModeAndTheKeysFileLockAreTheLibrarys) {
    Wallet* wallet = m_manager->recoveryWallet(at("w"), "", kWords, Monero::MAINNET, 0, 1, "");
    std::string error;
    const std::string uri = wallet->make_uri(kAddress, "", 1500000000000, "lunch", "Bob", error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(uri.rfind("monero:" + std::string(kAddress), 0), 0u) << uri;
    std::string address, paymentId, description, recipient;
    uint64_t amount = 0;
    std::vector<std::string> unknown;
    EXPECT_TRUE(wallet->parse_uri(uri + "&colour=blue", address, paymentId, amount, description, recipient,
                                  unknown, error))
        << error;
    EXPECT_EQ(address, kAddress);
    EXPECT_EQ(amount, 1500000000000u);
    EXPECT_EQ(description, "lunch");
    EXPECT_EQ(recipient, "Bob");
    EXPECT_EQ(unknown, std::vector<std::string>{"colour=blue"});
    EXPECT_FALSE(wallet->parse_uri("bitcoin:" + std::string(kAddress), address, paymentId, amount,
                                   description, recipient, unknown, error));
    EXPECT_FALSE(error.empty());

    EXPECT_FALSE(wallet->isOffline());
    wallet->setOffline(true);
    EXPECT_TRUE(wallet->isOffline());

    // The library holds the lock from the wallet's creation; asking is safe in either state.
    EXPECT_TRUE(wallet->isKeysFileLocked());
    EXPECT_FALSE(wallet->lockKeysFile());
    EXPECT_TRUE(wallet->unlockKeysFile());
    EXPECT_FALSE(wallet->isKeysFileLocked());
    EXPECT_TRUE(wallet->lockKeysFile());
    EXPECT_TRUE(wallet->isKeysFileLocked());
    EXPECT_EQ(wallet->getDefaultDataDir(), m_dir.path() + "/home/.bitmonero");
    EXPECT_TRUE(m_manager->closeWallet(wallet, false));
}

TEST_F(MoneroSettings, AnOwnTransactionsRingsAndTheForkQueriesComeFromTheChain) {
    qv::test::MoneroRegtest node(m_dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    qv::test::MoneroWalletRpc rpc(m_dir.path(), node.rpcAddress());
    ASSERT_TRUE(rpc.started()) << rpc.error();
    rpc.rpc("restore_deterministic_wallet",
            {{"filename", "there"}, {"password", ""}, {"seed", kWords}, {"restore_height", 0}});
    rpc.rpc("refresh", {{"start_height", 0}});
    const auto sent =
        rpc.rpc("transfer", {{"destinations", {{{"amount", 1000000000000ull}, {"address", kOtherAddress}}}},
                             {"ring_size", 16}});
    const std::string txid = sent["tx_hash"];
    ASSERT_TRUE(node.mineTransaction(txid, kOtherAddress));

    Wallet* wallet = m_manager->recoveryWallet(at("w"), "", kWords, Monero::MAINNET, 0, 1, "");
    ASSERT_TRUE(wallet->init(node.rpcAddress()));
    PassCounter passes;
    ASSERT_TRUE(synchronise(wallet, passes, node.rpc("get_block_count")["count"]));

    std::vector<std::pair<std::string, std::vector<uint64_t>>> rings{{"kept", {}}};
    ASSERT_TRUE(wallet->getRings(txid, rings)) << wallet->errorString();
    ASSERT_GE(rings.size(), 2u);
    EXPECT_EQ(rings[0].first, "kept");
    for (std::size_t i = 1; i < rings.size(); ++i) {
        EXPECT_EQ(rings[i].first.size(), 64u);
        EXPECT_EQ(rings[i].second.size(), 16u);
    }
    // The wallet's ring database (the shared one, which an opened wallet uses) keeps a ring it is given.
    ASSERT_TRUE(wallet->store(""));
    ASSERT_TRUE(m_manager->closeWallet(wallet, false));
    wallet = m_manager->openWallet(at("w"), "", Monero::MAINNET);
    ASSERT_EQ(wallet->status(), Wallet::Status_Ok) << wallet->errorString();
    std::vector<uint64_t> ring;
    EXPECT_FALSE(wallet->getRing(rings[1].first, ring));
    ASSERT_TRUE(wallet->setRing(rings[1].first, rings[1].second, false)) << wallet->errorString();
    ASSERT_TRUE(wallet->getRing(rings[1].first, ring)) << wallet->errorString();
    EXPECT_EQ(ring, rings[1].second);
    ASSERT_TRUE(wallet->init(node.rpcAddress()));

    uint64_t earliest = 99;
    wallet->hardForkInfo(1, earliest);
    EXPECT_EQ(earliest, 0u);
    EXPECT_TRUE(wallet->useForkRules(1, 0));
    EXPECT_TRUE(m_manager->closeWallet(wallet, false));
}

} // namespace
