#include "dashboard/filter_items.h"
#include "dashboard/filter_stores.h"
#include "dashboard/sync_status_title.h"

#include "core/wallet_info.h"
#include "dashboard_test_proxies.h"
#include "proxies/proxy_globals.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include <gtest/gtest.h>

#include <QSet>

namespace qv {
namespace {

// --------------------------------------------------------------------------------------------------
// The sync bar's title.

TEST(SyncStatusTitleTest, EveryKindHasItsTitleSubclassesFirst) {
    using M = SyncStatusDisplayMode;
    struct Case {
        SyncStatusPtr status;
        const char* title;
    };
    const std::vector<Case> cases = {
        {std::make_shared<SyncedTipSyncStatus>(840000), "Scanned to chain tip! (840000)"},
        {std::make_shared<SyncedSyncStatus>(), "Synced"},
        {std::make_shared<FailedSyncStatus>(QStringLiteral("Bad node")), "Bad node"},
        {std::make_shared<FailedSyncStatus>(QString()), ""},
        {std::make_shared<FailedSyncStatus>(), "Offline"},
        {std::make_shared<LostConnectionSyncStatus>(), "Offline"},
        {std::make_shared<NotConnectedSyncStatus>(), "Not Connected"},
        {std::make_shared<TimedOutSyncStatus>(), "Not Connected"},
        {std::make_shared<UnsupportedSyncStatus>(), "Not Connected"},
        {std::make_shared<AttemptingSyncStatus>(), "Attempting sync"},
        {std::make_shared<ConnectingSyncStatus>(), "Connecting"},
        {std::make_shared<ConnectedSyncStatus>(), "Connected"},
        {std::make_shared<SyncronizingSyncStatus>(), "Syncing"},
        {std::make_shared<StartingScanSyncStatus>(1234567), "Starting scan (1234567)"},
        {std::make_shared<AttemptingScanSyncStatus>(), "Attempting scan"},
        {std::make_shared<ProcessingSyncStatus>(), ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        for (M mode : {M::eta, M::blocksRemaining})
            EXPECT_EQ(syncStatusTitle(c.status, mode), QString::fromUtf8(c.title))
                << (c.status ? c.status->toString().toStdString() : "null");
    }
}

TEST(SyncStatusTitleTest, BlocksRemainingAgainstTheEstimate) {
    // A fixed clock, and a sync that started long ago so the count is no longer forced.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    QDateTime clock = now;
    const auto previous = SyncingSyncStatus::setClock([&clock] { return clock; });
    SyncingSyncStatus::blockHistory().clear();
    SyncingSyncStatus::lastEta().reset();
    SyncingSyncStatus::syncStartTime() = now.addSecs(-600);
    using M = SyncStatusDisplayMode;
    struct Case {
        int blocks;
        M mode;
        const char* title;
    };
    // Fewer than three samples: the estimate is the placeholder text.
    for (const Case& c : std::initializer_list<Case>{{1, M::eta, "1 Block Remaining"},
                                                     {2, M::blocksRemaining, "2 Blocks Remaining"},
                                                     {99, M::eta, "99 Blocks Remaining"},
                                                     {100, M::blocksRemaining, "100 Blocks Remaining"},
                                                     {5000, M::blocksRemaining, "5000 Blocks Remaining"},
                                                     {5000, M::eta, "Syncing..."}}) {
        SyncingSyncStatus::blockHistory().clear();
        const auto status = std::make_shared<SyncingSyncStatus>(c.blocks, 0.5);
        EXPECT_EQ(syncStatusTitle(status, c.mode), QLatin1String(c.title)) << c.blocks;
    }
    // In the first 15 seconds of a sync the count is shown even in the estimate mode.
    SyncingSyncStatus::syncStartTime() = now.addSecs(-5);
    EXPECT_EQ(syncStatusTitle(std::make_shared<SyncingSyncStatus>(5000, 0.5), M::eta),
              QStringLiteral("5000 Blocks Remaining"));
    EXPECT_EQ(syncStatusTitle(std::make_shared<SyncingSyncStatus>(1, 0.5), M::eta),
              QStringLiteral("1 Block Remaining"));
    SyncingSyncStatus::syncStartTime().reset();
    SyncingSyncStatus::blockHistory().clear();
    SyncingSyncStatus::setClock(previous);
}

// --------------------------------------------------------------------------------------------------
// The filter stores.

std::shared_ptr<TransactionInfo> tx(const QString& id, TransactionDirection direction) {
    auto t = std::make_shared<TransactionInfo>();
    t->setId(id);
    t->setDirection(direction);
    t->setIsPending(false);
    t->setDate(QDateTime::fromMSecsSinceEpoch(0));
    t->setAmount(Money::zero(CryptoCurrency::deserialize(currency_raw::btc)));
    return t;
}

// A transaction row as the filters see one.
class TxItem : public ActionListItem {
public:
    explicit TxItem(std::shared_ptr<TransactionInfo> t) : ActionListItem(t->id()), m_tx(std::move(t)) {}
    QDateTime date() const override { return m_tx->date(); }
    const TransactionInfo* walletTransaction() const override { return m_tx.get(); }

private:
    std::shared_ptr<TransactionInfo> m_tx;
};

class FiltersTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::registerDashboardProxies();
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        transactions = std::make_shared<TransactionFilterStore>(appStore);
        trades = std::make_shared<TradeFilterStore>();
        orders = std::make_shared<OrderFilterStore>();
        setWallet(WalletType::bitcoin);
        for (const char* id : {"out", "in", "sp1"}) {
            const QString text = QString::fromLatin1(id);
            items.push_back(std::make_shared<TxItem>(
                tx(text, text == "out" ? TransactionDirection::outgoing : TransactionDirection::incoming)));
        }
        AnonpayInvoiceInfo invoice;
        invoice.invoiceId = QStringLiteral("inv");
        items.push_back(std::make_shared<AnonpayTransactionListItem>(invoice));
        Trade trade;
        trade.id = QStringLiteral("t");
        items.push_back(std::make_shared<TradeListItem>(trade));
    }

    void setWallet(WalletType type) {
        wallet = std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("w"), type), nullptr,
                                                    type, std::nullopt);
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
    }
    QStringList keysOf(const std::vector<ActionListItemPtr>& list) const {
        QStringList keys;
        for (const auto& item : list)
            keys.append(item->key);
        return keys;
    }

    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<test::StubWallet> wallet;
    std::shared_ptr<TransactionFilterStore> transactions;
    std::shared_ptr<TradeFilterStore> trades;
    std::shared_ptr<OrderFilterStore> orders;
    std::vector<ActionListItemPtr> items;
};

TEST_F(FiltersTest, TransactionSwitchesByDirectionAndSilentPayment) {
    const QString invoice = QStringLiteral("anonpay_invoice_transaction_list_item_inv_key");
    const QString trade = QStringLiteral("trade_list_item_t_key");
    EXPECT_EQ(keysOf(transactions->filtered(items)), keysOf(items)); // all on: unchanged

    transactions->toggleIncoming();
    EXPECT_EQ(keysOf(transactions->filtered(items)), (QStringList{"out", "sp1", trade}));
    transactions->toggleOutgoing();
    EXPECT_EQ(keysOf(transactions->filtered(items)), (QStringList{"sp1", trade}));
    transactions->toggleSilentPayments();
    EXPECT_EQ(keysOf(transactions->filtered(items)), (QStringList{trade}));

    // On another wallet nothing is a silent payment: the switch left off changes nothing there.
    transactions->toggleIncoming();
    transactions->toggleOutgoing();
    EXPECT_FALSE(transactions->displayAll.get());
    setWallet(WalletType::litecoin);
    EXPECT_EQ(keysOf(transactions->filtered(items)), keysOf(items));
    EXPECT_EQ(transactions->toString(),
              QStringLiteral("displayIncoming: true\ndisplayOutgoing: true\ndisplaySilentPayments: false\n"
                             "displayAll: false\n"));
}

TEST_F(FiltersTest, AllTradesAndTheProviderCount) {
    using P = ExchangeProviderDescription;
    EXPECT_TRUE(trades->displayAllTrades.get());
    EXPECT_EQ(trades->enabledProvidersCount.get(), 14);
    trades->toggleDisplayExchange(P::all()); // all current on: everything off
    EXPECT_EQ(trades->enabledProvidersCount.get(), 0);
    EXPECT_FALSE(trades->displayXMRTO.get());
    EXPECT_FALSE(trades->displayJupiter.get());
    trades->toggleDisplayExchange(P::xmrto());
    trades->toggleDisplayExchange(P::morphToken());
    EXPECT_EQ(trades->enabledProvidersCount.get(), 0); // the two old ones are not counted
    trades->toggleDisplayExchange(P::exolix());
    trades->toggleDisplayExchange(P::all()); // not all on: everything on
    EXPECT_TRUE(trades->displayAllTrades.get());
    EXPECT_TRUE(trades->displayMorphToken.get());
    trades->toggleDisplayExchange(P::jupiter());
    EXPECT_FALSE(trades->displayAllTrades.get());
    EXPECT_EQ(trades->enabledProvidersCount.get(), 13);
}

TEST_F(FiltersTest, TradesOfThisWalletAccountChainAndProvider) {
    using P = ExchangeProviderDescription;
    const auto make = [&](const char* id, const P& provider, std::optional<QString> walletId,
                          std::optional<QString> from = std::nullopt,
                          std::optional<int> chain = std::nullopt) {
        Trade t;
        t.id = QString::fromLatin1(id);
        t.setProvider(provider);
        t.walletId = std::move(walletId);
        t.fromWalletAddress = std::move(from);
        t.chainId = chain;
        return std::make_shared<TradeListItem>(t);
    };
    const QString own = wallet->walletInfo()->id;
    test::StubWallet& w = *wallet;
    reactive::runInAction(
        [&] { w.walletAddresses().allAddressesMap.set(QStringLiteral("bc1qmine"), QString()); });
    Trade outside;
    outside.id = QStringLiteral("stray");
    outside.providerRaw = 42;
    outside.walletId = own;
    std::vector<std::shared_ptr<TradeListItem>> list = {
        make("mine", P::changeNow(), own),
        make("account", P::changeNow(), own, QStringLiteral("bc1qmine")),
        make("otherAccount", P::changeNow(), own, QStringLiteral("bc1qelse")),
        make("otherWallet", P::changeNow(), QStringLiteral("bitcoin_other")),
        make("otherChain", P::changeNow(), own, std::nullopt, 56),
        make("old", P::xmrto(), own),
        make("jup", P::jupiter(), own),
        std::make_shared<TradeListItem>(outside)};
    const auto ids = [&] {
        QStringList out;
        for (const auto& item : trades->filtered(list, w))
            out.append(item->trade.id);
        return out;
    };
    EXPECT_EQ(ids(), (QStringList{"mine", "account", "old", "jup", "stray"}));
    trades->toggleDisplayExchange(P::exolix());
    EXPECT_EQ(ids(), (QStringList{"mine", "account", "old", "jup"})); // unknown providers hide
    trades->toggleDisplayExchange(P::xmrto());
    EXPECT_EQ(ids(), (QStringList{"mine", "account", "jup"}));
    trades->toggleDisplayExchange(P::jupiter());
    EXPECT_EQ(ids(), (QStringList{"mine", "account"}));
}

TEST_F(FiltersTest, OnlyGiftCardOrdersOfThisWallet) {
    const QString own = wallet->walletInfo()->id;
    const auto make = [&](const char* id, int source, QString walletId) {
        Order o;
        o.id = QString::fromLatin1(id);
        o.sourceRaw = source;
        o.walletId = std::move(walletId);
        return std::make_shared<OrderListItem>(o, settings);
    };
    const std::vector<std::shared_ptr<OrderListItem>> list = {make("gift", 1, own), make("buy", 0, own),
                                                              make("elsewhere", 1, QStringLiteral("x"))};
    ASSERT_EQ(orders->filtered(list, *wallet).size(), 1u);
    EXPECT_EQ(orders->filtered(list, *wallet)[0]->order.id, QStringLiteral("gift"));
    orders->toggleDisplayOrder();
    EXPECT_TRUE(orders->filtered(list, *wallet).empty());
    EXPECT_FALSE(orders->displayAllOrders.get());
}

TEST_F(FiltersTest, FilterItemsListAndChangeAllInOrder) {
    HistoryFilterItems filters(appStore, transactions, trades, orders);
    EXPECT_TRUE(filters.filterItems.isEmpty());
    filters.loadFilterItems();
    QStringList captions;
    for (const FilterItem& item : filters.filterItems)
        captions.append(item.label());
    EXPECT_EQ(captions, (QStringList{"Send", "Receive", "Silent Payments", "Swap", "Qova Pay"}));
    ASSERT_EQ(filters.swapProviderFilterItems.size(), 14);
    EXPECT_EQ(filters.swapProviderFilterItems.at(12).label(), QStringLiteral("Near Intents"));
    EXPECT_EQ(filters.swapProviderFilterItems.at(13).provider, &ExchangeProviderDescription::jupiter());
    EXPECT_EQ(filters.filterItems.at(3).providersCount(), 14);

    // Some providers on: "Swap" turns all sixteen on, then every provider item turns its own off; the
    // two old providers stay on.
    trades->toggleDisplayExchange(ExchangeProviderDescription::all());
    trades->toggleDisplayExchange(ExchangeProviderDescription::exolix());
    filters.changeAllFilterItems(false);
    EXPECT_EQ(trades->enabledProvidersCount.get(), 0);
    EXPECT_TRUE(trades->displayXMRTO.get());
    EXPECT_TRUE(trades->displayMorphToken.get());
    EXPECT_FALSE(transactions->displayOutgoing.get());
    EXPECT_FALSE(orders->displayQovaPay.get());
    EXPECT_FALSE(filters.filterItems.at(3).value());

    // None on: "Swap" turns them all on, the provider items change nothing.
    filters.changeAllFilterItems(true);
    EXPECT_TRUE(trades->displayAllTrades.get());
    EXPECT_TRUE(transactions->displayAll.get());
    EXPECT_TRUE(orders->displayQovaPay.get());

    // All on: "Swap" turns all sixteen off and the provider items leave them so.
    filters.changeAllFilterItems(false);
    EXPECT_EQ(trades->enabledProvidersCount.get(), 0);
    EXPECT_FALSE(trades->displayXMRTO.get());

    setWallet(WalletType::litecoin);
    filters.loadFilterItems();
    EXPECT_EQ(filters.filterItems.size(), 4); // no silent payments outside Bitcoin
}

TEST(HistoryItemsTest, KeysDatesAndTexts) {
    test::SettingsHarness harness;
    const std::shared_ptr<SettingsStore> settings(harness.load());
    Trade trade;
    trade.id = QStringLiteral("T1");
    const TradeListItem tradeItem(trade);
    EXPECT_EQ(tradeItem.key, QStringLiteral("trade_list_item_T1_key"));
    EXPECT_EQ(tradeItem.date().toMSecsSinceEpoch(), 0); // no creation time: the epoch, last

    Order order;
    order.id = QStringLiteral("O1");
    order.amount = QStringLiteral("12");
    order.sourceCurrency = QStringLiteral("XMR");
    const OrderListItem orderItem(order, settings);
    EXPECT_EQ(orderItem.key, QStringLiteral("order_list_item_O1_key"));
    EXPECT_EQ(orderItem.orderFormattedAmount(), QStringLiteral("12.00 XMR"));
    reactive::runInAction([&] { settings->balanceDisplayMode.set(&BalanceDisplayMode::hiddenBalance()); });
    EXPECT_EQ(orderItem.orderFormattedAmount(), QStringLiteral("---"));

    PayjoinSession session;
    const auto status = [&](const char* text, std::shared_ptr<TransactionInfo> t = nullptr) {
        session.status = QString::fromLatin1(text);
        PayjoinTransactionListItem item(QStringLiteral("pj_recv_1"), session);
        item.transaction = std::move(t);
        return item.status();
    };
    auto pending = tx(QStringLiteral("p"), TransactionDirection::incoming);
    pending->setIsPending(true);
    EXPECT_EQ(status("success", pending), QStringLiteral("Awaiting Transaction"));
    EXPECT_EQ(status("success"), QStringLiteral("Awaiting Transaction"));
    EXPECT_EQ(status("success", tx(QStringLiteral("c"), TransactionDirection::incoming)),
              QStringLiteral("Successful"));
    EXPECT_EQ(status("inProgress"), QStringLiteral("In Progress"));
    EXPECT_EQ(status("unrecoverable"), QStringLiteral("Error"));
    EXPECT_EQ(status("created"), QStringLiteral("created"));
    EXPECT_EQ(PayjoinTransactionListItem(QStringLiteral("pj_send_x"), session).key,
              QStringLiteral("payjoin_transaction_list_item_pj_send_x_key"));
}

} // namespace
} // namespace qv
