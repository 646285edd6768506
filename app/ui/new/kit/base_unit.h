#pragma once
// The money settings as the widget tree sees them. A `BaseUnitScope` keeps the latest state of the
// holder above it and republishes it as its `BaseUnit`; widgets below find the nearest one and are told
// only of what concerns them: a change of the base-unit answer or symbol of their currencies.

#include "settings/money_settings.h"

#include <qvreactive/disposer.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qv::newui {

class BaseUnitScope;

class BaseUnit {
public:
    using Notice = std::function<void()>;
    using Listener = MoneySettingsCubit::Listener;

    explicit BaseUnit(MoneySettingsState state) : m_state(state) {}
    BaseUnit(const BaseUnit&) = delete;
    BaseUnit& operator=(const BaseUnit&) = delete;

    const MoneySettingsState& state() const { return m_state; }

    // The nearest scope's unit above the widget. A dialog or sheet over a window whose content holds
    // one provider stands below that provider too.
    static BaseUnit* of(const QWidget* widget);

    // Told only when, for one of the currencies, the base-unit answer or the symbol changed; with no
    // currencies, on every change of the Bitcoin display mode. A change of the balance mode alone tells
    // nobody here. The handle ends the dependence and may outlive the unit.
    reactive::Disposer depend(std::vector<CryptoCurrency::Ptr> currencies, Notice notice);
    // Every new state, with the one it replaced.
    reactive::Disposer listen(Listener listener);

    // Replaces the state and tells the dependents it concerns.
    void update(const MoneySettingsState& next);

private:
    struct Dependent {
        std::vector<CryptoCurrency::Ptr> currencies;
        Notice notice;
    };
    struct Subscribers {
        int nextId = 0;
        std::map<int, Dependent> dependents;
        std::map<int, Listener> listeners;
    };

    MoneySettingsState m_state;
    std::shared_ptr<Subscribers> m_subscribers = std::make_shared<Subscribers>();
};

// Reads the holder of the nearest `MoneySettingsProvider` when made, keeps its latest state and shows
// `child` below its `BaseUnit`.
class BaseUnitScope : public QWidget {
    Q_OBJECT
public:
    // The scope takes the child over; it must be made below a provider (the provider makes its own).
    explicit BaseUnitScope(QWidget* child, QWidget* parent);

    BaseUnit& unit() { return *m_unit; }
    QWidget* child() const { return m_child; }

    // The nearest scope above the widget (see `BaseUnit::of`).
    static BaseUnitScope* nearest(const QWidget* widget);

private:
    QWidget* m_child;
    std::unique_ptr<BaseUnit> m_unit;
    reactive::Disposer m_subscription;
};

// Keeps a widget linked to the nearest `BaseUnit` above it, and follows it when the widget is moved to
// another place in the tree. `onChange` runs when the link moves and on each notice for the currencies
// (and, when asked, on each flip of the hidden mode).
class BaseUnitLink : public QObject {
    Q_OBJECT
public:
    struct Interest {
        std::vector<CryptoCurrency::Ptr> currencies;
        bool hiddenFlips = false;
    };

    // Owned by the host; the host reads `state()` once it is made, `onChange` runs only later.
    BaseUnitLink(QWidget* host, Interest interest, std::function<void()> onChange);

    // Null while the host stands below no scope.
    const MoneySettingsState* state() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relink(bool notify);

    QWidget* m_host;
    Interest m_interest;
    std::function<void()> m_onChange;
    QPointer<BaseUnitScope> m_scope;
    reactive::Disposer m_unitWatch;
    reactive::Disposer m_hiddenWatch;
};

} // namespace qv::newui
