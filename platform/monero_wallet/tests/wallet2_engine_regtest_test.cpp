// The seam's own operations over the real library, on a wallet funded by the pre-mined regtest chain and
// refreshed by the library against monerod: balances, the view-only balance, freezing by output key,
// transactions limited to preferred inputs, signing into a text and relaying raw transactions.
// monero-wallet-rpc restoring the same wallet is the independent check.

#include "material.h"
#include "monero_engine.h"
#include "monero_regtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace monero_wallet;
using namespace drazmel_test;

constexpr std::uint64_t kCoin = 1000000000000;

Key keyOf(const std::string& hex) {
    Key key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<unsigned char>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return key;
}

std::string hexOf(const Key& key) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const unsigned char byte : key) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

EngineError raised(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const EngineError& e) {
        return e;
    }
    ADD_FAILURE() << "nothing was raised";
    return EngineError(EngineError::Kind::Standard, "");
}

bool shortOfMoney(const EngineError& error) {
    return error.kind == EngineError::Kind::NotEnoughMoney ||
           error.kind == EngineError::Kind::NotEnoughUnlockedMoney ||
           error.kind == EngineError::Kind::TxNotPossible;
}

std::vector<bool> frozenFlags(const Engine& wallet) {
    std::vector<bool> flags;
    for (const auto& output : wallet.outputs())
        flags.push_back(output.frozen);
    return flags;
}

std::vector<std::string> poolHashes(const qv::test::MoneroRegtest& node) {
    const auto answer = node.call("/get_transaction_pool_hashes");
    if (!answer.contains("tx_hashes"))
        return {};
    return answer["tx_hashes"].get<std::vector<std::string>>();
}

// Mines until the transaction is in a block: the daemon may keep a transaction handed to it in its pool
// for a while before it goes into a block template.
bool mineUntilConfirmed(const qv::test::MoneroRegtest& node, const std::string& hash) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (std::chrono::steady_clock::now() < deadline) {
        node.generateBlocks(1, kOtherAddress);
        const auto answer = node.call("/get_transactions", {{"txs_hashes", {hash}}});
        if (answer.contains("txs") && !answer["txs"].empty() && !answer["txs"][0]["in_pool"].get<bool>())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

std::vector<Key> sorted(std::vector<Key> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
}

class FundedWallet : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", (m_dir.path() + "/home").c_str(), 1);
        m_node = std::make_unique<qv::test::MoneroRegtest>(m_dir.path(), true);
        ASSERT_TRUE(m_node->started()) << m_node->error();
        m_wallet = makeEngine(NetworkType::Mainnet, 1, true);
        m_wallet->generateFromRecoveryKey(at("full"), "", keyOf(kSpendKey));
        ASSERT_EQ(m_wallet->address(0, 0), kAddress);
        m_wallet->setDaemon(m_node->rpcAddress(), true);
        m_wallet->setRefreshEnabled(true);
        m_wallet->refresh(true);
        ASSERT_EQ(m_wallet->scannedHeight(), 101u);
        // Mined outputs unlock after 60 blocks: those of the first 40 blocks are spendable now. (The
        // library's unlocked balance already counts two more, whose unlock is a block or two away.)
        for (const auto& output : m_wallet->outputs())
            (output.blockHeight <= 40 ? m_unlocked : m_locked).push_back(output);
        ASSERT_EQ(m_unlocked.size(), 40u);
        ASSERT_EQ(m_locked.size(), 60u);
    }
    std::string at(const std::string& name) const { return m_dir.path() + "/" + name; }

    // The same wallet in monero-wallet-rpc on the same daemon, refreshed; nothing restored when it did not
    // start.
    std::unique_ptr<qv::test::MoneroWalletRpc> independentWallet() const {
        auto rpc = std::make_unique<qv::test::MoneroWalletRpc>(m_dir.path(), m_node->rpcAddress());
        if (rpc->started()) {
            rpc->rpc("restore_deterministic_wallet",
                     {{"filename", "same"}, {"password", ""}, {"seed", kWords}, {"restore_height", 0}});
            rpc->rpc("refresh", {{"start_height", 0}});
        }
        return rpc;
    }

    std::unique_ptr<Engine> viewOnlyCopy() {
        auto view = makeEngine(NetworkType::Mainnet, 1, true);
        view->generateViewOnly(at("view"), "", kAddress, keyOf(kViewKey));
        m_wallet->copyViewOnlyStateTo(*view);
        view->setDaemon(m_node->rpcAddress(), true);
        return view;
    }

    qv::test::MoneroTempDir m_dir;
    std::unique_ptr<qv::test::MoneroRegtest> m_node;
    std::unique_ptr<Engine> m_wallet;
    std::vector<Output> m_unlocked;
    std::vector<Output> m_locked;
};

TEST_F(FundedWallet, BalancesAreThoseOfTheIndependentWallet) {
    const auto rpc = independentWallet();
    ASSERT_TRUE(rpc->started()) << rpc->error();
    const auto there = rpc->rpc("get_balance", {{"account_index", 0}});
    EXPECT_EQ(m_wallet->balance(0), there["balance"].get<std::uint64_t>());
    EXPECT_EQ(m_wallet->unlockedBalance(0), there["unlocked_balance"].get<std::uint64_t>());

    std::uint64_t total = 0;
    for (const auto& output : m_wallet->outputs()) {
        total += output.amount;
        EXPECT_TRUE(output.keyImageKnown);
        EXPECT_FALSE(output.spent);
        EXPECT_EQ(output.account, 0u);
    }
    EXPECT_EQ(m_wallet->balance(0), total);
    EXPECT_LT(m_wallet->unlockedBalance(0), total);
    EXPECT_EQ(m_wallet->balance(1), 0u);
}

TEST_F(FundedWallet, ViewOnlyBalanceLeavesOutTheListedKeyImages) {
    const std::uint64_t unlocked = m_wallet->unlockedBalance(0);
    const Output& first = m_unlocked[0];
    const Output& second = m_unlocked[1];
    auto view = viewOnlyCopy();
    ASSERT_TRUE(view->watchOnly());

    struct Case {
        const char* what;
        std::vector<Key> listed;
        std::uint64_t expected;
    };
    const std::vector<Case> cases = {
        {"nothing listed", {}, unlocked},
        {"one unlocked output", {first.keyImage}, unlocked - first.amount},
        {"two, one of them twice",
         {first.keyImage, second.keyImage, first.keyImage},
         unlocked - first.amount - second.amount},
        {"a locked output, which never counted", {m_locked.back().keyImage}, unlocked},
        {"an image the wallet does not hold", {keyOf(kViewKey)}, unlocked},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_wallet->viewOnlyBalance(0, c.listed), c.expected) << c.what;
        // The view-only copy learnt the key images from the full wallet and answers the same.
        EXPECT_EQ(view->viewOnlyBalance(0, c.listed), c.expected) << c.what << ", view-only";
    }
    EXPECT_EQ(m_wallet->viewOnlyBalance(1, {}), 0u);

    m_wallet->freezeByPublicKey(second.publicKey);
    EXPECT_EQ(m_wallet->viewOnlyBalance(0, {}), unlocked - second.amount);
    EXPECT_EQ(m_wallet->viewOnlyBalance(0, {first.keyImage}), unlocked - first.amount - second.amount);
}

TEST_F(FundedWallet, FreezesAndThawsByOutputKey) {
    const std::uint64_t balance = m_wallet->balance(0);
    const std::uint64_t unlocked = m_wallet->unlockedBalance(0);
    const Output& chosen = m_unlocked[3];
    const std::size_t position = 3;
    ASSERT_EQ(m_wallet->outputs()[position].publicKey, chosen.publicKey);

    EXPECT_FALSE(m_wallet->frozenByPublicKey(chosen.publicKey));
    for (int twice = 0; twice < 2; ++twice) {
        m_wallet->freezeByPublicKey(chosen.publicKey);
        EXPECT_TRUE(m_wallet->frozenByPublicKey(chosen.publicKey));
        EXPECT_EQ(m_wallet->balance(0), balance - chosen.amount);
        EXPECT_EQ(m_wallet->unlockedBalance(0), unlocked - chosen.amount);
    }
    std::vector<bool> expected(m_unlocked.size() + m_locked.size(), false);
    expected[position] = true;
    EXPECT_EQ(frozenFlags(*m_wallet), expected);

    for (int twice = 0; twice < 2; ++twice) {
        m_wallet->thawByPublicKey(chosen.publicKey);
        EXPECT_FALSE(m_wallet->frozenByPublicKey(chosen.publicKey));
        EXPECT_EQ(m_wallet->balance(0), balance);
        EXPECT_EQ(m_wallet->unlockedBalance(0), unlocked);
    }

    // A key the wallet holds no output for: the transaction key of no output, here its own view key.
    const Key unknown = m_wallet->publicViewKey();
    for (const auto& operation : std::vector<std::function<void()>>{
             [&] { m_wallet->freezeByPublicKey(unknown); }, [&] { m_wallet->thawByPublicKey(unknown); },
             [&] { (void)m_wallet->frozenByPublicKey(unknown); }}) {
        const EngineError error = raised(operation);
        EXPECT_EQ(error.kind, EngineError::Kind::Wallet);
        EXPECT_STREQ(error.what(), "Public key not found");
    }
    EXPECT_EQ(frozenFlags(*m_wallet), std::vector<bool>(expected.size(), false));
}

TEST_F(FundedWallet, RelaysARawTransactionOrReportsTheRefusal) {
    const auto rpc = independentWallet();
    ASSERT_TRUE(rpc->started()) << rpc->error();
    const auto made =
        rpc->rpc("transfer", {{"destinations", {{{"amount", kCoin}, {"address", kOtherAddress}}}},
                              {"ring_size", 16},
                              {"do_not_relay", true},
                              {"get_tx_hex", true}});
    const std::string hash = made["tx_hash"];
    EXPECT_TRUE(poolHashes(*m_node).empty());

    m_wallet->relayRawTransaction(made["tx_blob"]);
    EXPECT_EQ(poolHashes(*m_node), std::vector<std::string>{hash});

    // Not a transaction: the daemon's refusal comes back with its status.
    const EngineError refused = raised([&] { m_wallet->relayRawTransaction("00"); });
    EXPECT_EQ(refused.kind, EngineError::Kind::TxRejected);
    EXPECT_EQ(refused.daemonStatus, "Failed");

    auto offline = makeEngine(NetworkType::Mainnet, 1, true);
    offline->generateFromRecoveryKey(at("offline"), "", keyOf(kSpendKey));
    offline->setDaemon("127.0.0.1:" + std::to_string(qv::test::freeLoopbackPort()), true);
    EXPECT_EQ(raised([&] { offline->relayRawTransaction(made["tx_blob"]); }).kind,
              EngineError::Kind::NoConnectionToDaemon);
}

TEST_F(FundedWallet, SpendsOnlyThePreferredInputsAndLeavesFrozenFlagsAsTheyWere) {
    const Output& a = m_unlocked[0];
    const Output& b = m_unlocked[1];
    const Output& c = m_unlocked[2];
    const Output& held = m_unlocked[5];
    m_wallet->freezeByPublicKey(held.publicKey);
    const std::vector<bool> flags = frozenFlags(*m_wallet);

    auto spendFrom = [&](std::uint64_t amount, const std::vector<Key>& preferred) {
        return m_wallet->createTransactions({{kOtherAddress, amount}}, 15, 1, {}, 0, {}, preferred);
    };
    auto inputsOf = [](const Transactions& made) {
        std::vector<Key> inputs;
        for (const auto& tx : made.summaries())
            inputs.insert(inputs.end(), tx.inputKeyImages.begin(), tx.inputKeyImages.end());
        return sorted(inputs);
    };

    const auto one = spendFrom(kCoin, {a.keyImage});
    EXPECT_EQ(inputsOf(*one), std::vector<Key>{a.keyImage});
    EXPECT_EQ(frozenFlags(*m_wallet), flags);

    // More than one output holds: both preferred ones are needed, nothing else is taken.
    const auto two = spendFrom(a.amount + kCoin, {b.keyImage, a.keyImage});
    EXPECT_EQ(inputsOf(*two), sorted({a.keyImage, b.keyImage}));
    EXPECT_EQ(frozenFlags(*m_wallet), flags);

    // More than the preferred inputs hold: the library sees only them, and every flag is back afterwards.
    const EngineError poor = raised([&] { spendFrom(a.amount + kCoin, {a.keyImage}); });
    EXPECT_TRUE(shortOfMoney(poor)) << poor.what();
    EXPECT_LE(poor.available, a.amount);
    EXPECT_EQ(frozenFlags(*m_wallet), flags);

    // Without preferred inputs the library chooses, and never the output the user froze.
    const auto any = spendFrom(3 * a.amount, {});
    for (const auto& image : inputsOf(*any))
        EXPECT_NE(image, held.keyImage);
    // A preferred output the user froze stays unspent: the library has nothing to spend.
    const EngineError onlyFrozen = raised([&] { spendFrom(kCoin, {held.keyImage}); });
    EXPECT_TRUE(shortOfMoney(onlyFrozen)) << onlyFrozen.what();
    EXPECT_EQ(frozenFlags(*m_wallet), flags);

    const auto sweep = m_wallet->createSweep(kOtherAddress, 15, 1, {}, 0, {}, {c.keyImage, b.keyImage});
    ASSERT_EQ(sweep->summaries().size(), 1u);
    EXPECT_EQ(inputsOf(*sweep), sorted({b.keyImage, c.keyImage}));
    EXPECT_EQ(frozenFlags(*m_wallet), flags);

    // The daemon takes the transaction; once mined, exactly the preferred output is spent.
    m_wallet->relayRawTransaction(one->summaries()[0].hex);
    EXPECT_EQ(poolHashes(*m_node), std::vector<std::string>{one->summaries()[0].hash});
    ASSERT_TRUE(mineUntilConfirmed(*m_node, one->summaries()[0].hash));
    m_wallet->refresh(true);
    EXPECT_EQ(m_wallet->scannedHeight(), m_node->call("/getinfo")["height"].get<std::uint64_t>());
    for (const auto& output : m_wallet->outputs())
        EXPECT_EQ(output.spent, output.keyImage == a.keyImage) << hexOf(output.keyImage);
}

TEST_F(FundedWallet, AViewOnlyWalletsTransactionIsSignedIntoATextAndRelayed) {
    const Output& a = m_unlocked[0];
    auto view = viewOnlyCopy();
    const auto made = view->createTransactions({{kOtherAddress, kCoin}}, 15, 1, {}, 0, {}, {a.keyImage});
    const std::string unsignedText = view->unsignedText(*made);
    ASSERT_FALSE(unsignedText.empty());

    const auto loaded = m_wallet->loadUnsignedText(unsignedText);
    EXPECT_EQ(loaded->count(), 1u);
    const std::string signedText = m_wallet->signToText(*loaded);
    ASSERT_FALSE(signedText.empty());

    const auto back = view->loadSignedText(signedText);
    const auto summaries = back->summaries();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].inputKeyImages, std::vector<Key>{a.keyImage});
    view->relayRawTransaction(summaries[0].hex);
    EXPECT_EQ(poolHashes(*m_node), std::vector<std::string>{summaries[0].hash});

    for (const auto& operation :
         std::vector<std::function<void()>>{[&] { (void)m_wallet->loadUnsignedText("not an unsigned set"); },
                                            [&] { (void)view->loadSignedText("not a signed set"); },
                                            [&] { (void)view->loadSignedText(unsignedText); }})
        EXPECT_EQ(raised(operation).kind, EngineError::Kind::Wallet);
}

// Answers every event with nothing; a newBlock raised on `chosen` runs `onBlock` there, once, and one
// raised elsewhere is counted and told to `elsewhere`.
class BlockOnThread final : public EngineEvents {
public:
    std::atomic<int> blocksElsewhere{0};
    std::thread::id chosen;
    std::function<void()> onBlock;
    std::function<void()> elsewhere;

    void newBlock(std::uint64_t) override {
        if (std::this_thread::get_id() != chosen) {
            ++blocksElsewhere;
            if (elsewhere)
                elsewhere();
            return;
        }
        if (onBlock)
            std::exchange(onBlock, nullptr)();
    }
    void moneyReceived(std::uint64_t, const Key&, std::uint64_t, std::uint64_t, std::uint32_t,
                       std::uint32_t) override {}
    void unconfirmedMoneyReceived(std::uint64_t, const Key&, std::uint64_t, std::uint32_t,
                                  std::uint32_t) override {}
    void moneySpent(std::uint64_t, const Key&, std::uint64_t, std::uint32_t, std::uint32_t) override {}
    void lightWalletNewBlock(std::uint64_t) override {}
    void lightWalletMoneyReceived(std::uint64_t, const Key&, std::uint64_t) override {}
    void lightWalletUnconfirmedMoneyReceived(std::uint64_t, const Key&, std::uint64_t) override {}
    void lightWalletMoneySpent(std::uint64_t, const Key&, std::uint64_t) override {}
    void deviceButtonRequest(std::uint64_t) override {}
    void deviceButtonPressed() override {}
    std::optional<std::string> devicePinRequest() override { return std::nullopt; }
    std::optional<std::string> devicePassphraseRequest(bool&) override { return std::nullopt; }
    void deviceProgress(double, bool) override {}
};

// A refresh that stopped for a reader waits for it to finish; switching refresh off must end that wait at
// once, also while the reader is still in, or a reader that waits for the refresh to end (an event
// handler closing the wallet) never gets it.
TEST(Wallet2EngineRefresh, SwitchingRefreshOffEndsARefreshWaitingForAReaderStillIn) {
    qv::test::MoneroTempDir dir;
    setenv("HOME", (dir.path() + "/home").c_str(), 1);
    qv::test::MoneroRegtest node(dir.path(), true);
    ASSERT_TRUE(node.started()) << node.error();
    // A scan long enough to be stopped for the reader.
    node.generateBlocks(200, kOtherAddress);
    auto wallet = makeEngine(NetworkType::Mainnet, 1, true);
    wallet->generateFromRecoveryKey(dir.path() + "/w", "", keyOf(kSpendKey));
    wallet->setDaemon(node.rpcAddress(), true);
    std::mutex lock;
    std::condition_variable changed;
    bool returned = false;
    BlockOnThread events;
    events.chosen = std::this_thread::get_id();
    events.elsewhere = [&] {
        std::lock_guard held(lock);
        changed.notify_all();
    };
    wallet->setEvents(&events);
    wallet->setRefreshEnabled(true);
    std::thread refreshing([&] {
        wallet->refresh(true);
        std::lock_guard held(lock);
        returned = true;
        changed.notify_all();
    });
    bool underWay = false;
    {
        std::unique_lock held(lock);
        underWay = changed.wait_for(held, std::chrono::seconds(120),
                                    [&] { return returned || events.blocksElsewhere > 20; }) &&
                   !returned;
    }
    if (!underWay) {
        refreshing.join();
        FAIL() << "the scan ended before the reader came";
    }

    // This thread holds the wallet's data through a rescan, whose first block switches refresh off and
    // waits for the refresh to end before it goes on.
    bool wasRunning = false;
    bool endedInTime = false;
    events.onBlock = [&] {
        {
            std::lock_guard held(lock);
            wasRunning = !returned;
        }
        wallet->setRefreshEnabled(false);
        std::unique_lock held(lock);
        endedInTime = changed.wait_for(held, std::chrono::seconds(10), [&] { return returned; });
    };
    wallet->rescanBlockchain(false, true, false);
    refreshing.join();
    wallet->setEvents(nullptr);
    ASSERT_TRUE(wasRunning) << "the refresh ended before it was switched off";
    EXPECT_TRUE(endedInTime);
}

} // namespace
