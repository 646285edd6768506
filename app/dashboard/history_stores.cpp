#include "dashboard/history_stores.h"

#include "app_core/exception_handler.h"
#include "core_services/print_v.h"

namespace qv {

namespace {

QString describe(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

} // namespace

TradesStore::TradesStore(std::shared_ptr<AppStore> appStore) : m_appStore(std::move(appStore)) {
    m_onChanged = Trade::onChanged([this] { updateTradeList(); });
    updateTradeList();
}

void TradesStore::updateTradeList() {
    QList<Trade> all;
    try {
        all = Trade::getAll();
    } catch (const std::exception& e) {
        printV(QStringLiteral("The trade list could not be read; the shown one stays: ") + describe(e), {},
               LogLevel::error);
        return;
    }
    std::vector<std::shared_ptr<TradeListItem>> items;
    items.reserve(std::size_t(all.size()));
    for (Trade& t : all)
        items.push_back(std::make_shared<TradeListItem>(std::move(t)));
    reactive::runInAction([&] { trades.replace(std::move(items)); });
}

const Trade& TradesStore::setTrade(Trade t) {
    auto shared = std::make_shared<const Trade>(std::move(t));
    reactive::runInAction([&] { trade.set(shared); });
    return *trade.get();
}

void BoxFollowingStore::follow(std::shared_ptr<qvbox::Box> box) {
    m_watch.dispose();
    m_box = std::make_unique<StoreBox>(std::move(box));
    m_watch = m_box->watch([this](const BoxEvent&) { reloadReportingFailure(); });
}

void BoxFollowingStore::reloadReportingFailure() {
    try {
        reload();
    } catch (const std::exception& e) {
        reportUncaughtError(describe(e), QString());
    }
}

void BoxFollowingStore::rebind(std::shared_ptr<qvbox::Box> box) {
    follow(std::move(box));
    reloadReportingFailure();
}

OrdersStore::OrdersStore(std::shared_ptr<qvbox::Box> box, std::shared_ptr<SettingsStore> settingsStore)
    : m_settingsStore(std::move(settingsStore)) {
    follow(std::move(box));
    reloadReportingFailure();
}

std::vector<std::shared_ptr<OrderListItem>> OrdersStore::updateOrderList() {
    std::vector<std::shared_ptr<OrderListItem>> items;
    for (const qvbox::Value& value : source().values()) {
        if (std::shared_ptr<Order> order = value.as<Order>())
            items.push_back(std::make_shared<OrderListItem>(*order, m_settingsStore));
    }
    reactive::runInAction([&] { orders.replace(items); });
    return items;
}

PayjoinTransactionsStore::PayjoinTransactionsStore(std::shared_ptr<qvbox::Box> box) {
    follow(std::move(box));
    reloadReportingFailure();
}

void PayjoinTransactionsStore::updateTransactionList() {
    std::vector<std::shared_ptr<PayjoinTransactionListItem>> items;
    for (const auto& [key, value] : source().keyedValues()) {
        const std::shared_ptr<PayjoinSession> session = value.as<PayjoinSession>();
        const std::string* id = std::get_if<std::string>(&key);
        if (!session || !id)
            continue;
        const bool started = session->status == QLatin1String("inProgress") ||
                             session->status == QLatin1String("success") ||
                             session->status == QLatin1String("unrecoverable");
        if (started && session->inProgressSince)
            items.push_back(
                std::make_shared<PayjoinTransactionListItem>(QString::fromStdString(*id), *session));
    }
    reactive::runInAction([&] { transactions.replace(std::move(items)); });
}

AnonpayTransactionsStore::AnonpayTransactionsStore(std::shared_ptr<qvbox::Box> box) {
    follow(std::move(box));
    reloadReportingFailure();
}

void AnonpayTransactionsStore::updateTransactionList() {
    std::vector<std::shared_ptr<AnonpayTransactionListItem>> items;
    for (const qvbox::Value& value : source().values()) {
        if (std::shared_ptr<AnonpayInvoiceInfo> invoice = value.as<AnonpayInvoiceInfo>())
            items.push_back(std::make_shared<AnonpayTransactionListItem>(*invoice));
    }
    reactive::runInAction([&] { transactions.replace(std::move(items)); });
}

QString AnonpayTransactionsStore::toString() const {
    QStringList keys;
    for (const auto& item : transactions.values())
        keys.append(item->key);
    return QStringLiteral("transactions: [") + keys.join(QStringLiteral(", ")) + QStringLiteral("]\n    ");
}

} // namespace qv
