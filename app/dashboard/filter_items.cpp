#include "dashboard/filter_items.h"

namespace qv {

namespace {
FilterItem item(const char* caption, std::function<bool()> value, std::function<void()> onChanged) {
    FilterItem made;
    made.caption = QString::fromLatin1(caption);
    made.value = std::move(value);
    made.onChanged = std::move(onChanged);
    return made;
}
} // namespace

HistoryFilterItems::HistoryFilterItems(std::shared_ptr<AppStore> appStore,
                                       std::shared_ptr<TransactionFilterStore> transactions,
                                       std::shared_ptr<TradeFilterStore> trades,
                                       std::shared_ptr<OrderFilterStore> orders)
    : m_appStore(std::move(appStore)), m_transactions(std::move(transactions)), m_trades(std::move(trades)),
      m_orders(std::move(orders)) {}

void HistoryFilterItems::loadFilterItems() {
    const auto tx = m_transactions;
    const auto trades = m_trades;
    const auto orders = m_orders;
    QList<FilterItem> items;
    items.append(item(
        "Send", [tx] { return tx->displayOutgoing.get(); }, [tx] { tx->toggleOutgoing(); }));
    items.append(item(
        "Receive", [tx] { return tx->displayIncoming.get(); }, [tx] { tx->toggleIncoming(); }));
    const std::shared_ptr<WalletBase>& wallet = m_appStore->wallet.get();
    if (wallet && wallet->type() == WalletType::bitcoin)
        items.append(item(
            "Silent Payments", [tx] { return tx->displaySilentPayments.get(); },
            [tx] { tx->toggleSilentPayments(); }));
    FilterItem swap = item(
        "Swap", [trades] { return trades->enabledProvidersCount.get() >= 1; },
        [trades] { trades->toggleDisplayExchange(ExchangeProviderDescription::all()); });
    swap.providersCount = [trades] { return trades->enabledProvidersCount.get(); };
    items.append(std::move(swap));
    items.append(item(
        "Qova Pay", [orders] { return orders->displayQovaPay.get(); },
        [orders] { orders->toggleDisplayOrder(); }));
    filterItems = std::move(items);

    using P = ExchangeProviderDescription;
    QList<FilterItem> providers;
    for (const P* provider :
         {&P::changeNow(), &P::sideShift(), &P::simpleSwap(), &P::trocador(), &P::exolix(), &P::chainflip(),
          &P::thorChain(), &P::letsExchange(), &P::stealthEx(), &P::xoSwap(), &P::swapTrade(), &P::swapsXyz(),
          &P::nearIntents(), &P::jupiter()}) {
        FilterItem entry = item(
            "", [trades, provider] { return trades->flagOf(*provider)->get(); },
            [trades, provider] { trades->toggleDisplayExchange(*provider); });
        entry.provider = provider;
        providers.append(std::move(entry));
    }
    swapProviderFilterItems = std::move(providers);
}

void HistoryFilterItems::changeAllFilterItems(bool value) {
    for (const QList<FilterItem>* list : {&filterItems, &swapProviderFilterItems}) {
        for (const FilterItem& item : *list) {
            if (item.value() != value)
                item.onChanged();
        }
    }
}

} // namespace qv
