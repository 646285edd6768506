// History rows and coins over the scripted engine: every field from the library's records, and the
// coin operations whose failures reach only the log.

#include "fake_monero_engine.h"
#include "material.h"
#include "monero_regtest.h"
#include "utils.h"
#include "wallet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

using Monero::CoinsInfo;
using Monero::TransactionInfo;
using Monero::Wallet;
using Monero::WalletImpl;
using monero_wallet::Key;
using qv::test::FakeMoneroEngine;
using qv::test::FakeMoneroEngineScript;
using namespace drazmel_test;

namespace {

struct Fixture {
    std::shared_ptr<FakeMoneroEngineScript> script = std::make_shared<FakeMoneroEngineScript>();
    std::unique_ptr<WalletImpl> wallet =
        std::make_unique<WalletImpl>(std::make_unique<FakeMoneroEngine>(script), Monero::MAINNET);
};

Key keyOf(unsigned char fill) {
    Key key;
    key.fill(fill);
    return key;
}

std::string hexOf(const Key& key) {
    return Monero::detail::toHex(key);
}

Key idWith(std::initializer_list<unsigned char> first) {
    Key id{};
    std::copy(first.begin(), first.end(), id.begin());
    return id;
}

TEST(MoneroHistoryRows, EachOfTheFourListsGivesItsRows) {
    Fixture f;
    f.script->localHeight = 100;
    f.wallet->addSubaddress(0, "shop");
    f.wallet->addSubaddress(0, "rent");
    const auto parsed =
        *monero_wallet::library::parseAddress(kOtherAddress, monero_wallet::NetworkType::Mainnet);

    monero_wallet::IncomingPayment in;
    in.txHash = keyOf(1);
    in.paymentId = idWith({0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef});
    in.amount = 5;
    in.fee = 2;
    in.blockHeight = 99;
    in.unlockTime = 7;
    in.timestamp = 1700000000;
    in.coinbase = true;
    in.index = 1;
    monero_wallet::IncomingPayment above = in;
    above.txHash = keyOf(2);
    above.paymentId = keyOf(0x11);
    above.blockHeight = 101;
    above.coinbase = false;

    monero_wallet::OutgoingTransfer out;
    out.txHash = keyOf(3);
    out.amountIn = 1000;
    out.amountOut = 990;
    out.change = std::numeric_limits<uint64_t>::max();
    out.blockHeight = 100;
    out.indices = {1, 2};
    out.paymentId = idWith({0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x00, 0x11});
    out.destinations = {{400, "given text", {}, {}, false, false},
                        {300, "", parsed.spendPublicKey, parsed.viewPublicKey, false, true},
                        {290, "", parsed.spendPublicKey, parsed.viewPublicKey, false, false}};
    monero_wallet::OutgoingTransfer sending = out;
    sending.txHash = keyOf(4);
    sending.change = 90;
    sending.indices = {2};
    sending.failed = true;
    sending.destinations.resize(1);
    monero_wallet::IncomingPayment pool = in;
    pool.txHash = keyOf(5);
    pool.paymentId = Key{};

    f.script->history = {{in, above}, {out}, {sending}, {pool}};
    f.wallet->setUserNote(hexOf(keyOf(3)), "rent for May");
    Monero::TransactionHistory* history = f.wallet->history();
    EXPECT_EQ(history->count(), 0);
    EXPECT_EQ(history->transaction(0), nullptr);
    history->refresh();
    ASSERT_EQ(history->count(), 5);

    const TransactionInfo* r = history->transaction(0);
    EXPECT_EQ(r->direction(), TransactionInfo::Direction_In);
    EXPECT_FALSE(r->isPending());
    EXPECT_TRUE(r->isCoinbase());
    EXPECT_EQ(r->amount(), 5u);
    EXPECT_EQ(r->fee(), 2u);
    EXPECT_EQ(r->confirmations(), 1u);
    EXPECT_EQ(r->unlockTime(), 7u);
    EXPECT_EQ(r->paymentId(), "0123456789abcdef");
    EXPECT_EQ(r->label(), "shop");
    EXPECT_EQ(r->subaddrIndex(), std::set<uint32_t>{1});
    EXPECT_EQ(r->timestamp(), 1700000000);
    EXPECT_TRUE(r->transfers().empty());

    r = history->transaction(1);
    EXPECT_EQ(r->confirmations(), 0u) << "a block above the scanned height";
    EXPECT_EQ(r->paymentId(), hexOf(keyOf(0x11)));

    r = history->transaction(2);
    EXPECT_EQ(r->direction(), TransactionInfo::Direction_Out);
    EXPECT_EQ(r->fee(), 10u);
    EXPECT_EQ(r->amount(), 990u) << "unknown change counts as none";
    EXPECT_EQ(r->confirmations(), 0u) << "in the block at the scanned height";
    EXPECT_EQ(r->label(), "") << "spent from two subaddresses";
    EXPECT_EQ(r->description(), "rent for May");
    EXPECT_EQ(r->paymentId(), "aabbccddeeff0011");
    ASSERT_EQ(r->transfers().size(), 3u);
    EXPECT_EQ(r->transfers()[0].address, "given text");
    EXPECT_EQ(r->transfers()[1].address,
              monero_wallet::library::addressText(
                  monero_wallet::NetworkType::Mainnet, parsed.spendPublicKey, parsed.viewPublicKey, false,
                  std::array<unsigned char, 8>{0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x00, 0x11}));
    EXPECT_EQ(r->transfers()[2].address, kOtherAddress);
    EXPECT_EQ(r->transfers()[2].amount, 290u);

    r = history->transaction(3);
    EXPECT_TRUE(r->isPending());
    EXPECT_TRUE(r->isFailed());
    EXPECT_EQ(r->blockHeight(), 0u);
    EXPECT_EQ(r->confirmations(), 0u);
    EXPECT_EQ(r->amount(), 900u);
    EXPECT_EQ(r->label(), "rent");

    r = history->transaction(4);
    EXPECT_TRUE(r->isPending());
    EXPECT_EQ(r->direction(), TransactionInfo::Direction_In);
    EXPECT_EQ(r->fee(), 0u);
    EXPECT_EQ(r->unlockTime(), 0u);
    EXPECT_FALSE(r->isCoinbase());
    EXPECT_EQ(r->paymentId(), "0000000000000000");

    // Look-ups: exact text only, the first row of a hash wins; a note reaches every row of its transaction.
    EXPECT_EQ(history->transaction(hexOf(keyOf(3))), history->transaction(2));
    std::string upper = hexOf(keyOf(0xab));
    for (char& c : upper)
        c = static_cast<char>(std::toupper(c));
    EXPECT_EQ(history->transaction(upper), nullptr);
    EXPECT_EQ(history->transaction(-1), nullptr);
    EXPECT_EQ(history->transaction(5), nullptr);
    f.script->history.confirmedOut.push_back(out);
    history->setTxNote(hexOf(keyOf(3)), "both");
    ASSERT_EQ(history->count(), 6);
    EXPECT_EQ(history->getAll()[2]->description(), "both");
    EXPECT_EQ(history->getAll()[3]->description(), "both");
    for (const std::string& bad : {hexOf(keyOf(3)).substr(1), hexOf(keyOf(3)).substr(1) + "g"}) {
        history->setTxNote(bad, "ignored");
        EXPECT_EQ(history->transaction(2)->description(), "both");
    }
    EXPECT_EQ(f.wallet->getUserNote(hexOf(keyOf(3))), "both");
}

class MoneroCoins : public ::testing::Test {
protected:
    void SetUp() override {
        // The library's logger is set up once a process; its folder goes when the process ends.
        static qv::test::MoneroTempDir folder;
        static const std::string log = folder.path() + "/coins.log";
        static const bool once = (Wallet::init("drazmel_tests", "drazmel", log, false), true);
        (void)once;
        m_log = log;
        m_f.script->localHeight = 120;
        for (unsigned char i = 0; i < 3; ++i) {
            monero_wallet::Output o;
            o.publicKey = keyOf(static_cast<unsigned char>(0x10 + i));
            o.keyImage = keyOf(static_cast<unsigned char>(0x20 + i));
            o.txid = keyOf(i < 2 ? 0x30 : 0x31); // the first two from one transaction
            o.amount = 1000u * (i + 1);
            o.blockHeight = 100 + i;
            o.spent = i == 2;
            o.spentHeight = i == 2 ? 110 : 0;
            o.index = i;
            m_f.script->outputs.push_back(o);
        }
        m_f.wallet->addSubaddress(0, "one");
        m_f.wallet->addSubaddress(0, "two");
    }
    std::string logged() {
        std::ifstream in(m_log);
        return (std::stringstream() << in.rdbuf()).str();
    }

    Fixture m_f;
    std::string m_log;
};

TEST_F(MoneroCoins, RowsFollowTheOutputsAndChangesRefreshThem) {
    Monero::Coins* coins = m_f.wallet->coins();
    EXPECT_EQ(coins->count(), 0);
    EXPECT_EQ(coins->coin(0), nullptr);
    EXPECT_TRUE(coins->getAll().empty());
    coins->refresh();
    ASSERT_EQ(coins->count(), 3);
    EXPECT_EQ(coins->coin(-1), nullptr);
    EXPECT_EQ(coins->coin(3), nullptr);
    const CoinsInfo* spent = coins->coin(2);
    EXPECT_TRUE(spent->spent());
    EXPECT_EQ(spent->spentHeight(), 110u);
    EXPECT_EQ(spent->amount(), 3000u);
    EXPECT_EQ(spent->pubKey(), hexOf(keyOf(0x12)));
    EXPECT_EQ(spent->keyImage(), hexOf(keyOf(0x22)));
    EXPECT_EQ(spent->hash(), hexOf(keyOf(0x31)));
    EXPECT_EQ(spent->addressLabel(), "two");
    EXPECT_EQ(spent->address(), m_f.wallet->address(0, 2));

    // By key, in either case; the rows are rebuilt by the change itself.
    std::string upper = hexOf(keyOf(0x11));
    for (char& c : upper)
        c = static_cast<char>(std::toupper(c));
    coins->setFrozen(upper);
    EXPECT_TRUE(coins->coin(1)->frozen());
    coins->thaw(hexOf(keyOf(0x11)));
    EXPECT_FALSE(coins->coin(1)->frozen());
    coins->setFrozen(0);
    EXPECT_TRUE(coins->coin(0)->frozen());
    coins->thaw(0);
    EXPECT_FALSE(coins->coin(0)->frozen());

    // A note belongs to the transaction: both its outputs show it, and so does the wallet's user note.
    coins->setDescription(hexOf(keyOf(0x10)), "from Anna");
    EXPECT_EQ(coins->coin(0)->description(), "from Anna");
    EXPECT_EQ(coins->coin(1)->description(), "from Anna");
    EXPECT_EQ(coins->coin(2)->description(), "");
    EXPECT_EQ(m_f.wallet->getUserNote(hexOf(keyOf(0x30))), "from Anna");

    // Spendable once the scanned height is ten blocks past the output's.
    EXPECT_TRUE(coins->isTransferUnlocked(0, 110));
    EXPECT_FALSE(coins->isTransferUnlocked(0, 111));
}

TEST_F(MoneroCoins, RefusalsAndLibraryFailuresOnlyReachTheLog) {
    Monero::Coins* coins = m_f.wallet->coins();
    coins->refresh();
    const CoinsInfo* before = coins->coin(0);
    const struct {
        const char* name;
        std::function<void()> call;
        std::vector<std::string> lines;
        int libraryCalls;
    } cases[] = {
        {"63 digits",
         [&] { coins->setFrozen(std::string(63, 'a')); },
         {"Invalid public key: " + std::string(63, 'a')},
         0},
        {"65 digits",
         [&] { coins->thaw(std::string(65, 'a')); },
         {"Invalid public key: " + std::string(65, 'a')},
         0},
        {"not hex",
         [&] { coins->setDescription(std::string(63, 'a') + "x", "n"); },
         {"Invalid public key: " + std::string(63, 'a') + "x"},
         0},
        {"not ours", [&] { coins->setFrozen(hexOf(keyOf(0x77))); }, {"setFrozen: Public key not found"}, 1},
        {"not ours to thaw", [&] { coins->thaw(hexOf(keyOf(0x77))); }, {"thaw: Public key not found"}, 1},
        {"no such description",
         [&] { coins->setDescription(hexOf(keyOf(0x77)), "n"); },
         {"setDescription: Public key not found"},
         0},
        {"index -1",
         [&] { coins->setFrozen(-1); },
         {"Freezing coin: -1", "setFrozen: Invalid transfer_details index"},
         1},
        {"thaw index 3", [&] { coins->thaw(3); }, {"thaw: Invalid transfer_details index"}, 1},
    };
    for (const auto& c : cases) {
        const int calls = m_f.script->count("freezeByPublicKey") + m_f.script->count("thawByPublicKey") +
                          m_f.script->count("freezeByIndex") + m_f.script->count("thawByIndex");
        c.call();
        EXPECT_EQ(m_f.script->count("freezeByPublicKey") + m_f.script->count("thawByPublicKey") +
                      m_f.script->count("freezeByIndex") + m_f.script->count("thawByIndex") - calls,
                  c.libraryCalls)
            << c.name;
        const std::string log = logged();
        for (const auto& text : c.lines) {
            const auto at = log.find(text);
            ASSERT_NE(at, std::string::npos) << c.name << ": " << text;
            const std::string line = log.substr(log.rfind('\n', at) + 1, at - log.rfind('\n', at));
            EXPECT_NE(line.find("ERROR"), std::string::npos) << line;
            EXPECT_NE(line.find("wallet.wallet2"), std::string::npos) << line;
        }
        EXPECT_EQ(coins->coin(0), before) << c.name << ": the rows stay as they were";
    }
    for (const auto& row : coins->getAll())
        EXPECT_FALSE(row->frozen());
    EXPECT_EQ(m_f.wallet->status(), Wallet::Status_Ok);
}

TEST_F(MoneroCoins, ARefreshWhoseSubaddressTextsFailKeepsNoRowWithoutThem) {
    Monero::Coins* coins = m_f.wallet->coins();
    coins->refresh();
    ASSERT_EQ(coins->count(), 3);
    m_f.script->fail("subaddressLabel", monero_wallet::EngineError(monero_wallet::EngineError::Kind::Wallet,
                                                                   "labels unreadable"));
    coins->setFrozen(0);
    EXPECT_NE(logged().find("setFrozen: labels unreadable"), std::string::npos);
    EXPECT_EQ(coins->count(), 0);
    EXPECT_TRUE(coins->getAll().empty());
}

} // namespace
