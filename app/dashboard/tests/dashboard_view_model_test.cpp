#include "dashboard/dashboard_view_model.h"

#include "core/balance_card_style_settings.h"
#include "core/payjoin_session.h"
#include "core/wallet_directories.h"
#include "core_services/xchacha20_file_utils.h"
#include "dashboard/accounts/account_list_factory.h"
#include "dashboard/date_section_items.h"
#include "dashboard_fixture.h"
#include "dashboard_test_proxies.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include <channels/method_channel.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>

#include <random>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::runTask;

class TestWallet : public test::StubWallet {
public:
    TestWallet(const QString& name, WalletType type,
               std::optional<HardwareWalletType> hardware = std::nullopt)
        : StubWallet(info(name, type, hardware), nullptr, type, hardware) {
        stubHistory();
    }
    bool accounts = false;
    std::optional<int> chain;
    bool hasAccountsSupport() const override { return accounts; }
    std::optional<int> chainId() const override { return chain; }

private:
    static std::shared_ptr<WalletInfo> info(const QString& name, WalletType type,
                                            std::optional<HardwareWalletType> hardware) {
        auto i = test::walletInfoFor(name, type);
        i->hardwareWalletType = hardware;
        i->save();
        return i;
    }
};

std::shared_ptr<TransactionInfo> entry(const QString& id, int confirmations, qint64 secondsAgo = 3600,
                                       TransactionDirection direction = TransactionDirection::incoming,
                                       const QString& hash = {}) {
    auto t = std::make_shared<TransactionInfo>();
    t->setId(id);
    t->setTxHash(hash.isEmpty() ? id : hash);
    t->setAmount(Money(1000, CryptoCurrency::deserialize(currency_raw::btc)));
    t->setDirection(direction);
    t->setIsPending(confirmations == 0);
    t->setConfirmations(confirmations);
    t->setDate(QDateTime::currentDateTime().addSecs(-secondsAgo));
    return t;
}

// The fixture's view model with the real account lists and the wallet-file reader of the weak-seed check.
class DashboardViewModelTest : public ::testing::Test, public test::DashboardFixture {
protected:
    void SetUp() override {
        test::registerDashboardProxies();
        ASSERT_TRUE(boxDir.isValid());
        services.accountListFactory = [this]() -> std::shared_ptr<WalletAccountListViewModel> {
            const auto w = appStore->wallet.get();
            return w && w->hasAccountsSupport() ? makeWalletAccountListViewModel(w) : nullptr;
        };
        services.walletFiles = encryptionFileUtilsFor(false);
        reactive::runInAction([] {
            test::moneroDouble()->accounts.set({Account{0, QStringLiteral("Main"), {}}});
            test::moneroDouble()->currentAccount.set(Account{0, QStringLiteral("Main"), {}});
            test::evmChainScript()->selectedChainId.set(1);
        });
        test::evmChainScript()->selectedChains.clear();
        test::bitcoinDouble()->walletKeys = {};
    }

    std::shared_ptr<TestWallet> open(const QString& name, WalletType type,
                                     std::optional<HardwareWalletType> hardware = std::nullopt) {
        auto w = std::make_shared<TestWallet>(name, type, hardware);
        makeCurrent(w);
        return w;
    }
    void makeCurrent(std::shared_ptr<WalletBase> w) {
        reactive::runInAction([&] { appStore->wallet.set(std::move(w)); });
    }
    static void put(WalletBase& w, std::shared_ptr<TransactionInfo> t) {
        w.transactionHistory().addOne(std::move(t));
    }
    void settle() {
        clock.advance(300ms);
        QCoreApplication::processEvents();
    }
    static QStringList ids(const DashboardViewModel& vm) {
        QStringList out;
        for (const auto& item : vm.transactions.values())
            out << QStringLiteral("%1:%2")
                       .arg(item->transaction->id())
                       .arg(item->transaction->confirmations());
        return out;
    }
};

TEST_F(DashboardViewModelTest, EveryHistoryChangeReachesTheListThroughOneDelayedUpdate) {
    auto w = open(QStringLiteral("ltc"), WalletType::litecoin);
    put(*w, entry(QStringLiteral("a"), 1, 300));
    put(*w, entry(QStringLiteral("b"), 1, 200));
    put(*w, entry(QStringLiteral("c"), 1, 100));
    auto vm = model();
    EXPECT_EQ(ids(*vm), (QStringList{"a:1", "b:1", "c:1"}));

    // A burst within the delay: one update, and every change is in it.
    const int updates = vm->updateCount();
    for (int i = 0; i < 200; ++i) {
        put(*w, entry(QStringLiteral("n%1").arg(i), 0, 50));
        clock.advance(1ms);
    }
    settle();
    EXPECT_EQ(vm->updateCount(), updates + 1);
    EXPECT_EQ(vm->transactions.size(), 203u);

    // A middle entry gaining a confirmation, a reorg back to the mempool and a removal.
    put(*w, entry(QStringLiteral("b"), 2, 200));
    settle();
    EXPECT_EQ(ids(*vm).filter(QStringLiteral("b:")), QStringList{"b:2"});
    put(*w, entry(QStringLiteral("b"), 0, 200));
    settle();
    EXPECT_EQ(ids(*vm).filter(QStringLiteral("b:")), QStringList{"b:0"});
    EXPECT_TRUE(vm->transactions.values().back()->transaction->isPending());
    reactive::runInAction([&] { w->transactionHistory().transactions.remove(QStringLiteral("a")); });
    settle();
    EXPECT_TRUE(ids(*vm).filter(QStringLiteral("a:")).isEmpty());
    EXPECT_EQ(vm->transactions.size(), 202u);
}

// The home's three rows come from the history without the full list being made; the list made later,
// after history changes and a filter change, gives the same three rows.
TEST_F(DashboardViewModelTest, TheHomesRowsNeedNoFullListAndAgreeWithItAcrossChanges) {
    auto w = open(QStringLiteral("ltc"), WalletType::litecoin);
    for (int i = 0; i < 6; ++i)
        put(*w, entry(QStringLiteral("e%1").arg(i), 1, 1000 - i * 100,
                      i % 2 ? TransactionDirection::outgoing : TransactionDirection::incoming));
    // Two of one date: the one first in the history shows first.
    auto tieA = entry(QStringLiteral("tieA"), 1, 50);
    auto tieB = entry(QStringLiteral("tieB"), 1, 50);
    tieB->setDate(tieA->date());
    put(*w, tieA);
    put(*w, tieB);
    auto vm = model();
    const auto shortIds = [&] {
        QStringList out;
        for (const auto& item : vm->itemsShort.get())
            out << dynamic_cast<const TransactionListItem&>(*item).transaction->id();
        return out;
    };
    int shortRuns = 0;
    auto watch = reactive::autorun([&] {
        vm->itemsShort.get();
        ++shortRuns;
    });
    EXPECT_EQ(shortIds(), (QStringList{"tieA", "tieB", "e5"}));
    EXPECT_FALSE(vm->transactions.made());

    // A newer entry and a removal reach the rows through the delayed update, not before.
    put(*w, entry(QStringLiteral("new"), 0, 10));
    reactive::runInAction([&] { w->transactionHistory().transactions.remove(QStringLiteral("tieA")); });
    EXPECT_EQ(shortIds(), (QStringList{"tieA", "tieB", "e5"}));
    const int before = shortRuns;
    settle();
    EXPECT_GT(shortRuns, before);
    EXPECT_EQ(shortIds(), (QStringList{"new", "tieB", "e5"}));

    // Without outgoing rows, then back to a rebuild of the list that is not read.
    reactive::runInAction([&] { services.transactionFilterStore->displayOutgoing.set(false); });
    EXPECT_EQ(shortIds(), (QStringList{"new", "tieB", "e4"}));
    vm->reloadTransactions();
    EXPECT_FALSE(vm->transactions.made());
    EXPECT_EQ(shortIds(), (QStringList{"new", "tieB", "e4"}));
    reactive::runInAction([&] { services.transactionFilterStore->displayOutgoing.set(true); });
    EXPECT_EQ(shortIds(), (QStringList{"new", "tieB", "e5"}));

    // The full list, made now, holds every entry once and its newest three are the home's.
    EXPECT_EQ(vm->transactions.size(), 8u);
    EXPECT_TRUE(vm->transactions.made());
    EXPECT_EQ(shortIds(), (QStringList{"new", "tieB", "e5"}));
    put(*w, entry(QStringLiteral("newer"), 0, 5));
    settle();
    EXPECT_EQ(shortIds(), (QStringList{"newer", "new", "tieB"}));
    EXPECT_EQ(vm->transactions.size(), 9u);
}

// Homes made one after another over one history read its newest as the history is then: entries added,
// replaced with a new date and removed between them are found where they now belong, and every home's
// three rows are the full list's newest three.
TEST_F(DashboardViewModelTest, EachNewHomeShowsTheHistoryAsItIsNow) {
    auto w = open(QStringLiteral("ltc"), WalletType::litecoin);
    for (int i = 0; i < 40; ++i)
        put(*w, entry(QStringLiteral("e%1").arg(i), 1, 86400 * (i + 1)));
    const auto shownBy = [&](DashboardViewModel& vm) {
        QStringList out;
        for (const auto& item : vm.itemsShort.get())
            out << dynamic_cast<const TransactionListItem&>(*item).transaction->id();
        return out;
    };
    const auto newestOfList = [&](DashboardViewModel& vm) {
        QStringList out;
        for (const auto& item : vm.items.get())
            if (const auto* row = dynamic_cast<const TransactionListItem*>(item.get()); row && out.size() < 3)
                out << row->transaction->id();
        return out;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        QStringList shown;
    };
    const std::vector<Step> steps = {
        {"as loaded", [] {}, {"e0", "e1", "e2"}},
        {"an old entry dated anew",
         [&] { put(*w, entry(QStringLiteral("e30"), 2, 60)); },
         {"e30", "e0", "e1"}},
        {"a new entry", [&] { put(*w, entry(QStringLiteral("n"), 0, 30)); }, {"n", "e30", "e0"}},
        {"the newest removed",
         [&] {
             reactive::runInAction([&] { w->transactionHistory().transactions.remove(QStringLiteral("n")); });
         },
         {"e30", "e0", "e1"}},
        {"a recent entry moved back a year",
         [&] { put(*w, entry(QStringLiteral("e0"), 3, 86400 * 365)); },
         {"e30", "e1", "e2"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        auto home = model();
        EXPECT_EQ(shownBy(*home), step.shown);
        EXPECT_FALSE(home->transactions.made());
        auto list = model();
        EXPECT_EQ(newestOfList(*list), step.shown);
    }
}

// The home's rows go by instant, also where dates of far-apart zones put the newer one on an earlier day:
// a day behind the third row's by two is not yet old enough to pass over.
TEST_F(DashboardViewModelTest, TheHomesRowsGoByInstantAcrossZones) {
    auto w = open(QStringLiteral("ltc"), WalletType::litecoin);
    const QDate day = QDate::currentDate().addDays(-20);
    const QTimeZone east(14 * 3600);
    const QTimeZone west(-12 * 3600);
    for (int i = 0; i < 3; ++i) {
        auto t = entry(QStringLiteral("east%1").arg(i), 1);
        t->setDate(QDateTime(day, QTime(0, 10 + i), east));
        put(*w, t);
    }
    // 23:30 at UTC-12 on the day two before is 80 minutes after 00:10 at UTC+14.
    auto later = entry(QStringLiteral("west"), 1);
    later->setDate(QDateTime(day.addDays(-2), QTime(23, 30), west));
    put(*w, later);
    auto older = entry(QStringLiteral("old"), 1);
    older->setDate(QDateTime(day.addDays(-3), QTime(23, 59), west));
    put(*w, older);
    auto vm = model();
    QStringList shown;
    for (const auto& item : vm->itemsShort.get())
        shown << dynamic_cast<const TransactionListItem&>(*item).transaction->id();
    EXPECT_EQ(shown, (QStringList{"west", "east2", "east1"}));
    EXPECT_FALSE(vm->transactions.made());
}

TEST_F(DashboardViewModelTest, ASignalDuringAnUpdateRunsOneMore) {
    auto w = open(QStringLiteral("ltc"), WalletType::litecoin);
    auto vm = model();
    const int updates = vm->updateCount();
    [[maybe_unused]] auto first = vm->transactionDisposerCallback();
    put(*w, entry(QStringLiteral("late"), 1));
    [[maybe_unused]] auto second = vm->transactionDisposerCallback();
    clock.advance(0ms);
    EXPECT_EQ(vm->updateCount(), updates + 2);
    EXPECT_EQ(ids(*vm), QStringList{"late:1"});
}

// Random adds, confirmations, reorgs and removals, with a burst too long for the history to report
// change by change in the middle: after every update the list shows each entry of the current
// account once, in its current state, whichever way the update found the changes.
TEST_F(DashboardViewModelTest, UpdatesKeepTheListEqualToTheCurrentAccountsHistory) {
    struct Case {
        WalletType type;
        bool accounts;
    };
    for (const Case& c : {Case{WalletType::litecoin, false}, Case{WalletType::monero, false},
                          Case{WalletType::bitcoin, false}, Case{WalletType::bitcoin, true}}) {
        SCOPED_TRACE(testing::Message() << int(c.type) << (c.accounts ? " with accounts" : ""));
        auto w = open(QStringLiteral("w%1%2").arg(int(c.type)).arg(c.accounts), c.type);
        w->accounts = c.accounts;
        const bool monero = c.type == WalletType::monero;
        std::mt19937 random(11);
        std::vector<QString> present;
        int next = 0;
        const auto write = [&](const QString& id, int confirmations, int account) {
            auto t = entry(id, confirmations, 60 + next);
            if (monero)
                t->additionalInfo().insert(QStringLiteral("accountIndex"), account);
            put(*w, t);
        };
        const auto accountOf = [&](const QString& id) {
            const auto t = *w->transactionHistory().transactions.get(id);
            return t->additionalInfo().value(QStringLiteral("accountIndex")).toInt();
        };
        for (; next < 40; ++next) {
            present.push_back(QStringLiteral("t%1").arg(next));
            write(present.back(), 1, next % 3 == 0 ? 1 : 0);
        }
        auto vm = model();
        const auto expected = [&] {
            QStringList out;
            w->transactionHistory().transactions.forEach(
                [&](const QString&, const std::shared_ptr<TransactionInfo>& t) {
                    if (!monero || t->additionalInfo().value(QStringLiteral("accountIndex")).toInt() == 0)
                        out << QStringLiteral("%1:%2").arg(t->id()).arg(t->confirmations());
                });
            out.sort();
            return out;
        };
        for (int round = 0; round < 30; ++round) {
            if (round == 15) {
                // More changes than the history keeps a record of.
                const QString id = present.front();
                for (std::size_t i = 0; i <= TransactionHistoryBase::kChangesKept; ++i)
                    write(id, int(i % 7), accountOf(id));
            }
            const int steps = 1 + int(random() % 12);
            for (int step = 0; step < steps; ++step) {
                const int what = int(random() % 4);
                if (what == 0 || present.empty()) {
                    present.push_back(QStringLiteral("t%1").arg(next++));
                    write(present.back(), int(random() % 2), int(random() % 2));
                } else if (what == 3) {
                    const auto at = present.begin() + std::ptrdiff_t(random() % present.size());
                    reactive::runInAction([&] { w->transactionHistory().transactions.remove(*at); });
                    present.erase(at);
                } else {
                    const QString id = present[random() % present.size()];
                    const int confirmations =
                        (*w->transactionHistory().transactions.get(id))->confirmations();
                    // A reorg now and then sends it back to the mempool.
                    write(id, random() % 5 == 0 ? 0 : confirmations + 1, accountOf(id));
                }
            }
            settle();
            QStringList shown = ids(*vm);
            shown.sort();
            EXPECT_EQ(shown, expected()) << "round " << round;
        }
    }
}

TEST_F(DashboardViewModelTest, SelfTransfersAreReplacedByDirectionExceptOnZcash) {
    for (WalletType type : {WalletType::litecoin, WalletType::zcash}) {
        auto w = open(QStringLiteral("w%1").arg(int(type)), type);
        put(*w, entry(QStringLiteral("in"), 1, 100, TransactionDirection::incoming, QStringLiteral("h")));
        put(*w, entry(QStringLiteral("out"), 1, 100, TransactionDirection::outgoing, QStringLiteral("h")));
        auto vm = model();
        put(*w, entry(QStringLiteral("out"), 2, 100, TransactionDirection::outgoing, QStringLiteral("h")));
        settle();
        if (type == WalletType::zcash)
            EXPECT_EQ(ids(*vm), QStringList{"out:2"});
        else
            EXPECT_EQ(ids(*vm), (QStringList{"in:1", "out:2"}));
    }
}

TEST_F(DashboardViewModelTest, ReactionsRunOnlyForWhatTheyRead) {
    auto w = open(QStringLiteral("ltc"), WalletType::litecoin);
    put(*w, entry(QStringLiteral("a"), 1));
    auto vm = model();
    int statusRuns = 0, itemRuns = 0, priceRuns = 0;
    auto a = reactive::autorun([&] {
        vm->status.get();
        ++statusRuns;
    });
    auto b = reactive::autorun([&] {
        vm->items.get();
        ++itemRuns;
    });
    auto c = reactive::autorun([&] {
        vm->price.get();
        ++priceRuns;
    });
    reactive::runInAction([&] { w->syncStatus.set(std::make_shared<ConnectedSyncStatus>()); });
    EXPECT_EQ(statusRuns, 2);
    EXPECT_EQ(itemRuns, 1);
    EXPECT_EQ(priceRuns, 1);
}

class DatedItem : public ActionListItem {
public:
    DatedItem(QString key, QDateTime date) : ActionListItem(std::move(key)), m_date(std::move(date)) {}
    QDateTime date() const override { return m_date; }

private:
    QDateTime m_date;
};

TEST(FormattedItemsListTest, BucketsAtTheirExactLimits) {
    const QDateTime now(QDate(2026, 3, 20), QTime(15, 0));
    const QDateTime midnight(now.date(), QTime(0, 0));
    std::vector<ActionListItemPtr> list = {
        std::make_shared<DatedItem>("midnight", midnight),
        std::make_shared<DatedItem>("future", now.addSecs(3600)),
        std::make_shared<DatedItem>("week1", now.addSecs(-604801)),
        std::make_shared<DatedItem>("week0", now.addSecs(-604799)),
        std::make_shared<DatedItem>("month1", now.addSecs(-2592001)),
        std::make_shared<DatedItem>("march2025a", QDateTime(QDate(2025, 3, 10), QTime(9, 0))),
        std::make_shared<DatedItem>("march2025b", QDateTime(QDate(2025, 3, 2), QTime(9, 0))),
        std::make_shared<DatedItem>("march2024", QDateTime(QDate(2024, 3, 10), QTime(9, 0))),
    };
    QStringList keys;
    for (const auto& item : formattedItemsList(list, now))
        keys << item->key;
    EXPECT_EQ(keys, (QStringList{"today_section_item_key", "future", "last_7_days_section_item_key",
                                 "midnight", "week0", "last_30_days_section_item_key", "week1",
                                 "date_section_item_2026_2_key", "month1", "date_section_item_2025_3_key",
                                 "march2025a", "march2025b", "date_section_item_2024_3_key", "march2024"}));
    std::vector<ActionListItemPtr> empty;
    EXPECT_TRUE(formattedItemsList(empty, now).empty());
}

TEST_F(DashboardViewModelTest, APayjoinSessionStandsInForItsTransactionAndShortTakesThree) {
    auto w = open(QStringLiteral("btc"), WalletType::bitcoin);
    for (int i = 0; i < 4; ++i)
        put(*w, entry(QStringLiteral("t%1").arg(i), 1, 100 + i * 100000));
    PayjoinSession session;
    session.id = w->walletInfo()->id;
    session.status = QStringLiteral("success");
    session.inProgressSince = QDateTime::currentDateTime().addSecs(-50);
    session.txId = QStringLiteral("t0");
    payjoinBox->put(std::string("s1"), qvbox::Value::object(session));
    auto vm = model();
    // Every transaction switch off: the payjoin item still shows.
    QStringList keys;
    for (const auto& item : vm->items.get())
        keys << item->key;
    EXPECT_FALSE(keys.contains(TransactionListItem::keyFor(WalletType::bitcoin, QStringLiteral("t0"))));
    const auto payjoins = vm->payjoinTransactions.get();
    ASSERT_EQ(payjoins.size(), 1u);
    ASSERT_TRUE(payjoins.front()->transaction);
    EXPECT_EQ(payjoins.front()->transaction->id(), QStringLiteral("t0"));
    EXPECT_EQ(vm->itemsShort.get().size(), 3u);
    EXPECT_EQ(vm->itemsShort.get().front()->key, payjoins.front()->key);

    reactive::runInAction([&] {
        services.transactionFilterStore->displayIncoming.set(false);
        services.transactionFilterStore->displayOutgoing.set(false);
    });
    ASSERT_EQ(vm->items.get().size(), 2u); // a header and the session
    EXPECT_EQ(vm->items.get().back()->key, payjoins.front()->key);
}

TEST_F(DashboardViewModelTest, CapabilitiesPerWalletType) {
    struct Case {
        WalletType type;
        std::optional<HardwareWalletType> hardware;
        QString privateKey;
        bool evm, walletConnect, signMessages, silentPayments, syncHeavy, backgroundSync;
    };
    const std::vector<Case> cases = {
        {WalletType::monero, {}, {}, false, false, true, false, true, true},
        {WalletType::bitcoin, {}, QStringLiteral("ab"), false, false, true, true, true, false}, // while
                                                                                                // scanning
        {WalletType::bitcoin, {}, QString(), false, false, true, false, false, false}, // from an xpub
        {WalletType::bitcoin, HardwareWalletType::ledger, QStringLiteral("ab"), false, false, false, false,
         false, false},
        {WalletType::litecoin, {}, {}, false, false, true, false, false, false},
        {WalletType::ethereum, {}, {}, true, true, true, false, false, false},
        {WalletType::ethereum, HardwareWalletType::trezor, {}, true, false, false, false, false, false},
        {WalletType::solana, {}, {}, false, true, true, false, false, false},
        {WalletType::tron, {}, {}, false, false, true, false, false, false},
        {WalletType::zcash, {}, {}, false, false, false, false, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        test::bitcoinDouble()->walletKeys = {{QStringLiteral("privateKey"), c.privateKey}};
        test::bitcoinDouble()->lightning = true;
        test::bitcoinDouble()->observed->scanningSilentPayments.set(true);
        open(QStringLiteral("w%1").arg(n++), c.type, c.hardware);
        auto vm = model();
        const std::string label = enumName(c.type).toStdString() + " #" + std::to_string(n);
        EXPECT_EQ(vm->isEVMWallet.get(), c.evm) << label;
        EXPECT_EQ(vm->hasWalletConnect.get(), c.walletConnect) << label;
        EXPECT_EQ(vm->hasSignMessages.get(), c.signMessages) << label;
        EXPECT_EQ(vm->hasSilentPayments.get(), c.silentPayments) << label;
        EXPECT_EQ(vm->isSyncHeavy.get(), c.syncHeavy) << label;
        EXPECT_EQ(vm->hasBackgroundSync.get(), c.backgroundSync) << label;
        EXPECT_EQ(vm->hasLightning.get(), c.type == WalletType::bitcoin && !c.hardware) << label;
    }
    // A build without the payments SDK shows nothing of Lightning, even where the wallet would use it.
    test::bitcoinDouble()->lightningAvailable = false;
    open(QStringLiteral("w%1").arg(n++), WalletType::bitcoin);
    EXPECT_FALSE(model()->hasLightning.get());
    test::bitcoinDouble()->lightningAvailable = true;
    test::bitcoinDouble()->lightning = false;
    reactive::runInAction([] { test::bitcoinDouble()->observed->scanningSilentPayments.set(false); });
}

TEST_F(DashboardViewModelTest, SyncTextAndConfirmationProgress) {
    auto w = open(QStringLiteral("xmr"), WalletType::monero);
    auto vm = model();
    EXPECT_EQ(vm->confirmationProgress.get(), 1.0);
    const std::vector<std::pair<SyncStatusPtr, QString>> texts = {
        {std::make_shared<SyncingSyncStatus>(250, 0.5), QStringLiteral("250 Blocks Remaining")},
        {std::make_shared<LostConnectionSyncStatus>(),
         QStringLiteral("Please try to connect to another node")},
        {std::make_shared<ConnectedSyncStatus>(), QString()},
    };
    for (const auto& [status, text] : texts) {
        reactive::runInAction([&] { w->syncStatus.set(status); });
        EXPECT_EQ(vm->syncStatusText.get(), text);
    }
    for (const auto& [id, confirmations] : {std::pair{"p1", 3}, {"p2", 5}, {"done", 12}}) {
        auto t = entry(QString::fromLatin1(id), confirmations);
        t->additionalInfo().insert(QStringLiteral("accountIndex"), 0);
        put(*w, t);
    }
    settle();
    ASSERT_EQ(vm->transactions.size(), 3u);
    EXPECT_DOUBLE_EQ(vm->confirmationProgress.get(), 8.0 / 20.0);
}

TEST_F(DashboardViewModelTest, MoneroAccountsAndTheSwitchToBitcoin) {
    auto xmr = open(QStringLiteral("xmr"), WalletType::monero);
    for (int account : {0, 1}) {
        auto t = entry(QStringLiteral("x%1").arg(account), 12);
        t->additionalInfo().insert(QStringLiteral("accountIndex"), account);
        put(*xmr, t);
    }
    reactive::runInAction([] {
        test::moneroDouble()->accounts.set(
            {Account{0, QStringLiteral("Main"), {}}, Account{1, QStringLiteral("Side"), {}}});
    });
    auto vm = model();
    EXPECT_EQ(vm->subname.get(), QStringLiteral("Main"));
    EXPECT_EQ(ids(*vm), QStringList{"x0:12"});
    monero()->setCurrentAccount(*xmr, 1, QStringLiteral("Side"), QStringLiteral("0"));
    EXPECT_EQ(vm->subname.get(), QStringLiteral("Side"));
    EXPECT_EQ(ids(*vm), QStringList{"x1:12"});

    auto btc = std::make_shared<TestWallet>(QStringLiteral("btc"), WalletType::bitcoin);
    btc->accounts = true;
    put(*btc, entry(QStringLiteral("b"), 1));
    const int rebuilds = vm->rebuildCount();
    makeCurrent(btc);
    // Loaded once, by the account reaction's first run.
    EXPECT_EQ(vm->rebuildCount(), rebuilds + 1);
    EXPECT_EQ(vm->subname.get(), QString());
    EXPECT_EQ(ids(*vm), QStringList{"b:1"});
    EXPECT_EQ(vm->type.get(), WalletType::bitcoin);
}

TEST_F(DashboardViewModelTest, TheChainIsFollowedFromTheFirstWalletChangeOn) {
    auto first = open(QStringLiteral("eth"), WalletType::ethereum);
    auto vm = model();
    const int rebuilds = vm->rebuildCount();
    reactive::runInAction([] { test::evmChainScript()->selectedChainId.set(137); });
    EXPECT_EQ(vm->rebuildCount(), rebuilds);

    open(QStringLiteral("eth2"), WalletType::ethereum);
    const int afterSwitch = vm->rebuildCount();
    reactive::runInAction([] { test::evmChainScript()->selectedChainId.set(56); });
    EXPECT_EQ(vm->rebuildCount(), afterSwitch + 1);

    test::evmChainScript()->selections.clear();
    // Without a node for the chain the lookup's error reaches the caller.
    EXPECT_THROW(runTask(vm->selectChain()), NodeLookupException);
    Node::Params bscNode;
    bscNode.uri = QStringLiteral("127.0.0.1:8545");
    bscNode.type = WalletType::bsc;
    Node stored(std::move(bscNode));
    stored.save();
    reactive::runInAction([&] { settings->nodes.set(WalletType::bsc, stored); });
    harness.prefs->setInt(SettingsStore::nodeIdKeyForChainId(56), stored.id);
    runTask(vm->selectChain());
    ASSERT_EQ(test::evmChainScript()->selections.size(), 1);
    EXPECT_EQ(test::evmChainScript()->selections.front(), 56);
    open(QStringLiteral("sol"), WalletType::solana);
    runTask(vm->selectChain());
    EXPECT_EQ(test::evmChainScript()->selections.size(), 1);
}

TEST_F(DashboardViewModelTest, CardDesignsOrderHiddenCardsAndCarryOver) {
    auto w = open(QStringLiteral("xmr"), WalletType::monero);
    w->accounts = true;
    reactive::runInAction([] {
        test::moneroDouble()->accounts.set({Account{0, QStringLiteral("A"), {}},
                                            Account{1, QStringLiteral("B"), {}},
                                            Account{2, QStringLiteral("C"), {}}});
    });
    const qint64 id = w->walletInfo()->walletInfoId;
    // The single card's look, stored before the wallet had accounts.
    BalanceCardStyleSettings single;
    single.walletInfoId = id;
    single.accountIndex = -1;
    single.gradientIndex = 4;
    single.insert();
    for (const auto& [account, order] : {std::pair{1, -1}, {2, 0}}) {
        BalanceCardStyleSettings s;
        s.walletInfoId = id;
        s.accountIndex = account;
        s.cardOrder = order;
        s.insert();
    }
    auto vm = model();
    QCoreApplication::processEvents();
    // The copy of the single card takes account 0 with its order unset; stored orders 0 (account 2)
    // come first, then the unset ones by index.
    EXPECT_EQ(BalanceCardStyleSettings::get(id, 0)->gradientIndex, 4);
    EXPECT_EQ(vm->cardOrder.get(), (std::map<int, int>{{0, 2}, {1, 0}, {2, 1}}));
    EXPECT_EQ(vm->cardDesigns.size(), 3u);
    EXPECT_EQ(BalanceCardStyleSettings::get(id, 2)->cardOrder, 0);
    EXPECT_EQ(BalanceCardStyleSettings::get(id, 0)->cardOrder, 1);
    EXPECT_EQ(BalanceCardStyleSettings::get(id, 1)->cardOrder, 2);

    auto hidden = *BalanceCardStyleSettings::get(id, 1);
    hidden.hidden = true;
    hidden.insert();
    reactive::runInAction([&] { vm->isMultiAccountsEnabled.set(true); });
    runTask(vm->loadCardDesigns());
    EXPECT_EQ(vm->cardDesigns.size(), 3u);
    EXPECT_EQ(vm->cardOrder.get(), (std::map<int, int>{{0, 2}, {1, 0}}));
    QList<int> visible;
    for (const auto& a : vm->visibleAccounts.get())
        visible << a.id;
    EXPECT_EQ(visible, (QList<int>{0, 2}));
    EXPECT_EQ(BalanceCardStyleSettings::getAll(id).size(), 4); // the copy was made once
}

TEST_F(DashboardViewModelTest, CardsOfABitcoinWalletAndOfASingleCardWallet) {
    open(QStringLiteral("btc"), WalletType::bitcoin);
    auto vm = model();
    QCoreApplication::processEvents();
    EXPECT_EQ(vm->cardAccountIndices(), (QList<int>{0, -2}));
    ASSERT_EQ(vm->cardDesigns.size(), 2u);
    EXPECT_EQ(vm->cardDesigns.at(1),
              CardDesign::fromStyleSettings(nullptr, CryptoCurrency::deserialize(currency_raw::btcln)));
    vm->toggleLightningMode();
    EXPECT_EQ(vm->currentCardAccountIndex(), -2);

    open(QStringLiteral("eth"), WalletType::ethereum);
    EXPECT_FALSE(vm->lightningMode.get());
    EXPECT_EQ(vm->cardAccountIndices(), QList<int>{-1});
    EXPECT_EQ(vm->currentCardAccountIndex(), -1);
    EXPECT_EQ(vm->currentCardDesign(), vm->cardDesigns.at(0));
}

TEST_F(DashboardViewModelTest, RemovalPopupOnceAndTheSeedReminderNeedsFunds) {
    auto zano = std::make_shared<TestWallet>(QStringLiteral("z"), WalletType::zano);
    auto w = open(QStringLiteral("btc"), WalletType::bitcoin);
    w->walletInfo()->showSeedBackupReminder = true;
    auto vm = model();
    EXPECT_TRUE(runTask(vm->shouldShowRemovalPopup()));
    EXPECT_FALSE(runTask(vm->shouldShowRemovalPopup()));
    EXPECT_EQ(runTask(vm->walletsToBeRemoved()).size(), 1);

    EXPECT_TRUE(vm->showSeedBackupReminder.get());
    EXPECT_FALSE(vm->shouldShowSeedBackupReminder.get());
    w->setBalance(w->currency(), std::make_shared<Balance>(Money(0, w->currency()), Money(5, w->currency())));
    EXPECT_TRUE(vm->shouldShowSeedBackupReminder.get());
    runTask(vm->dismissSeedBackupReminder());
    EXPECT_FALSE(vm->shouldShowSeedBackupReminder.get());
    EXPECT_FALSE(WalletInfo::get(QStringLiteral("btc"), WalletType::bitcoin)->showSeedBackupReminder);
}

TEST_F(DashboardViewModelTest, WeakSeedsAreFoundPastAnUnreadableWallet) {
    // The first published BIP-39 phrase is on the list.
    const QString weak = QStringLiteral(
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
    const auto files = encryptionFileUtilsFor(false);
    struct Wallet {
        QString name, password, stored, mnemonic;
    };
    const std::vector<Wallet> wallets = {
        {QStringLiteral("broken"), QStringLiteral("right"), QStringLiteral("wrong"), weak},
        {QStringLiteral("weak"), QStringLiteral("pw"), QStringLiteral("pw"), weak},
        {QStringLiteral("strong"), QStringLiteral("pw2"), QStringLiteral("pw2"),
         QStringLiteral("zoo zoo zoo")},
    };
    for (const Wallet& wallet : wallets) {
        test::walletInfoFor(wallet.name, WalletType::bitcoin)->save();
        const QString path = pathForWallet(wallet.name, WalletType::bitcoin);
        QDir().mkpath(QFileInfo(path).absolutePath());
        runTask(files->write(path, wallet.password,
                             QStringLiteral("{\"mnemonic\":\"%1\"}").arg(wallet.mnemonic)));
        runTask(services.keyService->saveWalletPassword(wallet.stored, wallet.name));
    }
    open(QStringLiteral("eth"), WalletType::ethereum);
    auto vm = model();
    const QByteArray before = QFile(pathForWallet(QStringLiteral("broken"), WalletType::bitcoin)).exists()
                                  ? QByteArray("present")
                                  : QByteArray();
    EXPECT_EQ(runTask(vm->checkAffectedWallets()), QStringList{"weak"});
    EXPECT_EQ(before, QByteArray("present"));
}

// The wallet-file reader of the weak-seed check, counting its reads.
class CountingWalletFiles : public EncryptionFileUtils {
public:
    QCoro::Task<void> write(QString path, QString password, QString text) override {
        co_await m_files->write(std::move(path), std::move(password), std::move(text));
    }
    QCoro::Task<QString> read(QString path, QString password) override {
        ++reads;
        co_return co_await m_files->read(std::move(path), std::move(password));
    }
    int reads = 0;

private:
    std::shared_ptr<EncryptionFileUtils> m_files = encryptionFileUtilsFor(false);
};

TEST_F(DashboardViewModelTest, TheWeakSeedOutcomeOfAPhraseIsKeptForItsList) {
    const QString weak = QStringLiteral(
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
    const auto files = std::make_shared<CountingWalletFiles>();
    services.walletFiles = files;
    struct Wallet {
        QString name, stored, mnemonic;
    };
    // "broken" cannot be read with its stored password; "old" has no identifier, as records of older
    // versions may lack one.
    const std::vector<Wallet> wallets = {
        {QStringLiteral("broken"), QStringLiteral("wrong"), weak},
        {QStringLiteral("weak"), QStringLiteral("pw"), weak},
        {QStringLiteral("strong"), QStringLiteral("pw"), QStringLiteral("zoo zoo zoo")},
        {QStringLiteral("old"), QStringLiteral("pw"), weak},
    };
    for (const Wallet& wallet : wallets) {
        const auto record = test::walletInfoFor(wallet.name, WalletType::bitcoin);
        if (wallet.name != QStringLiteral("old"))
            record->hashedWalletIdentifier = QStringLiteral("id-") + wallet.name;
        record->save();
        const QString path = pathForWallet(wallet.name, WalletType::bitcoin);
        QDir().mkpath(QFileInfo(path).absolutePath());
        runTask(files->write(path, QStringLiteral("pw"),
                             QStringLiteral("{\"mnemonic\":\"%1\"}").arg(wallet.mnemonic)));
        runTask(services.keyService->saveWalletPassword(wallet.stored, wallet.name));
    }
    open(QStringLiteral("eth"), WalletType::ethereum);
    const QStringList found{QStringLiteral("weak"), QStringLiteral("old")};
    EXPECT_EQ(runTask(model()->checkAffectedWallets()), found);
    EXPECT_EQ(files->reads, 4); // "broken" is read and fails at its password
    // The next start reads only what has no outcome: the unreadable wallet and the one without an
    // identifier.
    files->reads = 0;
    EXPECT_EQ(runTask(model()->checkAffectedWallets()), found);
    EXPECT_EQ(files->reads, 2);
    // Another list checks every wallet again.
    files->reads = 0;
    services.weakSeedList = [] {
        QFile file(QStringLiteral(":/assets/text/qovawallet_weak_bitcoin_seeds_hashed_sorted_version1.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) + QStringLiteral("\n00")
                                              : QString();
    };
    EXPECT_EQ(runTask(model()->checkAffectedWallets()), found);
    EXPECT_EQ(files->reads, 4);
}

TEST_F(DashboardViewModelTest, BackgroundSyncAndNotifications) {
    channels::LocalMessenger messenger;
    channels::MethodChannel daemonSide(QString::fromLatin1(SyncDaemon::channelName), &messenger);
    QVariant answer;
    daemonSide.setMethodCallHandler(
        [&](const channels::MethodCall&, channels::MethodResult result) { result.success(answer); });
    services.syncDaemon = std::make_shared<SyncDaemon>(&messenger);
    struct Denied : NotificationPermission {
        bool isGranted() const override { return false; }
        QCoro::Task<bool> request() override { co_return false; }
    };
    services.notificationPermission = std::make_shared<Denied>();
    open(QStringLiteral("xmr"), WalletType::monero);
    auto vm = model();

    answer = QVariant(); // no answer: the daemon's failure text
    runTask(vm->enableBackgroundSync());
    EXPECT_FALSE(vm->backgroundSyncEnabled.get());
    answer = QStringLiteral("started");
    runTask(vm->enableBackgroundSync());
    EXPECT_TRUE(vm->backgroundSyncEnabled.get());
    answer = QVariant();
    runTask(vm->disableBackgroundSync());
    EXPECT_TRUE(vm->backgroundSyncEnabled.get());

    EXPECT_THROW(runTask(vm->setBackgroundSyncNotificationsEnabled(true)), SystemPermissionException);
    EXPECT_FALSE(vm->backgroundSyncNotificationsEnabled.get());
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("background_sync_notifications_enabled")));
}

// Choosing a mode stores it and asks the daemon again for runs at its interval ("Daily": 18 hours).
TEST_F(DashboardViewModelTest, ChoosingASyncModeRestartsTheRunsAtItsInterval) {
    channels::LocalMessenger messenger;
    channels::MethodChannel daemonSide(QString::fromLatin1(SyncDaemon::channelName), &messenger);
    QList<channels::MethodCall> calls;
    daemonSide.setMethodCallHandler([&](const channels::MethodCall& call, channels::MethodResult result) {
        calls.append(call);
        result.success(QStringLiteral("started"));
    });
    services.syncDaemon = std::make_shared<SyncDaemon>(&messenger);
    open(QStringLiteral("xmr"), WalletType::monero);
    auto vm = model();

    const SyncMode* daily = SyncMode::all().at(2);
    ASSERT_EQ(daily->name(), QStringLiteral("Daily"));
    runTask(vm->setSyncMode(*daily));
    EXPECT_EQ(services.settingsStore->currentSyncMode.get(), daily);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].method, QStringLiteral("startBackgroundSync"));
    EXPECT_EQ(calls[0].arguments.toMap().value(QStringLiteral("intervalMinutes")).toInt(), 1080);
    EXPECT_TRUE(vm->backgroundSyncEnabled.get());
}

} // namespace
} // namespace qv
