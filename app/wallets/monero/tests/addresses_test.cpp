#include "monero_engine_fixture.h"

#include "core/amount_text.h"
#include "monero_regtest.h"
#include "run_task.h"
#include "wait_until.h"
#include "wallets/monero/monero_wallet.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::monero;

namespace {

std::vector<int> idsOf(const std::vector<MoneroSubaddress>& list) {
    std::vector<int> ids;
    for (const auto& each : list)
        ids.push_back(each.id);
    return ids;
}

class MoneroAddresses : public monero_engine_test::MoneroEngineTest {
protected:
    void TearDown() override {
        m_wallet.reset();
        MoneroEngineTest::TearDown();
    }
    MoneroWallet& engine(const QString& name) {
        m_wallet = std::make_unique<MoneroWallet>(info(name), nullptr, QStringLiteral("pw"),
                                                  std::make_shared<DerivationInfo>());
        return *m_wallet;
    }
    void addSubaddresses(void* wallet, int count, std::uint32_t account = 0) {
        for (int i = 0; i < count; ++i)
            DRAZMEL(MONERO_Wallet_addSubaddress)(wallet, account, "");
    }
    std::unique_ptr<MoneroWallet> m_wallet;
};

TEST_F(MoneroAddresses, SubaddressesAreListedNewestFirstThenFromThePrimaryUp) {
    void* native = createWallet(QStringLiteral("order"));
    MoneroSubaddressList list;
    qv::test::runTask(list.update(0));
    EXPECT_EQ(idsOf(list.subaddresses.values()), (std::vector<int>{0}));
    addSubaddresses(native, 1);
    qv::test::runTask(list.update(0));
    EXPECT_EQ(idsOf(list.subaddresses.values()), (std::vector<int>{1, 0}));
    addSubaddresses(native, 3);
    qv::test::runTask(list.update(0));
    const auto& rows = list.subaddresses.values();
    EXPECT_EQ(idsOf(rows), (std::vector<int>{4, 0, 1, 2, 3}));
    for (const auto& row : rows) {
        EXPECT_EQ(row.address, takeText(DRAZMEL(MONERO_Wallet_address)(native, 0, std::uint64_t(row.id))));
        EXPECT_EQ(row.balance, QStringLiteral("0.000000"));
        EXPECT_EQ(row.txCount, 0);
    }
    EXPECT_EQ(rows[1].label, QStringLiteral("#0 Primary account"));
}

TEST_F(MoneroAddresses, AFreshSubaddressIsMadeWhenTheNewestIsUsedAndShownFromTheNextUpdate) {
    void* native = createWallet(QStringLiteral("fresh"));
    addSubaddresses(native, 1);
    const QString newest = getAddress(0, 1);
    MoneroSubaddressList list;
    qv::test::runTask(list.updateWithAutoGenerate(0, QStringLiteral("fresh one"), {newest}));
    EXPECT_EQ(numSubaddresses(0), 3);
    EXPECT_EQ(idsOf(list.subaddresses.values()), (std::vector<int>{0, 1}));
    qv::test::runTask(list.updateWithAutoGenerate(0, QStringLiteral("fresh one"), {}));
    EXPECT_EQ(numSubaddresses(0), 3) << "the new one is unused: nothing more is added";
    EXPECT_EQ(idsOf(list.subaddresses.values()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(getSubaddressLabel(0, 2), QStringLiteral("fresh one"));
}

TEST_F(MoneroAddresses, TheShownAddressesSkipHiddenAndForAnExchangeAlsoManualAndLabelledOnes) {
    void* native = createWallet(QStringLiteral("shown"));
    addSubaddresses(native, 2);
    MoneroWallet& wallet = engine(QStringLiteral("shown"));
    MoneroWalletAddresses& addresses = wallet.moneroWalletAddresses();
    EXPECT_EQ(addresses.latestAddress(), getAddress(0, 2));
    EXPECT_EQ(addresses.primaryAddress(), getAddress(0, 0));

    addresses.hiddenAddresses.add(getAddress(0, 2));
    EXPECT_EQ(addresses.latestAddress(), getAddress(0, 3));
    EXPECT_EQ(numSubaddresses(0), 4) << "the next one is made when the newest is hidden";

    DRAZMEL(MONERO_Wallet_setSubaddressLabel)(native, 0, 3, "for rent");
    EXPECT_EQ(addresses.latestAddress(), getAddress(0, 3)) << "a label does not hide it";
    EXPECT_EQ(addresses.addressForExchange(), getAddress(0, 4));
    addresses.manualAddresses.add(getAddress(0, 4));
    EXPECT_EQ(addresses.addressForExchange(), getAddress(0, 5));
}

TEST_F(MoneroAddresses, AccountsCarryTheirLabelsAndANewOneIsListedAfterItIsAdded) {
    createWallet(QStringLiteral("accounts"));
    MoneroAccountList list;
    qv::test::runTask(list.update());
    ASSERT_EQ(list.accounts.size(), 1u);
    EXPECT_EQ(list.accounts[0].id, 0);
    EXPECT_EQ(list.accounts[0].label, QStringLiteral("Primary account"));
    qv::test::runTask(list.addAccount(QStringLiteral("savings")));
    ASSERT_EQ(list.accounts.size(), 2u);
    EXPECT_EQ(list.accounts[1], (MoneroAccount{1, QStringLiteral("savings"), moneroAmountToString(0)}));
    qv::test::runTask(list.setLabelAccount(1, QStringLiteral("holidays")));
    EXPECT_EQ(list.accounts[1].label, QStringLiteral("holidays"));
}

QCoro::Task<void> counted(QCoro::Task<void> task, int* finished) {
    co_await std::move(task);
    ++*finished;
}

// The sanitizer build sees a list read after it is gone: each change stores the wallet on a worker first.
TEST_F(MoneroAddresses, ListsGoneWhileTheirChangeIsStoredAreNotReadAgain) {
    createWallet(QStringLiteral("gone"));
    std::atomic<bool> release{false};
    std::atomic<int> storing{0};
    // Whatever happens, the blocked stores are let go and the native calls come back.
    struct Restore {
        std::atomic<bool>& release;
        ~Restore() {
            release = true;
            setWalletCalls({});
        }
    } restore{release};
    setWalletCalls(WalletCalls{[](std::uintptr_t) { return true; }, {},
                               [&](std::uintptr_t) {
                                   ++storing;
                                   while (!release)
                                       QThread::msleep(1);
                                   return true;
                               },
                               {}});
    int finished = 0;
    std::vector<QCoro::Task<void>> changes;
    {
        auto accounts = std::make_unique<MoneroAccountList>();
        auto subaddresses = std::make_unique<MoneroSubaddressList>();
        changes.push_back(counted(accounts->addAccount(QStringLiteral("a")), &finished));
        changes.push_back(counted(accounts->setLabelAccount(0, QStringLiteral("b")), &finished));
        changes.push_back(counted(subaddresses->addSubaddress(0, QStringLiteral("c")), &finished));
        changes.push_back(counted(subaddresses->setLabelSubaddress(0, 0, QStringLiteral("d")), &finished));
        ASSERT_TRUE(qv::test::waitUntil([&] { return storing > 0; }));
    }
    release = true;
    EXPECT_TRUE(qv::test::waitUntil([&] { return finished == 4; }));
}

TEST_F(MoneroAddresses, TheAddressBookHoldsEverySubaddressOfEveryAccount) {
    void* native = createWallet(QStringLiteral("book"));
    addSubaddresses(native, 1);
    DRAZMEL(MONERO_Wallet_addSubaddressAccount)(native, "second");
    MoneroWallet& wallet = engine(QStringLiteral("book"));
    qv::test::runTask(wallet.init());
    MoneroWalletAddresses& addresses = wallet.moneroWalletAddresses();
    for (const auto& [account, index] : {std::pair{0, 0}, {0, 1}, {1, 0}})
        EXPECT_TRUE(addresses.addressesMap.contains(getAddress(account, index))) << account << ":" << index;
    EXPECT_TRUE(addresses.containsAddress(getAddress(0, 1)));
    EXPECT_FALSE(addresses.containsAddress(getAddress(1, 0))) << "only the current account's records";
    ASSERT_EQ(addresses.addressInfos[1].size(), 1u);
    EXPECT_EQ(addresses.addressInfos[1].front()->mapValueAccountIndex, 1);
}

TEST_F(MoneroAddresses, ReceivedTotalsAddUpTheIncomingTransactionsOfEachSubaddress) {
    QTemporaryDir nodeDir;
    qv::test::MoneroRegtest node(nodeDir.path().toStdString(), true);
    ASSERT_TRUE(node.started()) << node.error();
    const QByteArray daemon = QByteArray::fromStdString(node.rpcAddress());

    // The premined wallet: every block's coinbase paid its primary address, nothing was spent.
    void* wallet = restoreWallet(QStringLiteral("mined"), monero_engine_test::kWords, 0);
    addSubaddresses(wallet, 1);
    const std::uint64_t tip = node.rpc("get_block_count")["count"];
    ASSERT_TRUE(monero_engine_test::synchronise(wallet, daemon, tip, [&] {
        DRAZMEL(MONERO_Wallet_setRecoveringFromSeed)(wallet, true);
    }));
    DRAZMEL(MONERO_Wallet_pauseRefresh)(wallet);
    DRAZMEL(MONERO_TransactionHistory_refresh)(DRAZMEL(MONERO_Wallet_history)(wallet));
    const std::uint64_t balance = DRAZMEL(MONERO_Wallet_balance)(wallet, 0);
    ASSERT_GT(balance, 0u);

    MoneroSubaddressList list;
    qv::test::runTask(list.update(0));
    const auto rows = list.subaddresses.values();
    ASSERT_EQ(idsOf(rows), (std::vector<int>{1, 0}));
    EXPECT_EQ(rows[0].balance, QStringLiteral("0.000000"));
    EXPECT_EQ(rows[0].txCount, 0);
    EXPECT_EQ(rows[1].balance, toSubaddress(SubaddressSummary{0, 0, balance, 0, {}, {}}).balance);
    EXPECT_EQ(rows[1].txCount, 100);
}

TEST_F(MoneroAddresses, ASubaddressPaidInTwoTransactionsShowsTheirSumAndCount) {
    QTemporaryDir nodeDir;
    qv::test::MoneroRegtest node(nodeDir.path().toStdString(), true);
    ASSERT_TRUE(node.started()) << node.error();
    const QByteArray daemon = QByteArray::fromStdString(node.rpcAddress());
    // The payer: the premined wallet in monero-wallet-rpc on the same daemon.
    qv::test::MoneroWalletRpc payer(nodeDir.path().toStdString(), node.rpcAddress());
    ASSERT_TRUE(payer.started()) << payer.error();
    payer.rpc("restore_deterministic_wallet", {{"filename", "payer"},
                                               {"password", ""},
                                               {"seed", monero_engine_test::kWords},
                                               {"restore_height", 0}});
    payer.rpc("refresh", {{"start_height", 0}});

    // Another wallet of ours open and synchronised in this process first: the paid one is the second.
    const std::uint64_t start = node.rpc("get_block_count")["count"];
    void* first = restoreWallet(QStringLiteral("mined"), monero_engine_test::kWords, 0);
    ASSERT_TRUE(monero_engine_test::synchronise(first, daemon, start));

    // A new wallet of ours, paid twice on one subaddress before it first connects; it scans from the tip
    // it was made at.
    void* wallet = createWallet(QStringLiteral("paid"));
    addSubaddresses(wallet, 2);
    const std::string subaddress = takeText(DRAZMEL(MONERO_Wallet_address)(wallet, 0, 1)).toStdString();
    for (const std::uint64_t amount : {1000000000000ull, 500000000000ull}) {
        const std::string sent =
            payer.rpc("transfer", {{"destinations", {{{"amount", amount}, {"address", subaddress}}}},
                                   {"ring_size", 16}})["tx_hash"];
        ASSERT_TRUE(node.mineTransaction(sent, monero_engine_test::kAddress)) << sent;
        payer.rpc("refresh");
    }

    // As the engine does once connected: the connection moves a new wallet's start to the node's tip.
    ASSERT_TRUE(monero_engine_test::synchronise(wallet, daemon, node.rpc("get_block_count")["count"], [&] {
        DRAZMEL(MONERO_Wallet_setRefreshFromBlockHeight)(wallet, start - 1);
        DRAZMEL(MONERO_Wallet_setRecoveringFromSeed)(wallet, true);
    }));
    DRAZMEL(MONERO_Wallet_pauseRefresh)(wallet);
    DRAZMEL(MONERO_TransactionHistory_refresh)(DRAZMEL(MONERO_Wallet_history)(wallet));
    ASSERT_EQ(DRAZMEL(MONERO_Wallet_balance)(wallet, 0), 1500000000000ull);

    MoneroSubaddressList list;
    qv::test::runTask(list.update(0));
    const auto rows = list.subaddresses.values();
    ASSERT_EQ(idsOf(rows), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(rows[2].balance, toSubaddress(SubaddressSummary{1, 0, 1500000000000ull, 2, {}, {}}).balance);
    EXPECT_EQ(rows[2].balance, QStringLiteral("1.500000"));
    EXPECT_EQ(rows[2].txCount, 2);
    EXPECT_EQ(rows[1].txCount, 0);
    EXPECT_EQ(rows[0].txCount, 0);
}

} // namespace
