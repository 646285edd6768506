// Payments built and broadcast by our wallet on regtest, checked against monero-wallet-rpc's view of
// the receiving wallet: single, several destinations, send-all, preferred inputs and the refusals.

#include "material.h"
#include "monero_regtest.h"
#include "pass_counter.h"
#include "ur_text.h"
#include "utils.h"
#include "wallet.h"
#include "wallet_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using Monero::PendingTransaction;
using Monero::PendingTransactionImpl;
using Monero::Wallet;
using Monero::WalletImpl;
using Monero::WalletManagerFactory;
using monero_wallet::Key;
using monero_wallet::Output;
using namespace drazmel_test;
using nlohmann::json;

namespace {

constexpr uint64_t kXmr = 1000000000000ull;

std::string hexOf(const Key& key) {
    return Monero::detail::toHex(key);
}

class MoneroTransactionsRegtest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", (m_dir.path() + "/home").c_str(), 1);
        fs::create_directories(m_dir.path() + "/home");
        m_manager = WalletManagerFactory::getWalletManager();
        ASSERT_TRUE(m_node.started()) << m_node.error();
        ASSERT_TRUE(m_rpc.started()) << m_rpc.error();
        m_rpc.rpc("create_wallet", {{"filename", "peer"}, {"password", ""}, {"language", "English"}});
        m_peer = m_rpc.rpc("get_address")["address"];
        m_wallet = open("w");
    }
    void TearDown() override {
        for (Wallet* wallet : m_wallets)
            m_manager->closeWallet(wallet, false);
    }
    std::string at(const std::string& name) const { return m_dir.path() + "/" + name; }

    // A wallet of the test seed, scanned to the node's tip.
    Wallet* open(const std::string& name) {
        Wallet* wallet = m_manager->recoveryWallet(at(name), "", kWords, Monero::MAINNET, 0, 1, "");
        m_wallets.push_back(wallet);
        EXPECT_EQ(wallet->status(), Wallet::Status_Ok) << wallet->errorString();
        EXPECT_TRUE(wallet->init(m_node.rpcAddress())) << wallet->errorString();
        sync(wallet);
        return wallet;
    }
    void sync(Wallet* wallet) {
        PassCounter passes;
        ASSERT_TRUE(synchronise(wallet, passes, m_node.rpc("get_block_count")["count"]));
    }
    monero_wallet::Engine& engine(Wallet* wallet) { return static_cast<WalletImpl*>(wallet)->engine(); }
    static std::vector<monero_wallet::Transactions::Summary> summaries(PendingTransaction* pending) {
        return static_cast<PendingTransactionImpl*>(pending)->transactions().summaries();
    }
    // Unspent outputs the wallet may spend now, oldest first.
    std::vector<Output> spendable(Wallet* wallet) {
        const uint64_t height = m_node.rpc("get_block_count")["count"];
        std::vector<Output> out;
        for (const auto& o : engine(wallet).outputs())
            if (!o.spent && !o.frozen && o.blockHeight + 60 < height)
                out.push_back(o);
        return out;
    }
    // Commits, mines the transactions and returns the peer's record of each.
    std::vector<json> sendAndMine(PendingTransaction* pending) {
        const std::vector<std::string> ids = pending->txid();
        EXPECT_TRUE(pending->commit()) << pending->errorString();
        EXPECT_EQ(pending->status(), PendingTransaction::Status_Ok);
        EXPECT_EQ(pending->txCount(), 0u) << "broadcast transactions leave the list";
        EXPECT_TRUE(pending->txid().empty());
        for (const auto& id : ids)
            EXPECT_TRUE(m_node.mineTransaction(id, kOtherAddress)) << id;
        m_rpc.rpc("refresh");
        std::vector<json> seen;
        for (const auto& id : ids)
            seen.push_back(m_rpc.rpc("get_transfer_by_txid", {{"txid", id}}));
        return seen;
    }

    qv::test::MoneroTempDir m_dir;
    qv::test::MoneroRegtest m_node{m_dir.path(), true};
    qv::test::MoneroWalletRpc m_rpc{m_dir.path(), m_node.rpcAddress()};
    Monero::WalletManager* m_manager = nullptr;
    std::vector<Wallet*> m_wallets;
    Wallet* m_wallet = nullptr;
    std::string m_peer;
};

TEST_F(MoneroTransactionsRegtest, PaymentsReachTheOtherWalletAsBuilt) {
    // Everything down to debug lines goes to a file of this test.
    const std::string log = at("wallet.log");
    Wallet::init("drazmel_tests", "drazmel", log, false);
    WalletManagerFactory::setLogLevel(2);
    std::set<std::string> keyImages;
    for (const auto& o : engine(m_wallet).outputs())
        keyImages.insert(hexOf(o.keyImage));

    // One destination.
    PendingTransaction* single = m_wallet->createTransaction(m_peer, "", Monero::optional<uint64_t>(kXmr), 15,
                                                             PendingTransaction::Priority_Low);
    ASSERT_EQ(single->status(), PendingTransaction::Status_Ok) << single->errorString();
    ASSERT_EQ(single->txCount(), 1u);
    EXPECT_EQ(single->amount(), kXmr);
    EXPECT_GT(single->fee(), 0u);
    EXPECT_EQ(single->subaddrAccount(), std::vector<uint32_t>{0});
    ASSERT_EQ(single->txKey().size(), 1u);
    EXPECT_EQ(single->txKey()[0].size(), 64u);
    EXPECT_EQ(single->hex()[0].size() % 2, 0u);
    const uint64_t fee = single->fee();
    const std::vector<json> one = sendAndMine(single);
    m_wallet->disposeTransaction(single);
    EXPECT_EQ(one[0]["transfer"]["type"], "in");
    EXPECT_EQ(one[0]["transfer"]["amount"].get<uint64_t>(), kXmr);
    EXPECT_EQ(one[0]["transfer"]["fee"].get<uint64_t>(), fee);
    m_wallet->disposeTransaction(nullptr);

    // Two destinations: the peer's address and a subaddress of it.
    const std::string sub = m_rpc.rpc("create_address", {{"account_index", 0}})["address"];
    sync(m_wallet);
    PendingTransaction* multi = m_wallet->createTransactionMultDest(
        {m_peer, sub}, "", std::vector<uint64_t>{3 * kXmr / 10, 2 * kXmr / 10}, 15);
    ASSERT_EQ(multi->status(), PendingTransaction::Status_Ok) << multi->errorString();
    EXPECT_EQ(multi->amount(), kXmr / 2);
    const std::vector<json> two = sendAndMine(multi);
    m_wallet->disposeTransaction(multi);
    uint64_t received = 0;
    for (const auto& transfer : two[0]["transfers"])
        received += transfer["amount"].get<uint64_t>();
    EXPECT_EQ(received, kXmr / 2);
    const auto byIndex = m_rpc.rpc("get_balance", {{"account_index", 0}, {"address_indices", {1}}});
    EXPECT_EQ(byIndex["per_subaddress"][0]["balance"].get<uint64_t>(), 2 * kXmr / 10);

    // Send-all of chosen outputs: everything they hold goes, less the fee.
    sync(m_wallet);
    const std::vector<Output> coins = spendable(m_wallet);
    ASSERT_GE(coins.size(), 2u);
    const std::set<std::string> chosen = {hexOf(coins[0].keyImage), hexOf(coins[1].keyImage)};
    PendingTransaction* all = m_wallet->createTransactionMultDest(
        {m_peer}, "", {}, 15, PendingTransaction::Priority_Default, 0, {}, chosen);
    ASSERT_EQ(all->status(), PendingTransaction::Status_Ok) << all->errorString();
    ASSERT_EQ(all->txCount(), 1u);
    std::set<std::string> spent;
    for (const auto& summary : summaries(all))
        for (const auto& image : summary.inputKeyImages)
            spent.insert(hexOf(image));
    EXPECT_EQ(spent, chosen);
    EXPECT_EQ(all->amount() + all->fee(), coins[0].amount + coins[1].amount);
    const uint64_t swept = all->amount();
    const std::vector<json> three = sendAndMine(all);
    m_wallet->disposeTransaction(all);
    EXPECT_EQ(three[0]["transfer"]["amount"].get<uint64_t>(), swept);

    // The layer's own lines, and every line a user's default log level keeps, name no key image. (The
    // library's own debug lines do; they stay off unless a user turns debugging on.)
    std::ifstream lines(log);
    bool counted = false;
    for (std::string line; std::getline(lines, line);) {
        const bool ours = line.find("\tWalletAPI\t") != std::string::npos;
        const bool kept =
            line.find("\tERROR\t") != std::string::npos || line.find("\tWARNING\t") != std::string::npos;
        counted = counted || (ours && line.find("preferred inputs: 2") != std::string::npos);
        if (!ours && !kept)
            continue;
        for (const auto& image : keyImages)
            EXPECT_EQ(line.find(image), std::string::npos) << line;
    }
    EXPECT_TRUE(counted) << "the log holds the layer's debug lines";
}

TEST_F(MoneroTransactionsRegtest, OnlyPreferredInputsAreSpentAndFrozenCoinsStayFrozen) {
    const std::vector<Output> coins = spendable(m_wallet);
    ASSERT_GE(coins.size(), 4u);
    // One coin frozen by the user before anything happens.
    engine(m_wallet).freezeByPublicKey(coins[3].publicKey);
    const auto frozenFlags = [&] {
        std::vector<bool> flags;
        for (const auto& o : engine(m_wallet).outputs())
            flags.push_back(o.frozen);
        return flags;
    };
    const std::vector<bool> before = frozenFlags();

    // The frozen coin is refused by name.
    PendingTransaction* refused = m_wallet->createTransaction(
        m_peer, "", Monero::optional<uint64_t>(kXmr), 15, PendingTransaction::Priority_Low, 0, {},
        {hexOf(coins[0].keyImage), hexOf(coins[3].keyImage)});
    EXPECT_EQ(refused->errorString(), "refusing to spend frozen coin");
    EXPECT_EQ(refused->txCount(), 0u);
    m_wallet->disposeTransaction(refused);
    EXPECT_EQ(frozenFlags(), before);

    // More than the chosen coins hold unlocked: the library fails and says what coin control limited it to.
    const std::vector<Output> outputs = engine(m_wallet).outputs();
    const Output& locked = outputs.back();
    ASSERT_FALSE(locked.spent);
    const std::set<std::string> limited = {hexOf(coins[0].keyImage), hexOf(locked.keyImage)};
    PendingTransaction* poor =
        m_wallet->createTransaction(m_peer, "", Monero::optional<uint64_t>(coins[0].amount + kXmr), 15,
                                    PendingTransaction::Priority_Low, 0, {}, limited);
    EXPECT_EQ(poor->status(), PendingTransaction::Status_Error);
    EXPECT_EQ(poor->errorString().rfind("not enough money to transfer, available only " +
                                            Wallet::displayAmount(coins[0].amount) + ", sent amount ",
                                        0),
              0u)
        << poor->errorString();
    EXPECT_NE(
        poor->errorString().find("\nIn addition, coin control was enabled for this transaction, limiting "
                                 "available balance to " +
                                 Wallet::displayAmount(coins[0].amount + locked.amount) + "."),
        std::string::npos)
        << poor->errorString();
    EXPECT_NE(poor->errorString().find("\nIn addition, some a total of " +
                                       Wallet::displayAmount(coins[3].amount) + " is frozen."),
              std::string::npos)
        << poor->errorString();
    m_wallet->disposeTransaction(poor);
    EXPECT_EQ(frozenFlags(), before) << "also after a failure";

    // A payment from two chosen coins spends from them alone.
    const std::set<std::string> chosen = {hexOf(coins[1].keyImage), hexOf(coins[2].keyImage)};
    PendingTransaction* paid =
        m_wallet->createTransaction(m_peer, "", Monero::optional<uint64_t>(coins[1].amount + kXmr), 15,
                                    PendingTransaction::Priority_Low, 0, {}, chosen);
    ASSERT_EQ(paid->status(), PendingTransaction::Status_Ok) << paid->errorString();
    for (const auto& summary : summaries(paid))
        for (const auto& image : summary.inputKeyImages)
            EXPECT_TRUE(chosen.count(hexOf(image))) << hexOf(image);
    EXPECT_EQ(frozenFlags(), before);
    sendAndMine(paid);
    m_wallet->disposeTransaction(paid);
    sync(m_wallet);
    for (const auto& o : engine(m_wallet).outputs()) {
        if (chosen.count(hexOf(o.keyImage))) {
            EXPECT_TRUE(o.spent) << hexOf(o.keyImage);
        }
    }
    EXPECT_TRUE(engine(m_wallet).frozenByPublicKey(coins[3].publicKey));
}

TEST_F(MoneroTransactionsRegtest, CommitRefusesAnExistingFileAndMapsTheDaemonsRefusals) {
    const std::vector<Output> coins = spendable(m_wallet);
    ASSERT_FALSE(coins.empty());
    const std::set<std::string> chosen = {hexOf(coins[0].keyImage)};
    PendingTransaction* first = m_wallet->createTransaction(m_peer, "", Monero::optional<uint64_t>(kXmr), 15,
                                                            PendingTransaction::Priority_Low, 0, {}, chosen);
    ASSERT_EQ(first->status(), PendingTransaction::Status_Ok) << first->errorString();

    // A file or a folder already at the path is never overwritten unless asked.
    for (const std::string& name : {std::string("taken"), std::string("folder")}) {
        const std::string path = at(name);
        if (name == "folder")
            fs::create_directory(path);
        else
            std::ofstream(path) << "keep";
        m_wallet->pauseRefresh();
        EXPECT_FALSE(first->commit(path));
        EXPECT_EQ(first->errorString(),
                  "Attempting to save transaction to file, but specified file(s) exist. "
                  "Exiting to not risk overwriting. File:" +
                      path);
        EXPECT_FALSE(engine(m_wallet).refreshEnabled()) << "a refused overwrite leaves refresh alone";
    }
    EXPECT_EQ((std::stringstream() << std::ifstream(at("taken")).rdbuf()).str(), "keep");
    EXPECT_TRUE(first->commit(at("taken"), true)) << first->errorString();
    std::ifstream written(at("taken"));
    std::string head(22, '\0');
    written.read(head.data(), 22);
    EXPECT_EQ(head, "Monero unsigned tx set");
    EXPECT_EQ(first->txCount(), 1u) << "a file leaves the list as it was";
    EXPECT_TRUE(engine(m_wallet).refreshEnabled());

    // A second wallet of the same seed spends the same coin: the daemon refuses the later one.
    Wallet* twin = open("twin");
    PendingTransaction* second = twin->createTransaction(m_peer, "", Monero::optional<uint64_t>(2 * kXmr), 15,
                                                         PendingTransaction::Priority_Low, 0, {}, chosen);
    ASSERT_EQ(second->status(), PendingTransaction::Status_Ok) << second->errorString();
    const std::string twinId = second->txid()[0];
    EXPECT_TRUE(first->commit()) << first->errorString();
    EXPECT_FALSE(second->commit());
    EXPECT_EQ(second->status(), PendingTransaction::Status_Error);
    EXPECT_EQ(
        second->errorString().rfind("transaction <" + twinId + "> was rejected by daemon with status: ", 0),
        0u)
        << second->errorString();
    EXPECT_EQ(second->txCount(), 1u) << "what was not sent stays";
    EXPECT_TRUE(engine(twin).refreshEnabled()) << "refresh restarted after a failure";
    // A failed object stays failed.
    EXPECT_FALSE(second->commit());
    twin->disposeTransaction(second);
    m_wallet->disposeTransaction(first);

    // No daemon at all.
    sync(m_wallet);
    PendingTransaction* third = m_wallet->createTransaction(m_peer, "", Monero::optional<uint64_t>(kXmr), 15,
                                                            PendingTransaction::Priority_Low);
    ASSERT_EQ(third->status(), PendingTransaction::Status_Ok) << third->errorString();
    m_node.stop();
    EXPECT_FALSE(third->commit());
    EXPECT_EQ(third->errorString(), "no connection to daemon. Please make sure daemon is running.");
    m_wallet->disposeTransaction(third);
}

} // namespace

namespace {

TEST_F(MoneroTransactionsRegtest, AViewOnlyWalletHandsItsTransactionOutForSigning) {
    Wallet* view = m_manager->createWalletFromKeys(at("view"), "", "English", Monero::MAINNET, 0, kAddress,
                                                   kViewKey, "");
    m_wallets.push_back(view);
    ASSERT_TRUE(view->init(m_node.rpcAddress())) << view->errorString();
    view->addSubaddressAccount("one");
    view->addSubaddressAccount("two");
    m_wallet->addSubaddressAccount("one");
    m_wallet->addSubaddressAccount("two");

    // Account 2 gets a coin of its own, unlocked after ten blocks.
    PendingTransaction* fund =
        m_wallet->createTransaction(m_wallet->address(2, 0), "", Monero::optional<uint64_t>(3 * kXmr), 15);
    ASSERT_EQ(fund->status(), PendingTransaction::Status_Ok) << fund->errorString();
    const std::string fundId = fund->txid()[0];
    ASSERT_TRUE(fund->commit()) << fund->errorString();
    m_wallet->disposeTransaction(fund);
    ASSERT_TRUE(m_node.mineTransaction(fundId, kOtherAddress));
    m_node.generateBlocks(10, kOtherAddress);
    sync(view);

    std::set<std::string> ours;
    for (const auto& o : engine(view).outputs())
        ours.insert(hexOf(o.publicKey));

    for (const uint32_t account : {0u, 2u}) {
        PendingTransaction* pending = view->createTransaction(m_peer, "", Monero::optional<uint64_t>(kXmr),
                                                              15, PendingTransaction::Priority_Low, account);
        ASSERT_EQ(pending->status(), PendingTransaction::Status_Ok) << pending->errorString();
        ASSERT_EQ(pending->txCount(), 1u);

        // The set as UR parts for the signer: unsigned, one part per line after a line feed.
        const std::string parts = pending->commitUR(200);
        ASSERT_EQ(pending->status(), PendingTransaction::Status_Ok) << pending->errorString();
        ASSERT_FALSE(parts.empty());
        EXPECT_EQ(parts[0], '\n');
        std::istringstream lines(parts.substr(1));
        size_t count = 0;
        for (std::string line; std::getline(lines, line); ++count)
            EXPECT_EQ(line.rfind("ur:xmr-txunsigned/", 0), 0u) << line;
        EXPECT_GT(count, 1u) << "the set does not fit one fragment of 200";
        const std::string text = Monero::readUrText(parts);
        EXPECT_TRUE(text.rfind("Monero unsigned tx set", 0) == 0)
            << "the library's unsigned-transaction text";
        EXPECT_EQ(engine(view).loadUnsignedText(text)->count(), 1u);

        // The Trezor request of the same transaction.
        const auto request = nlohmann::ordered_json::parse(pending->commitTrezor(0));
        ASSERT_EQ(pending->status(), PendingTransaction::Status_Ok) << pending->errorString();
        EXPECT_EQ(request["path"], "m/44'/128'/" + std::to_string(account) + "'");
        EXPECT_EQ(request["networkType"], 0);
        const auto& tsx = request["tsx_data"];
        std::vector<std::string> members;
        for (const auto& [name, value] : tsx.items())
            members.push_back(name);
        // A payment to one address carries the library's dummy short payment id.
        const std::vector<std::string> inOrder = {
            "version", "payment_id", "unlock_time",   "outputs",   "change_dts",     "num_inputs", "mixin",
            "fee",     "account",    "minor_indices", "rsig_data", "client_version", "hard_fork"};
        EXPECT_EQ(members, inOrder);
        EXPECT_EQ(tsx["version"], 2);
        EXPECT_EQ(tsx["payment_id"].get<std::string>().size(), 16u);
        EXPECT_EQ(tsx["payment_id"].get<std::string>().size(), 16u);
        EXPECT_EQ(tsx["account"], account);
        EXPECT_EQ(tsx["mixin"], 15);
        EXPECT_EQ(tsx["fee"].get<uint64_t>(), pending->fee());
        EXPECT_EQ(tsx["rsig_data"]["bp_version"], 4);
        EXPECT_EQ(tsx["client_version"], 4);
        uint64_t out = 0, peer = 0;
        for (const auto& o : tsx["outputs"]) {
            out += o["amount"].get<uint64_t>();
            if (o["original"] == m_peer)
                peer += o["amount"].get<uint64_t>();
        }
        EXPECT_EQ(peer, kXmr);
        ASSERT_EQ(request["inputs"].size(), tsx["num_inputs"].get<size_t>());
        uint64_t in = 0;
        for (const auto& input : request["inputs"]) {
            ASSERT_EQ(input["outputs"].size(), 16u);
            const size_t real = input["real_output"];
            ASSERT_LT(real, 16u);
            EXPECT_TRUE(ours.count(input["outputs"][real]["key"]["dest"].get<std::string>()));
            EXPECT_EQ(input["mask"].get<std::string>().size(), 64u);
            in += input["amount"].get<uint64_t>();
        }
        EXPECT_EQ(in, out + pending->fee());

        EXPECT_EQ(pending->commitTrezor(1), "");
        EXPECT_EQ(pending->errorString(), "Invalid transaction index");
        view->disposeTransaction(pending);
    }

    // A full wallet's set goes out under the signed type.
    PendingTransaction* full = m_wallet->createTransaction(m_peer, "", Monero::optional<uint64_t>(kXmr), 15);
    ASSERT_EQ(full->status(), PendingTransaction::Status_Ok) << full->errorString();
    const std::string parts = full->commitUR(100000);
    EXPECT_EQ(parts.rfind("\nur:xmr-txsigned/", 0), 0u);
    EXPECT_EQ(std::count(parts.begin(), parts.end(), '\n'), 1) << "one fragment holds it all";
    m_wallet->disposeTransaction(full);
}

} // namespace

namespace {

TEST_F(MoneroTransactionsRegtest, HistoryAndCoinsFollowASendAsTheOtherWalletSeesIt) {
    PendingTransaction* pending = m_wallet->createTransaction(m_peer, "", Monero::optional<uint64_t>(kXmr),
                                                              15, PendingTransaction::Priority_Low);
    ASSERT_EQ(pending->status(), PendingTransaction::Status_Ok) << pending->errorString();
    const std::string txid = pending->txid()[0];
    const uint64_t fee = pending->fee();
    ASSERT_TRUE(pending->commit()) << pending->errorString();
    m_wallet->disposeTransaction(pending);

    // Sent, not mined: one pending outgoing row.
    Monero::TransactionHistory* history = m_wallet->history();
    history->refresh();
    const Monero::TransactionInfo* row = history->transaction(txid);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->direction(), Monero::TransactionInfo::Direction_Out);
    EXPECT_TRUE(row->isPending());
    EXPECT_EQ(row->amount(), kXmr);
    EXPECT_EQ(row->fee(), fee);
    ASSERT_EQ(row->transfers().size(), 1u);
    EXPECT_EQ(row->transfers()[0].address, m_peer);
    EXPECT_EQ(row->transfers()[0].amount, kXmr);
    history->setTxNote(txid, "for the bike");
    EXPECT_EQ(history->transaction(txid)->description(), "for the bike");

    // Mined: confirmed, with its block and confirmations.
    ASSERT_TRUE(m_node.mineTransaction(txid, kOtherAddress));
    sync(m_wallet);
    history->refresh();
    row = history->transaction(txid);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isPending());
    EXPECT_GT(row->blockHeight(), 0u);
    EXPECT_EQ(row->confirmations(), m_wallet->blockChainHeight() - row->blockHeight());
    EXPECT_EQ(row->fee(), fee);
    EXPECT_EQ(row->description(), "for the bike");
    m_rpc.rpc("refresh");
    const auto seen = m_rpc.rpc("get_transfer_by_txid", {{"txid", txid}})["transfer"];
    EXPECT_EQ(seen["height"].get<uint64_t>(), row->blockHeight());
    size_t incoming = 0;
    for (const auto* r : history->getAll())
        incoming += r->direction() == Monero::TransactionInfo::Direction_In && r->isCoinbase();
    EXPECT_EQ(incoming, 100u) << "one row per premined block";

    // The coins are the other wallet's view of the same seed.
    m_rpc.rpc("restore_deterministic_wallet",
              {{"filename", "same"}, {"password", ""}, {"seed", kWords}, {"restore_height", 0}});
    // Refreshed until it has scanned what the node has.
    const uint64_t tip = m_node.rpc("get_block_count")["count"];
    for (int i = 0; i < 20 && m_rpc.rpc("get_height")["height"].get<uint64_t>() < tip; ++i)
        m_rpc.rpc("refresh", {{"start_height", 0}});
    ASSERT_EQ(m_rpc.rpc("get_height")["height"].get<uint64_t>(), tip);
    std::map<std::string, json> theirs;
    const json listed = m_rpc.rpc("incoming_transfers", {{"transfer_type", "all"}});
    for (const auto& t : listed["transfers"])
        theirs[t["key_image"]] = t;
    Monero::Coins* coins = m_wallet->coins();
    coins->refresh();
    ASSERT_EQ(static_cast<size_t>(coins->count()), theirs.size());
    const Monero::CoinsInfo* change = nullptr;
    for (const auto* coin : coins->getAll()) {
        ASSERT_TRUE(theirs.count(coin->keyImage())) << coin->keyImage();
        const json& t = theirs[coin->keyImage()];
        EXPECT_EQ(coin->amount(), t["amount"].get<uint64_t>());
        EXPECT_EQ(coin->spent(), t["spent"].get<bool>());
        EXPECT_EQ(coin->globalOutputIndex(), t["global_index"].get<uint64_t>());
        EXPECT_EQ(coin->hash(), t["tx_hash"].get<std::string>());
        if (coin->hash() == txid)
            change = coin;
    }
    EXPECT_EQ(coins->coin(0)->coinbase(), true);
    ASSERT_NE(change, nullptr);
    EXPECT_FALSE(change->coinbase());
    EXPECT_EQ(change->description(), "for the bike") << "the transaction's note";
    // Unlocked ten blocks after its own.
    EXPECT_FALSE(change->unlocked());
    const std::string changeKey = change->pubKey(), changeImage = change->keyImage();
    const uint64_t changeHeight = change->blockHeight();
    m_node.generateBlocks(
        static_cast<int>(changeHeight + 10 - m_node.rpc("get_block_count")["count"].get<uint64_t>()),
        kOtherAddress);
    sync(m_wallet);
    EXPECT_EQ(m_wallet->blockChainHeight(), changeHeight + 10);
    EXPECT_TRUE(coins->isTransferUnlocked(0, changeHeight));
    EXPECT_FALSE(coins->isTransferUnlocked(0, changeHeight + 1));

    // Frozen, the coin is out of the balance and refused; thawed, both come back.
    const uint64_t balance = m_wallet->balance(0);
    coins->setFrozen(changeKey);
    const auto rowOf = [&] {
        for (const auto* coin : coins->getAll())
            if (coin->pubKey() == changeKey)
                return coin;
        return static_cast<const Monero::CoinsInfo*>(nullptr);
    };
    ASSERT_NE(rowOf(), nullptr);
    EXPECT_TRUE(rowOf()->frozen());
    EXPECT_TRUE(rowOf()->unlocked());
    EXPECT_EQ(m_wallet->balance(0), balance - rowOf()->amount());
    PendingTransaction* refused =
        m_wallet->createTransaction(m_peer, "", Monero::optional<uint64_t>(kXmr), 15,
                                    PendingTransaction::Priority_Low, 0, {}, {changeImage});
    EXPECT_EQ(refused->errorString(), "refusing to spend frozen coin");
    m_wallet->disposeTransaction(refused);
    coins->thaw(changeKey);
    EXPECT_FALSE(rowOf()->frozen());
    EXPECT_EQ(m_wallet->balance(0), balance);
}

// The daemon's copy of the mined transaction carries the id as a plain payment id nonce; this version of
// monero-wallet-rpc no longer reports a long id it receives, so the payee shows only the payment.
TEST_F(MoneroTransactionsRegtest, ALongPaymentIdIsMinedInTheExtraAndStaysInTheSendersHistory) {
    const std::string id = "00112233445566778899aabbccddeeff0123456789abcdef0123456789abcdef";
    PendingTransaction* pending = m_wallet->createTransaction(m_peer, id, Monero::optional<uint64_t>(kXmr),
                                                              15, PendingTransaction::Priority_Low);
    ASSERT_EQ(pending->status(), PendingTransaction::Status_Ok) << pending->errorString();
    const std::string txid = pending->txid()[0];
    const std::vector<json> seen = sendAndMine(pending);
    m_wallet->disposeTransaction(pending);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["transfer"]["type"], "in");
    EXPECT_EQ(seen[0]["transfer"]["amount"].get<uint64_t>(), kXmr);

    const json mined = m_node.call("/get_transactions", {{"txs_hashes", {txid}}, {"decode_as_json", true}});
    ASSERT_EQ(mined["txs"].size(), 1u);
    const std::vector<int> extra = json::parse(mined["txs"][0]["as_json"].get<std::string>())["extra"];
    // Nonce tag, nonce length, plain payment id tag, the id's 32 bytes.
    std::vector<int> nonce = {2, 33, 0};
    for (std::size_t i = 0; i < id.size(); i += 2)
        nonce.push_back(std::stoi(id.substr(i, 2), nullptr, 16));
    EXPECT_NE(std::search(extra.begin(), extra.end(), nonce.begin(), nonce.end()), extra.end());

    sync(m_wallet);
    Monero::TransactionHistory* history = m_wallet->history();
    history->refresh();
    const Monero::TransactionInfo* row = history->transaction(txid);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isPending());
    EXPECT_EQ(row->paymentId(), id);
}

// Every output of a chain with ring signatures can be mixed: the library builds no sweep, so there is
// nothing to send and nothing is sent.
TEST_F(MoneroTransactionsRegtest, TheUnmixableSweepOfAWalletWithOnlyMixableOutputsSendsNothing) {
    Monero::Coins* coins = m_wallet->coins();
    coins->refresh();
    ASSERT_GT(coins->count(), 0);
    for (const auto* coin : coins->getAll())
        ASSERT_TRUE(coin->rct()) << coin->pubKey();
    const uint64_t balance = m_wallet->balance(0);
    PendingTransaction* sweep = m_wallet->createSweepUnmixableTransaction();
    EXPECT_EQ(sweep->status(), PendingTransaction::Status_Ok) << sweep->errorString();
    EXPECT_EQ(m_wallet->status(), Wallet::Status_Ok) << m_wallet->errorString();
    EXPECT_EQ(sweep->txCount(), 0u);
    EXPECT_EQ(sweep->amount(), 0u);
    EXPECT_TRUE(sweep->commit()) << sweep->errorString();
    m_wallet->disposeTransaction(sweep);
    EXPECT_EQ(m_node.call("/get_transaction_pool_hashes").value("tx_hashes", json::array()), json::array());
    EXPECT_EQ(m_wallet->balance(0), balance);
}

} // namespace
