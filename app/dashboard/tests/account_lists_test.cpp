#include "dashboard/accounts/account_list_factory.h"

#include "core/app_database.h"
#include "core/wallet_info.h"
#include "dashboard_test_proxies.h"
#include "run_task.h"
#include "stub_wallet.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <coroutine>
#include <exception>

namespace qv {
namespace {

// An account read that waits until the test lets it go on.
struct HeldRead {
    int started = 0;
    std::optional<QString> failure;
    std::coroutine_handle<> waiting;

    struct Wait {
        HeldRead* read;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { read->waiting = h; }
        void await_resume() const {
            if (read->failure)
                throw QovaException(*read->failure);
        }
    };
    void release() {
        ASSERT_TRUE(waiting);
        std::exchange(waiting, {}).resume();
    }
};

QCoro::Task<QList<WalletInfoAccount>> heldAccounts(HeldRead* read, std::shared_ptr<WalletInfo> info) {
    ++read->started;
    co_await HeldRead::Wait{read};
    co_return info->getAccounts();
}

QCoro::Task<void> track(QCoro::Task<void>& task, bool& done, std::exception_ptr& error) {
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

class AccountListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::registerDashboardProxies();
        ASSERT_TRUE(dir.isValid());
        openAppDatabase(dir.filePath(QStringLiteral("qova.db")));
        proxy = test::bitcoinDouble();
        proxy->balanceReads = 0;
        reactive::runInAction([&] {
            proxy->observed->accountSatoshis.set({});
            test::moneroDouble()->accounts.set({});
            test::moneroDouble()->currentAccount.set(std::nullopt);
        });
    }
    void TearDown() override { closeAppDatabase(); }

    std::shared_ptr<test::StubWallet> wallet(WalletType type) {
        auto info = test::walletInfoFor(QStringLiteral("w"), type);
        info->save();
        return std::make_shared<test::StubWallet>(info, nullptr, type, std::nullopt);
    }
    void satoshis(std::map<int, qint64> values) {
        reactive::runInAction([&] { proxy->observed->accountSatoshis.set(std::move(values)); });
    }
    static QStringList rows(const WalletAccountListViewModel& list) {
        QStringList out;
        for (const AccountListItem& row : list.accounts())
            out << QStringLiteral("%1 %2 %3%4")
                       .arg(row.id)
                       .arg(row.label, row.balance.toString(),
                            row.isSelected ? QStringLiteral(" *") : QString());
        return out;
    }

    QTemporaryDir dir;
    test::BitcoinProxyDouble* proxy = nullptr;
};

TEST_F(AccountListsTest, BitcoinListStartsWithThePrimaryAccountAndFallsBackToTheFirstRow) {
    auto w = wallet(WalletType::bitcoin);
    BitcoinAccountListViewModel fresh(w);
    EXPECT_EQ(rows(fresh), QStringList{QStringLiteral("0 Primary account 0 *")});
    ASSERT_TRUE(fresh.selectedAccount());
    EXPECT_EQ(fresh.selectedAccount()->id, 0);

    w->walletInfo()->addAccount(3, QStringLiteral("Savings"));
    w->walletInfo()->currentAccountIndex = 9; // names no account
    test::runTask(fresh.reload());
    EXPECT_EQ(rows(fresh),
              (QStringList{QStringLiteral("0 Primary account 0 *"), QStringLiteral("3 Savings 0")}));
    EXPECT_EQ(fresh.selectedAccount()->id, 0);
}

TEST_F(AccountListsTest, BitcoinBalanceChangesRebuildFromTheCacheUnlessAnUnknownAccountAppears) {
    auto w = wallet(WalletType::bitcoin);
    w->walletInfo()->addAccount(0, QStringLiteral("Primary account"));
    w->walletInfo()->addAccount(1, QStringLiteral("Travel"));
    auto list = makeBitcoinAccountListViewModel(w);
    ASSERT_EQ(rows(*list).size(), 2);

    // A row written behind the list's back shows only once a balance names its account.
    w->walletInfo()->addAccount(2, QStringLiteral("Later"));
    satoshis({{0, 150'000'000}, {1, 2'000}});
    EXPECT_EQ(rows(*list),
              (QStringList{QStringLiteral("0 Primary account 1.5 *"), QStringLiteral("1 Travel 0.00002")}));
    EXPECT_TRUE(list->accounts().front().isFunded());

    satoshis({{0, 150'000'000}, {1, 2'000}, {2, 7}});
    EXPECT_EQ(rows(*list).size(), 3);
    EXPECT_EQ(list->accounts().back().balance.amount(), 7);

    // An equal map refreshes nothing.
    const int reads = proxy->balanceReads;
    satoshis({{0, 150'000'000}, {1, 2'000}, {2, 7}});
    EXPECT_EQ(proxy->balanceReads, reads);
}

TEST_F(AccountListsTest, BitcoinLoadsAskedForWhileOneRunsJoinItAndShareItsOutcome) {
    auto w = wallet(WalletType::bitcoin);
    w->walletInfo()->addAccount(0, QStringLiteral("Primary account"));
    HeldRead read;
    BitcoinAccountListViewModel list(w,
                                     [&read, info = w->walletInfo()] { return heldAccounts(&read, info); });
    ASSERT_EQ(read.started, 1);
    EXPECT_TRUE(list.accounts().empty());

    // A reload and a balance change while the first read waits: neither reads again.
    auto reload = list.reload();
    bool reloaded = false;
    std::exception_ptr reloadError;
    auto tracking = track(reload, reloaded, reloadError);
    w->walletInfo()->addAccount(1, QStringLiteral("Travel"));
    satoshis({{0, 5}});
    EXPECT_EQ(read.started, 1);
    EXPECT_FALSE(reloaded);

    // The running read sees the row added meanwhile; the balance is the one read when it ends.
    read.release();
    EXPECT_TRUE(reloaded);
    EXPECT_FALSE(reloadError);
    EXPECT_EQ(rows(list),
              (QStringList{QStringLiteral("0 Primary account 0.00000005 *"), QStringLiteral("1 Travel 0")}));

    // A failing read fails every caller that joined it, and the next load reads afresh.
    read.failure = QStringLiteral("database is locked");
    auto first = list.reload();
    auto joined = list.reload();
    bool firstDone = false, joinedDone = false;
    std::exception_ptr firstError, joinedError;
    auto trackFirst = track(first, firstDone, firstError);
    auto trackJoined = track(joined, joinedDone, joinedError);
    EXPECT_EQ(read.started, 2);
    read.release();
    EXPECT_TRUE(firstDone && joinedDone);
    EXPECT_TRUE(firstError && joinedError);
    EXPECT_EQ(rows(list).size(), 2);
    read.failure.reset();
    auto again = list.reload();
    EXPECT_EQ(read.started, 3);
    read.release();
    test::runTask(std::move(again));
}

TEST_F(AccountListsTest, ABitcoinListDestroyedWhileItsReadWaitsIsLeftAlone) {
    auto w = wallet(WalletType::bitcoin);
    HeldRead read;
    auto list = std::make_unique<BitcoinAccountListViewModel>(
        w, [&read, info = w->walletInfo()] { return heldAccounts(&read, info); });
    auto reload = list->reload();
    bool done = false;
    std::exception_ptr error;
    auto tracking = track(reload, done, error);
    list.reset();
    read.release();
    EXPECT_TRUE(done);
    EXPECT_FALSE(error);
}

TEST_F(AccountListsTest, BitcoinListStopsFollowingBalancesOnceDestroyed) {
    auto w = wallet(WalletType::bitcoin);
    auto list = std::make_unique<BitcoinAccountListViewModel>(w);
    list.reset();
    const int reads = proxy->balanceReads;
    satoshis({{0, 5}});
    EXPECT_EQ(proxy->balanceReads, reads);
}

TEST_F(AccountListsTest, BitcoinSelectMakesTheAccountCurrentAndReloads) {
    auto w = wallet(WalletType::bitcoin);
    w->walletInfo()->addAccount(0, QStringLiteral("Primary account"));
    w->walletInfo()->addAccount(1, QStringLiteral("Travel"));
    BitcoinAccountListViewModel list(w);
    test::runTask(list.select(list.accounts().at(1)));
    EXPECT_EQ(w->walletInfo()->currentAccountIndex, 1);
    EXPECT_EQ(WalletInfo::get(QStringLiteral("w"), WalletType::bitcoin)->currentAccountIndex, 1);
    EXPECT_EQ(list.selectedAccount()->id, 1);
    EXPECT_EQ(rows(list),
              (QStringList{QStringLiteral("0 Primary account 0"), QStringLiteral("1 Travel 0 *")}));

    proxy->setCurrentAccountFailure = QStringLiteral("engine closed");
    EXPECT_THROW(test::runTask(list.select(list.accounts().at(0))), QovaException);
    proxy->setCurrentAccountFailure.reset();
    EXPECT_EQ(list.selectedAccount()->id, 1);
}

TEST_F(AccountListsTest, MoneroListFollowsTheWalletsAccounts) {
    auto w = wallet(WalletType::monero);
    auto* xmr = test::moneroDouble();
    const auto currency = CryptoCurrency::deserialize(currency_raw::xmr);
    xmr->fullBalances = {{1, Money::parse(QStringLiteral("2.5"), currency)}};
    reactive::runInAction([&] {
        xmr->accounts.set({Account{0, QStringLiteral("Main"), {}}, Account{1, QString(), {}}});
        xmr->currentAccount.set(Account{0, QStringLiteral("Main"), {}});
    });
    auto list = makeMoneroAccountListViewModel(w);
    EXPECT_EQ(rows(*list), (QStringList{QStringLiteral("0 Main 0 *"), QStringLiteral("1  2.5")}));

    test::runTask(list->select(list->accounts().at(1)));
    EXPECT_EQ(xmr->currentAccount.get()->id, 1);
    EXPECT_EQ(list->selectedAccount()->id, 1);
    EXPECT_EQ(xmr->currentAccount.get()->balance, QStringLiteral("2.5"));

    monero()->getAccountList(w)->addAccount(*w, QStringLiteral("New"));
    EXPECT_EQ(rows(*list).back(), QStringLiteral("2 New 0"));
}

TEST_F(AccountListsTest, TheRegistryDispatchNamesTheTypesItDoesNotServe) {
    const auto message = [](auto make) {
        try {
            make();
        } catch (const QovaException& e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    };
    auto eth = wallet(WalletType::ethereum);
    EXPECT_EQ(message([&] { makeWalletAccountListViewModel(eth); }),
              QStringLiteral("Unsupported wallet type for WalletAccountListViewModel: WalletType.ethereum"));
    EXPECT_EQ(message([&] { makeBitcoinAccountListViewModel(eth); }),
              QStringLiteral(
                  "Unexpected wallet type: WalletType.ethereum for generate Bitcoin AccountListViewModel"));
    EXPECT_THROW(makeMoneroAccountListViewModel(eth), BadWalletTypeException);
    EXPECT_EQ(message([&] { makeMoneroAccountListViewModel(eth); }),
              QStringLiteral(
                  "Unexpected wallet type: WalletType.ethereum for generate Monero AccountListViewModel"));

    EXPECT_TRUE(std::dynamic_pointer_cast<BitcoinAccountListViewModel>(
        makeWalletAccountListViewModel(wallet(WalletType::bitcoin))));
    EXPECT_TRUE(std::dynamic_pointer_cast<MoneroAccountListViewModel>(
        makeWalletAccountListViewModel(wallet(WalletType::monero))));
}

} // namespace
} // namespace qv
