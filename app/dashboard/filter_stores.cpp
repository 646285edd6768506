#include "dashboard/filter_stores.h"

#include "core/wallet_info.h"
#include "proxies/proxy_globals.h"

namespace qv {

namespace {

QString line(const char* name, bool value) {
    return QLatin1String(name) + QStringLiteral(": ") +
           (value ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('\n');
}

void flip(reactive::Observable<bool>& flag) {
    reactive::runInAction([&flag] { flag.set(!flag.get()); });
}

} // namespace

void TransactionFilterStore::toggleIncoming() {
    flip(displayIncoming);
}
void TransactionFilterStore::toggleOutgoing() {
    flip(displayOutgoing);
}
void TransactionFilterStore::toggleSilentPayments() {
    flip(displaySilentPayments);
}

std::vector<ActionListItemPtr>
TransactionFilterStore::filtered(const std::vector<ActionListItemPtr>& items) const {
    if (displayAll.get())
        return items;
    std::vector<ActionListItemPtr> kept;
    for (const ActionListItemPtr& item : items) {
        if (const TransactionInfo* tx = item->walletTransaction()) {
            if (keeps(*tx))
                kept.push_back(item);
        } else if (dynamic_cast<const AnonpayTransactionListItem*>(item.get())) {
            if (displayIncoming.get())
                kept.push_back(item);
        } else {
            kept.push_back(item);
        }
    }
    return kept;
}

bool TransactionFilterStore::keeps(const TransactionInfo& tx) const {
    if (displayAll.get())
        return true;
    const std::shared_ptr<WalletBase>& wallet = m_appStore->wallet.get();
    const bool bitcoinWallet = wallet && wallet->type() == WalletType::bitcoin;
    Bitcoin* proxy = bitcoin();
    const bool sp = bitcoinWallet && proxy && proxy->isReceivedSilentPayment(tx);
    const bool outgoing = tx.direction() == TransactionDirection::outgoing;
    return (displayOutgoing.get() && outgoing) || (displayIncoming.get() && !outgoing && !sp) ||
           (displaySilentPayments.get() && sp);
}

QString TransactionFilterStore::toString() const {
    return line("displayIncoming", displayIncoming.get()) + line("displayOutgoing", displayOutgoing.get()) +
           line("displaySilentPayments", displaySilentPayments.get()) + line("displayAll", displayAll.get());
}

TradeFilterStore::TradeFilterStore()
    : displayAllTrades([this] {
          for (const Switch& s : m_switches) {
              if (s.current && !s.flag->get())
                  return false;
          }
          return true;
      }),
      enabledProvidersCount([this] {
          int count = 0;
          for (const Switch& s : m_switches)
              count += s.current && s.flag->get() ? 1 : 0;
          return count;
      }) {
    using P = ExchangeProviderDescription;
    // The order in which "All trades" sets them.
    m_switches = {{&P::changeNow(), &displayChangeNow, true},
                  {&P::sideShift(), &displaySideShift, true},
                  {&P::xmrto(), &displayXMRTO, false},
                  {&P::morphToken(), &displayMorphToken, false},
                  {&P::simpleSwap(), &displaySimpleSwap, true},
                  {&P::trocador(), &displayTrocador, true},
                  {&P::exolix(), &displayExolix, true},
                  {&P::chainflip(), &displayChainflip, true},
                  {&P::thorChain(), &displayThorChain, true},
                  {&P::letsExchange(), &displayLetsExchange, true},
                  {&P::stealthEx(), &displayStealthEx, true},
                  {&P::xoSwap(), &displayXOSwap, true},
                  {&P::swapTrade(), &displaySwapTrade, true},
                  {&P::swapsXyz(), &displaySwapXyz, true},
                  {&P::nearIntents(), &displayNearIntents, true},
                  {&P::jupiter(), &displayJupiter, true}};
}

reactive::Observable<bool>* TradeFilterStore::flagOf(const ExchangeProviderDescription& provider) {
    for (const Switch& s : m_switches) {
        if (s.provider == &provider)
            return s.flag;
    }
    return nullptr;
}

const reactive::Observable<bool>*
TradeFilterStore::flagOf(const ExchangeProviderDescription& provider) const {
    return const_cast<TradeFilterStore*>(this)->flagOf(provider);
}

void TradeFilterStore::toggleDisplayExchange(const ExchangeProviderDescription& provider) {
    if (&provider == &ExchangeProviderDescription::all()) {
        const bool value = !displayAllTrades.get();
        reactive::runInAction([&] {
            for (const Switch& s : m_switches)
                s.flag->set(value);
        });
        return;
    }
    if (reactive::Observable<bool>* flag = flagOf(provider))
        flip(*flag);
}

bool TradeFilterStore::isTradeInAccount(const TradeListItem& item, WalletBase& wallet) {
    const std::optional<QString>& address = item.trade.fromWalletAddress;
    return !address || wallet.walletAddresses().containsAddress(*address);
}

std::vector<std::shared_ptr<TradeListItem>>
TradeFilterStore::filtered(const std::vector<std::shared_ptr<TradeListItem>>& trades,
                           WalletBase& wallet) const {
    const QString walletId = wallet.walletInfo() ? wallet.walletInfo()->id : QString();
    const std::optional<int> chainId = wallet.chainId();
    const bool all = displayAllTrades.get();
    std::vector<std::shared_ptr<TradeListItem>> kept;
    for (const auto& item : trades) {
        const Trade& trade = item->trade;
        if (trade.walletId != walletId || !isTradeInAccount(*item, wallet))
            continue;
        if (trade.chainId && trade.chainId != chainId)
            continue;
        if (!all) {
            // A stored number outside the table names no provider, and no switch shows it.
            if (trade.providerRaw < 0 || trade.providerRaw > 16)
                continue;
            const reactive::Observable<bool>* flag = flagOf(trade.provider());
            if (!flag || !flag->get())
                continue;
        }
        kept.push_back(item);
    }
    return kept;
}

QString TradeFilterStore::toString() const {
    return line("displayXMRTO", displayXMRTO.get()) + line("displayChangeNow", displayChangeNow.get()) +
           line("displaySideShift", displaySideShift.get()) +
           line("displayMorphToken", displayMorphToken.get()) +
           line("displaySimpleSwap", displaySimpleSwap.get()) +
           line("displayTrocador", displayTrocador.get()) + line("displayExolix", displayExolix.get()) +
           line("displayChainflip", displayChainflip.get()) +
           line("displayThorChain", displayThorChain.get()) +
           line("displayLetsExchange", displayLetsExchange.get()) +
           line("displayStealthEx", displayStealthEx.get()) + line("displayXOSwap", displayXOSwap.get()) +
           line("displaySwapTrade", displaySwapTrade.get()) + line("displaySwapXyz", displaySwapXyz.get()) +
           line("displayNearIntents", displayNearIntents.get()) +
           line("displayJupiter", displayJupiter.get()) + line("displayAllTrades", displayAllTrades.get()) +
           QStringLiteral("enabledProvidersCount: ") + QString::number(enabledProvidersCount.get()) +
           QLatin1Char('\n');
}

void OrderFilterStore::toggleDisplayOrder() {
    flip(displayQovaPay);
}

std::vector<std::shared_ptr<OrderListItem>>
OrderFilterStore::filtered(const std::vector<std::shared_ptr<OrderListItem>>& orders,
                           WalletBase& wallet) const {
    if (!displayQovaPay.get())
        return {};
    const QString walletId = wallet.walletInfo() ? wallet.walletInfo()->id : QString();
    std::vector<std::shared_ptr<OrderListItem>> kept;
    for (const auto& item : orders) {
        const Order& order = item->order;
        if (order.walletId == walletId && order.orderProvider() == &OrderProviderDescription::qovaPay())
            kept.push_back(item);
    }
    return kept;
}

QString OrderFilterStore::toString() const {
    return line("displayQovaPay", displayQovaPay.get()) + line("displayAllOrders", displayAllOrders.get());
}

} // namespace qv
