#include "ui/new/kit/base_unit.h"

#include "ui/classic/routing/presentation_stack.h"
#include "ui/new/kit/money_settings_provider.h"

#include <QEvent>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

bool answerChanged(const MoneySettingsState& previous, const MoneySettingsState& next,
                   const std::vector<CryptoCurrency::Ptr>& currencies) {
    if (currencies.empty())
        return true;
    for (const CryptoCurrency::Ptr& c : currencies) {
        if (c && (previous.useBaseUnit(*c) != next.useBaseUnit(*c) ||
                  previous.getSymbol(*c) != next.getSymbol(*c)))
            return true;
    }
    return false;
}

// A dialog, or a sheet or alert over the window's content.
bool standsOver(const QWidget* widget) {
    return widget->isWindow() || qobject_cast<const PresentedLayer*>(widget);
}

bool insideLayer(const QWidget* widget, const QWidget* window) {
    for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
        if (standsOver(w))
            return true;
    }
    return false;
}

// The scope of the one provider that a window's own content holds (not one of its dialogs' or sheets');
// none when it holds none or several.
BaseUnitScope* contentScopeOf(const QWidget* window) {
    BaseUnitScope* found = nullptr;
    for (auto* provider : window->findChildren<MoneySettingsProvider*>()) {
        if (insideLayer(provider, window) || !provider->scope())
            continue;
        if (found)
            return nullptr;
        found = provider->scope();
    }
    return found;
}

} // namespace

// ---- BaseUnit ----

BaseUnit* BaseUnit::of(const QWidget* widget) {
    BaseUnitScope* scope = BaseUnitScope::nearest(widget);
    return scope ? &scope->unit() : nullptr;
}

reactive::Disposer BaseUnit::depend(std::vector<CryptoCurrency::Ptr> currencies, Notice notice) {
    const int id = m_subscribers->nextId++;
    m_subscribers->dependents.emplace(id, Dependent{std::move(currencies), std::move(notice)});
    return reactive::Disposer([weak = std::weak_ptr<Subscribers>(m_subscribers), id] {
        if (auto s = weak.lock())
            s->dependents.erase(id);
    });
}

reactive::Disposer BaseUnit::listen(Listener listener) {
    const int id = m_subscribers->nextId++;
    m_subscribers->listeners.emplace(id, std::move(listener));
    return reactive::Disposer([weak = std::weak_ptr<Subscribers>(m_subscribers), id] {
        if (auto s = weak.lock())
            s->listeners.erase(id);
    });
}

void BaseUnit::update(const MoneySettingsState& next) {
    const MoneySettingsState previous = m_state;
    m_state = next;
    // A dependent may end its own or another dependence while it is told: work on copies and skip those
    // gone meanwhile.
    const auto subscribers = m_subscribers;
    const std::map<int, Listener> listeners = subscribers->listeners;
    for (const auto& [id, listener] : listeners) {
        if (subscribers->listeners.count(id))
            listener(m_state, previous);
    }
    if (next.bitcoinAmountDisplayMode == previous.bitcoinAmountDisplayMode)
        return;
    const std::map<int, Dependent> dependents = subscribers->dependents;
    for (const auto& [id, dependent] : dependents) {
        if (answerChanged(previous, next, dependent.currencies) && subscribers->dependents.count(id))
            dependent.notice();
    }
}

// ---- BaseUnitScope ----

BaseUnitScope::BaseUnitScope(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child) {
    setObjectName(QStringLiteral("base_unit_scope"));
    MoneySettingsProvider* provider = MoneySettingsProvider::of(this);
    Q_ASSERT(provider);
    MoneySettingsCubit* cubit = provider ? &provider->cubit() : nullptr;
    m_unit = std::make_unique<BaseUnit>(cubit ? cubit->state() : MoneySettingsState{});
    if (cubit)
        m_subscription = cubit->listen(
            [this](const MoneySettingsState& state, const MoneySettingsState&) { m_unit->update(state); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_child) {
        m_child->setParent(this);
        layout->addWidget(m_child);
    }
}

BaseUnitScope* BaseUnitScope::nearest(const QWidget* widget) {
    const QWidget* below = nullptr;
    for (const QWidget* w = widget; w; below = w, w = w->parentWidget()) {
        if (auto* scope = qobject_cast<BaseUnitScope*>(const_cast<QWidget*>(w)); scope && w != widget)
            return scope;
        // A dialog or sheet stands over its window's content, and below the provider that holds it.
        if (below && standsOver(below)) {
            if (BaseUnitScope* scope = contentScopeOf(w))
                return scope;
        }
    }
    return nullptr;
}

// ---- BaseUnitLink ----

BaseUnitLink::BaseUnitLink(QWidget* host, Interest interest, std::function<void()> onChange)
    : QObject(host), m_host(host), m_interest(std::move(interest)), m_onChange(std::move(onChange)) {
    m_host->installEventFilter(this);
    // The host reads the state itself once it is made.
    relink(false);
}

const MoneySettingsState* BaseUnitLink::state() const {
    return m_scope ? &m_scope->unit().state() : nullptr;
}

bool BaseUnitLink::eventFilter(QObject* watched, QEvent* event) {
    // A move of the host, or of a widget above it (which the host hears of when shown again).
    if (watched == m_host && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
        if (BaseUnitScope::nearest(m_host) != m_scope)
            relink(true);
    }
    return QObject::eventFilter(watched, event);
}

void BaseUnitLink::relink(bool notify) {
    m_unitWatch.dispose();
    m_hiddenWatch.dispose();
    m_scope = BaseUnitScope::nearest(m_host);
    if (m_scope) {
        BaseUnit& unit = m_scope->unit();
        m_unitWatch = unit.depend(m_interest.currencies, [this] { m_onChange(); });
        if (m_interest.hiddenFlips)
            m_hiddenWatch =
                unit.listen([this](const MoneySettingsState& state, const MoneySettingsState& previous) {
                    if (state.isHidden() != previous.isHidden())
                        m_onChange();
                });
    }
    if (notify)
        m_onChange();
}

} // namespace qv::newui
