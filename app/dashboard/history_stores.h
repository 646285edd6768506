#pragma once
// What the history shows beside the wallet's own transactions, each kept in one observable list that
// refills itself: the stored trades after every save of a trade, and the orders, payjoin sessions and
// anonymous-payment invoices after every change of their box. None of them writes records.

#include "app_core/app_store.h"
#include "core_services/store_box.h"
#include "dashboard/history_items.h"

#include <qvreactive/reactive.h>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

class TradesStore {
public:
    // Loads the trades at once.
    explicit TradesStore(std::shared_ptr<AppStore> appStore);

    reactive::ObservableList<std::shared_ptr<TradeListItem>> trades;
    reactive::Observable<std::shared_ptr<const Trade>> trade;

    // Newest first. A failed read keeps the list as it was and is logged.
    void updateTradeList();
    const Trade& setTrade(Trade trade);

private:
    std::shared_ptr<AppStore> m_appStore; // kept, not read
    reactive::Disposer m_onChanged;
};

// The base of the stores that follow one box: they read it whole after each of its changes, so the
// list keeps the box's key order. A read that fails on its own (at creation, after a rebind or a
// change) is reported to the global error sink and keeps the list as it was: a damaged record must
// neither stop the start nor fail the writer of the box.
class BoxFollowingStore {
public:
    virtual ~BoxFollowingStore() = default;
    // Follows another box from now on (after a restore reopened the boxes) and reads it.
    void rebind(std::shared_ptr<qvbox::Box> box);

protected:
    void follow(std::shared_ptr<qvbox::Box> box);
    const StoreBox& source() const { return *m_box; }
    virtual void reload() = 0;
    void reloadReportingFailure();

private:
    std::unique_ptr<StoreBox> m_box;
    reactive::Disposer m_watch;
};

class OrdersStore : public BoxFollowingStore {
public:
    OrdersStore(std::shared_ptr<qvbox::Box> orders, std::shared_ptr<SettingsStore> settingsStore);

    reactive::ObservableList<std::shared_ptr<OrderListItem>> orders;
    // In the box's key order; throws when the box cannot be read (closed, damaged).
    std::vector<std::shared_ptr<OrderListItem>> updateOrderList();

private:
    void reload() override { updateOrderList(); }
    std::shared_ptr<SettingsStore> m_settingsStore;
};

class PayjoinTransactionsStore : public BoxFollowingStore {
public:
    explicit PayjoinTransactionsStore(std::shared_ptr<qvbox::Box> sessions);

    // The sessions of every wallet that have started: "inProgress", "success" or "unrecoverable" with
    // their in-progress time.
    reactive::ObservableList<std::shared_ptr<PayjoinTransactionListItem>> transactions;
    void updateTransactionList();

private:
    void reload() override { updateTransactionList(); }
};

class AnonpayTransactionsStore : public BoxFollowingStore {
public:
    explicit AnonpayTransactionsStore(std::shared_ptr<qvbox::Box> invoices);

    reactive::ObservableList<std::shared_ptr<AnonpayTransactionListItem>> transactions;
    void updateTransactionList();
    QString toString() const;

private:
    void reload() override { updateTransactionList(); }
};

} // namespace qv
