#pragma once
// The filter page's two lists of switches, built over the filter stores: what the history shows of
// transactions, swaps and gift-card orders, and the swap switch of every provider.

#include "app_core/app_store.h"
#include "dashboard/filter_stores.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace qv {

// One switch: `value` reads its current state, `onChanged` flips it. The "Swap" item also counts the
// providers that are on; a provider's item carries the provider, whose title and logo the page shows.
struct FilterItem {
    QString caption;
    std::function<bool()> value;
    std::function<void()> onChanged;
    std::function<int()> providersCount;                   // the "Swap" item only
    const ExchangeProviderDescription* provider = nullptr; // provider items only

    QString label() const { return provider ? provider->title() : caption; }
};

class HistoryFilterItems {
public:
    HistoryFilterItems(std::shared_ptr<AppStore> appStore,
                       std::shared_ptr<TransactionFilterStore> transactions,
                       std::shared_ptr<TradeFilterStore> trades, std::shared_ptr<OrderFilterStore> orders);

    // Empty until the first load.
    QList<FilterItem> filterItems;
    QList<FilterItem> swapProviderFilterItems;

    // Rebuilds both lists for the current wallet ("Silent Payments" only for a Bitcoin wallet).
    void loadFilterItems();
    // Flips, in list order, every item whose value differs from `value`; each is read after the
    // changes of those before it, so the provider items see what the "Swap" item did.
    void changeAllFilterItems(bool value);

private:
    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<TransactionFilterStore> m_transactions;
    std::shared_ptr<TradeFilterStore> m_trades;
    std::shared_ptr<OrderFilterStore> m_orders;
};

} // namespace qv
