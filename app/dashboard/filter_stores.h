#pragma once
// The history's filter switches, shared by every dashboard for the life of the process and all on at
// start: sent and received transactions and received silent payments, trades per swap provider, and
// gift-card orders.

#include "app_core/app_store.h"
#include "dashboard/history_items.h"
#include "exchange/exchange_provider_description.h"

#include <qvreactive/reactive.h>

#include <QString>

#include <memory>
#include <vector>

namespace qv {

class TransactionFilterStore {
public:
    explicit TransactionFilterStore(std::shared_ptr<AppStore> appStore) : m_appStore(std::move(appStore)) {}

    reactive::Observable<bool> displayIncoming{true};
    reactive::Observable<bool> displayOutgoing{true};
    reactive::Observable<bool> displaySilentPayments{true};
    reactive::Computed<bool> displayAll{
        [this] { return displayIncoming.get() && displayOutgoing.get() && displaySilentPayments.get(); }};

    void toggleIncoming();
    void toggleOutgoing();
    void toggleSilentPayments();

    // Transaction rows and invoice rows by their switches; every other row is kept.
    std::vector<ActionListItemPtr> filtered(const std::vector<ActionListItemPtr>& items) const;
    // Whether the switches keep the wallet's entry.
    bool keeps(const TransactionInfo& tx) const;
    QString toString() const;

private:
    std::shared_ptr<AppStore> m_appStore;
};

class TradeFilterStore {
public:
    TradeFilterStore();

    reactive::Observable<bool> displayXMRTO{true};
    reactive::Observable<bool> displayChangeNow{true};
    reactive::Observable<bool> displaySideShift{true};
    reactive::Observable<bool> displayMorphToken{true};
    reactive::Observable<bool> displaySimpleSwap{true};
    reactive::Observable<bool> displayTrocador{true};
    reactive::Observable<bool> displayExolix{true};
    reactive::Observable<bool> displayChainflip{true};
    reactive::Observable<bool> displayThorChain{true};
    reactive::Observable<bool> displayLetsExchange{true};
    reactive::Observable<bool> displayStealthEx{true};
    reactive::Observable<bool> displayXOSwap{true};
    reactive::Observable<bool> displaySwapTrade{true};
    reactive::Observable<bool> displaySwapXyz{true};
    reactive::Observable<bool> displayNearIntents{true};
    // Without a switch of their own, Jupiter's trades would stay hidden once any provider is off.
    reactive::Observable<bool> displayJupiter{true};

    // Over the providers that still trade (every switch but XMR.TO's and MorphToken's).
    reactive::Computed<bool> displayAllTrades;
    reactive::Computed<int> enabledProvidersCount;

    // A provider flips its switch; "All trades" turns every switch off when all current providers
    // are on, else every switch on; anything else changes nothing.
    void toggleDisplayExchange(const ExchangeProviderDescription& provider);
    // The switch of a provider, or null for one without (such as "All trades").
    reactive::Observable<bool>* flagOf(const ExchangeProviderDescription& provider);
    const reactive::Observable<bool>* flagOf(const ExchangeProviderDescription& provider) const;

    // The wallet's own trades (of this account and chain), then those whose provider is on.
    std::vector<std::shared_ptr<TradeListItem>>
    filtered(const std::vector<std::shared_ptr<TradeListItem>>& trades, WalletBase& wallet) const;
    static bool isTradeInAccount(const TradeListItem& item, WalletBase& wallet);
    QString toString() const;

private:
    struct Switch {
        const ExchangeProviderDescription* provider;
        reactive::Observable<bool>* flag;
        bool current; // counted by displayAllTrades and enabledProvidersCount
    };
    std::vector<Switch> m_switches;
};

class OrderFilterStore {
public:
    reactive::Observable<bool> displayQovaPay{true};
    reactive::Computed<bool> displayAllOrders{[this] { return displayQovaPay.get(); }};

    void toggleDisplayOrder();
    // The wallet's gift-card orders while their switch is on; buy orders never.
    std::vector<std::shared_ptr<OrderListItem>>
    filtered(const std::vector<std::shared_ptr<OrderListItem>>& orders, WalletBase& wallet) const;
    QString toString() const;
};

} // namespace qv
