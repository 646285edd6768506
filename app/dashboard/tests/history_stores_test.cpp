#include "dashboard/history_stores.h"

#include "app_core/exception_handler.h"
#include "core/app_database.h"
#include "core/payjoin_session.h"
#include "settings_test_support.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <thread>

namespace qv {
namespace {

class HistoryStoresTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(boxDir.isValid());
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        store = makeStore();
    }
    std::unique_ptr<qvbox::BoxStore> makeStore() {
        auto s = std::make_unique<qvbox::BoxStore>(boxDir.path().toStdString());
        s->registerAdapter(std::make_shared<const OrderAdapter>());
        s->registerAdapter(std::make_shared<const PayjoinSessionAdapter>());
        s->registerAdapter(std::make_shared<const AnonpayInvoiceInfoAdapter>());
        return s;
    }

    static Order order(const char* id) {
        Order o;
        o.id = QString::fromLatin1(id);
        o.createdAt = QDateTime::fromMSecsSinceEpoch(1000);
        o.sourceRaw = 1;
        return o;
    }
    static PayjoinSession session(const char* status, bool started) {
        PayjoinSession s;
        s.id = QStringLiteral("bitcoin_w");
        s.status = QString::fromLatin1(status);
        if (started)
            s.inProgressSince = QDateTime::fromMSecsSinceEpoch(2000);
        return s;
    }
    template <class List> static QStringList keysOf(const List& list) {
        QStringList keys;
        for (const auto& item : list.values())
            keys.append(item->key);
        return keys;
    }

    QTemporaryDir boxDir;
    test::SettingsHarness harness; // also the application database
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::unique_ptr<qvbox::BoxStore> store;
};

TEST_F(HistoryStoresTest, ASaveAnywhereReloadsTheTradesNewestFirst) {
    Trade early;
    early.id = QStringLiteral("early");
    early.createdAt = QDateTime::fromMSecsSinceEpoch(1000);
    early.save();
    TradesStore trades(appStore);
    EXPECT_EQ(keysOf(trades.trades), (QStringList{"trade_list_item_early_key"}));

    Trade late;
    late.id = QStringLiteral("late");
    late.createdAt = QDateTime::fromMSecsSinceEpoch(9000);
    late.save();
    EXPECT_EQ(keysOf(trades.trades), (QStringList{"trade_list_item_late_key", "trade_list_item_early_key"}));

    EXPECT_EQ(trades.setTrade(late).id, QStringLiteral("late"));
    EXPECT_EQ(trades.trade.get()->id, QStringLiteral("late"));

    // A failed read keeps what is shown.
    appDatabase().execute(QStringLiteral("ALTER TABLE Trade RENAME TO TradeAway"));
    trades.updateTradeList();
    EXPECT_EQ(trades.trades.size(), 2u);
    appDatabase().execute(QStringLiteral("ALTER TABLE TradeAway RENAME TO Trade"));
}

TEST_F(HistoryStoresTest, OrdersFollowTheirBoxInKeyOrderAndAcrossARestore) {
    auto box = store->openBox("Orders", qvcommon::SecureBytes(32, 7));
    box->put(std::string("b"), qvbox::Value::object(order("B")));
    OrdersStore orders(box, settings);
    EXPECT_EQ(keysOf(orders.orders), (QStringList{"order_list_item_B_key"}));

    box->put(std::string("a"), qvbox::Value::object(order("A")));
    EXPECT_EQ(keysOf(orders.orders), (QStringList{"order_list_item_A_key", "order_list_item_B_key"}));
    box->remove(std::string("b"));
    EXPECT_EQ(keysOf(orders.orders), (QStringList{"order_list_item_A_key"}));
    EXPECT_EQ(orders.orders.at(0)->settingsStore, settings);

    // A write from another thread (an engine's worker) arrives on this one.
    std::thread writer([box] { box->put(std::string("c"), qvbox::Value::object(order("C"))); });
    writer.join();
    EXPECT_TRUE(test::waitUntil([&] { return orders.orders.size() == 2; }));

    // A restore closes the boxes and opens them again: the store reads the new one and hears it.
    store->closeAll();
    store = makeStore();
    auto reopened = store->openBox("Orders", qvcommon::SecureBytes(32, 7));
    reopened->put(std::string("d"), qvbox::Value::object(order("D")));
    orders.rebind(reopened);
    EXPECT_EQ(orders.orders.size(), 3u);
    reopened->remove(std::string("a"));
    EXPECT_EQ(keysOf(orders.orders), (QStringList{"order_list_item_C_key", "order_list_item_D_key"}));

    // A record of another kind is left out.
    reopened->put(std::string("e"), qvbox::Value("not an order"));
    EXPECT_EQ(orders.orders.size(), 2u);
}

// A box that cannot be read (closed behind the store, as a restore does before the rebinding) is an
// error for the error log, not an exception out of the store's construction or the box's writer.
TEST_F(HistoryStoresTest, AnUnreadableBoxGoesToTheErrorLogAndTheStoreKeepsWorking) {
    QTemporaryDir errors;
    ASSERT_TRUE(errors.isValid());
    const QString errorFile = errors.filePath(QStringLiteral("error.txt"));
    ExceptionHandlerEnvironment handler;
    handler.preferences = harness.prefs.get();
    handler.errorFilePath = errorFile;
    ExceptionHandler::install(std::move(handler));
    const auto logged = [&] {
        QFile f(errorFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };

    auto box = store->openBox("Orders");
    box->put(std::string("a"), qvbox::Value::object(order("A")));
    store->closeBox("Orders");
    std::optional<OrdersStore> orders;
    EXPECT_NO_THROW(orders.emplace(box, settings));
    EXPECT_TRUE(orders->orders.empty());
    EXPECT_TRUE(logged().contains(QStringLiteral("box 'orders' is closed"))) << logged().toStdString();

    auto reopened = store->openBox("Orders");
    orders->rebind(reopened);
    EXPECT_EQ(keysOf(orders->orders), (QStringList{"order_list_item_A_key"}));
    reopened->put(std::string("b"), qvbox::Value::object(order("B")));
    EXPECT_EQ(orders->orders.size(), 2u);
    // The report's pop-up step waits one pass of the event loop: let it end with the test.
    EXPECT_TRUE(test::passTimersOf(0));
}

TEST_F(HistoryStoresTest, OnlyStartedPayjoinSessionsAreListedAndEveryStoreHearsTheBox) {
    auto box = store->openBox(PayjoinSession::boxName);
    box->put(std::string("pj_recv_1"), qvbox::Value::object(session("created", false)));
    box->put(std::string("pj_recv_2"), qvbox::Value::object(session("inProgress", false)));
    box->put(std::string("pj_send_3"), qvbox::Value::object(session("success", true)));
    PayjoinTransactionsStore first(box);
    PayjoinTransactionsStore second(box);
    EXPECT_EQ(keysOf(first.transactions), (QStringList{"payjoin_transaction_list_item_pj_send_3_key"}));
    EXPECT_EQ(first.transactions.at(0)->sessionId, QStringLiteral("pj_send_3"));

    // Once its time is set and saved, the next change lists it, in both stores.
    box->put(std::string("pj_recv_2"), qvbox::Value::object(session("inProgress", true)));
    box->put(std::string("pj_recv_4"), qvbox::Value::object(session("unrecoverable", true)));
    const QStringList expected{"payjoin_transaction_list_item_pj_recv_2_key",
                               "payjoin_transaction_list_item_pj_recv_4_key",
                               "payjoin_transaction_list_item_pj_send_3_key"};
    EXPECT_EQ(keysOf(first.transactions), expected);
    EXPECT_EQ(keysOf(second.transactions), expected);
}

TEST_F(HistoryStoresTest, InvoicesAppearAsTheyAreAdded) {
    auto box = store->openBox(AnonpayInvoiceInfo::boxName);
    AnonpayTransactionsStore invoices(box);
    EXPECT_TRUE(invoices.transactions.empty());
    AnonpayInvoiceInfo invoice;
    invoice.invoiceId = QStringLiteral("i1");
    invoice.createdAt = QDateTime::fromMSecsSinceEpoch(5);
    box->add(qvbox::Value::object(invoice));
    EXPECT_EQ(keysOf(invoices.transactions), (QStringList{"anonpay_invoice_transaction_list_item_i1_key"}));
    EXPECT_EQ(invoices.toString(),
              QStringLiteral("transactions: [anonpay_invoice_transaction_list_item_i1_key]\n    "));
}

} // namespace
} // namespace qv
