#pragma once
// The dashboard's services over an installation's stores (installation_test.h), with the boxes of its
// orders, sessions and notes in a temporary folder of their own. Links: qv_dashboard.

#include "core/payjoin_session.h"
#include "core/transaction_description.h"
#include "dashboard/dashboard_view_model.h"

#include <boxstore/box.h>

#include <QTemporaryDir>

#include <memory>

namespace qv::test {

struct DashboardBoxes {
    DashboardServices services(std::shared_ptr<AppStore> appStore, std::shared_ptr<SettingsStore> settings,
                               std::shared_ptr<qvprefs::Preferences> preferences,
                               std::shared_ptr<BalanceViewModel> balances, reactive::ManualScheduler& clock) {
        if (!store) {
            store = std::make_unique<qvbox::BoxStore>(dir.path().toStdString());
            store->registerAdapter(std::make_shared<const OrderAdapter>());
            store->registerAdapter(std::make_shared<const PayjoinSessionAdapter>());
            store->registerAdapter(std::make_shared<const AnonpayInvoiceInfoAdapter>());
            store->registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        }
        DashboardServices s;
        s.appStore = appStore;
        s.settingsStore = settings;
        s.preferences = preferences;
        s.balanceViewModel = std::move(balances);
        s.anonpayTransactionsStore =
            std::make_shared<AnonpayTransactionsStore>(store->openBox(AnonpayInvoiceInfo::boxName));
        s.ordersStore =
            std::make_shared<OrdersStore>(store->openBox("Orders", qvcommon::SecureBytes(32, 7)), settings);
        s.payjoinTransactionsStore =
            std::make_shared<PayjoinTransactionsStore>(store->openBox(PayjoinSession::boxName));
        s.transactionFilterStore = std::make_shared<TransactionFilterStore>(appStore);
        s.tradeFilterStore = std::make_shared<TradeFilterStore>();
        s.orderFilterStore = std::make_shared<OrderFilterStore>();
        s.tradesStore = std::make_shared<TradesStore>(appStore);
        s.tradeMonitor = std::make_shared<TradeMonitor>(appStore, preferences, s.tradesStore,
                                                        std::make_shared<ExchangeProviderFactory>(),
                                                        TradeMonitorOptions{&clock, {}});
        s.scheduler = &clock;
        return s;
    }

    QTemporaryDir dir;
    std::unique_ptr<qvbox::BoxStore> store;
};

} // namespace qv::test
