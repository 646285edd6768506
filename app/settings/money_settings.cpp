#include "settings/money_settings.h"

#include "settings/settings_store.h"

#include <qvreactive/reaction.h>

namespace qv {

namespace {

bool isBitcoin(const CryptoCurrency& c) {
    return c.raw() == currency_raw::btc;
}
bool isLightning(const CryptoCurrency& c) {
    return c.raw() == currency_raw::btcln;
}

} // namespace

bool MoneySettingsState::useBaseUnit(const CryptoCurrency& currency) const {
    if (bitcoinAmountDisplayMode == &BitcoinAmountDisplayMode::sats())
        return isBitcoin(currency) || isLightning(currency);
    if (bitcoinAmountDisplayMode == &BitcoinAmountDisplayMode::lightningSats())
        return isLightning(currency);
    return false;
}

QString MoneySettingsState::getSymbol(const CryptoCurrency& currency) const {
    if (useBaseUnit(currency))
        return QStringLiteral("sats");
    return currency.symbol().left(8);
}

MoneySettingsCubit::MoneySettingsCubit(SettingsStore& settings)
    : m_state{settings.displayAmountsInSatoshi.get(), settings.balanceDisplayMode.get()} {
    m_bitcoinReaction = reactive::reaction(
        [&settings] { return settings.displayAmountsInSatoshi.get(); },
        [this](const BitcoinAmountDisplayMode* mode) { publish(m_state.copyWith(mode, nullptr)); });
    m_displayReaction = reactive::reaction(
        [&settings] { return settings.balanceDisplayMode.get(); },
        [this](const BalanceDisplayMode* mode) { publish(m_state.copyWith(nullptr, mode)); });
}

MoneySettingsCubit::~MoneySettingsCubit() {
    close();
}

reactive::Disposer MoneySettingsCubit::listen(Listener listener) {
    const int id = m_subscribers->nextId++;
    m_subscribers->listeners.emplace(id, std::move(listener));
    return reactive::Disposer([weak = std::weak_ptr<Subscribers>(m_subscribers), id] {
        if (auto s = weak.lock())
            s->listeners.erase(id);
    });
}

void MoneySettingsCubit::close() {
    if (m_closed)
        return;
    m_closed = true;
    m_bitcoinReaction.dispose();
    m_displayReaction.dispose();
    m_subscribers->listeners.clear();
}

void MoneySettingsCubit::publish(MoneySettingsState next) {
    if (m_closed)
        return;
    const MoneySettingsState previous = m_state;
    m_state = next;
    // A subscriber may end its own or another subscription while it is told: work on copies and skip
    // those gone meanwhile.
    const auto subscribers = m_subscribers;
    const std::map<int, Listener> listeners = subscribers->listeners;
    for (const auto& [id, listener] : listeners) {
        if (subscribers->listeners.count(id))
            listener(m_state, previous);
    }
}

} // namespace qv
