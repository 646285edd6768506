#pragma once
// The two settings that amount display follows: how Bitcoin amounts are shown (coins or satoshi) and
// whether balances are hidden. The holder keeps nothing of its own: it mirrors the settings store and
// publishes a new state on each change.

#include "core/crypto_currency.h"
#include "settings/settings_enums.h"

#include <qvreactive/disposer.h>

#include <functional>
#include <map>
#include <memory>

namespace qv {

class SettingsStore;

struct MoneySettingsState {
    const BitcoinAmountDisplayMode* bitcoinAmountDisplayMode = &BitcoinAmountDisplayMode::bitcoin();
    const BalanceDisplayMode* displayMode = &BalanceDisplayMode::fullBalance();

    MoneySettingsState copyWith(const BitcoinAmountDisplayMode* bitcoin = nullptr,
                                const BalanceDisplayMode* display = nullptr) const {
        return {bitcoin ? bitcoin : bitcoinAmountDisplayMode, display ? display : displayMode};
    }
    // Whether amounts of the currency are shown in satoshi: Bitcoin and Lightning Bitcoin in "sats",
    // Lightning Bitcoin alone in "sats (LN)"; nothing else ever.
    bool useBaseUnit(const CryptoCurrency& currency) const;
    // "sats" in base units, else the currency's symbol cut to its first 8 characters.
    QString getSymbol(const CryptoCurrency& currency) const;
    bool isHidden() const { return displayMode == &BalanceDisplayMode::hiddenBalance(); }
};

class MoneySettingsCubit {
public:
    // Every published state, with the one it replaced.
    using Listener = std::function<void(const MoneySettingsState& state, const MoneySettingsState& previous)>;

    explicit MoneySettingsCubit(SettingsStore& settings);
    ~MoneySettingsCubit();
    MoneySettingsCubit(const MoneySettingsCubit&) = delete;
    MoneySettingsCubit& operator=(const MoneySettingsCubit&) = delete;

    const MoneySettingsState& state() const { return m_state; }
    bool isClosed() const { return m_closed; }

    // Every state; the handle ends the subscription.
    reactive::Disposer listen(Listener listener);

    // Ends both mirrors and the stream; later changes of the settings publish nothing.
    void close();

private:
    void publish(MoneySettingsState next);

    // Shared with the subscription handles, which may outlive the holder.
    struct Subscribers {
        int nextId = 0;
        std::map<int, Listener> listeners;
    };

    MoneySettingsState m_state;
    bool m_closed = false;
    std::shared_ptr<Subscribers> m_subscribers = std::make_shared<Subscribers>();
    reactive::Disposer m_bitcoinReaction;
    reactive::Disposer m_displayReaction;
};

} // namespace qv
