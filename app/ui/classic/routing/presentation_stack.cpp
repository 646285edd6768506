#include "ui/classic/routing/presentation_stack.h"

#include "ui/classic/routing/navigator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

namespace qv {

namespace {

bool holds(const QWidget* container, const QWidget* widget) {
    return container && widget && (widget == container || container->isAncestorOf(widget));
}

bool insideLayer(const QWidget* widget) {
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<const PresentedLayer*>(w))
            return true;
    }
    return false;
}

// The first control of the layer that Tab reaches, as a window's activation picks one.
QWidget* firstTabStop(QWidget* layer) {
    QWidget* w = layer->nextInFocusChain();
    for (int guard = 0; w && w != layer && guard < 100000; w = w->nextInFocusChain(), ++guard) {
        if (layer->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
            w->isVisibleTo(layer) && !w->focusProxy())
            return w;
    }
    return nullptr;
}

// Return presses the layer's default button wherever its focus is, as in a dialog window: a dialog
// chooses one only when it is a window of its own, so a layer chooses it here, the same way (the first
// button that takes the focus and presses on Return).
void chooseDefaultButton(QWidget* layer) {
    const QList<QPushButton*> buttons = layer->findChildren<QPushButton*>();
    if (std::any_of(buttons.cbegin(), buttons.cend(), [](const QPushButton* b) { return b->isDefault(); }))
        return;
    QWidget* w = layer->nextInFocusChain();
    for (int guard = 0; w && w != layer && guard < 100000; w = w->nextInFocusChain(), ++guard) {
        auto* button = qobject_cast<QPushButton*>(w);
        if (button && layer->isAncestorOf(button) && button->autoDefault() &&
            button->focusPolicy() != Qt::NoFocus) {
            button->setDefault(true);
            return;
        }
    }
}

bool canTakeFocus(const QWidget* widget, const QWidget* layer) {
    return holds(layer, widget) && widget->isVisible() && widget->isEnabled();
}

} // namespace

// ---- PresentedLayer ----

PresentedLayer::PresentedLayer(QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr,
              parent ? Qt::SubWindow : Qt::WindowFlags(Qt::Dialog | Qt::FramelessWindowHint)) {
    if (parent && !parent->isWindow())
        m_openedFrom = parent;
    // The stack gives the focus; showing a layer activates nothing of its own.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

PresentedLayer::~PresentedLayer() {
    if (PresentationStack* stack = inStack() ? PresentationStack::find(this) : nullptr)
        stack->forget(this);
}

bool PresentedLayer::inStack() const {
    return parentWidget() && !isWindow();
}

void PresentedLayer::setOpenedFrom(QWidget* widget) {
    m_openedFrom = widget;
}

void PresentedLayer::setVisible(bool visible) {
    if (m_applying || !inStack()) {
        QDialog::setVisible(visible);
        return;
    }
    PresentationStack* stack = PresentationStack::of(window());
    if (visible)
        stack->present(this);
    else
        stack->withdraw(this);
}

void PresentedLayer::applyShown(bool shown) {
    const QScopedValueRollback<bool> applying(m_applying, true);
    if (shown)
        setGeometry(parentWidget()->rect());
    QDialog::setVisible(shown);
    if (shown)
        chooseDefaultButton(this);
}

void PresentedLayer::done(int result) {
    if (!inStack()) {
        QDialog::done(result);
        return;
    }
    // Off the stack before anyone hears of the result: what they open next goes on top of what is left.
    if (m_presented)
        PresentationStack::of(window())->withdraw(this);
    const bool deleteOnClose = testAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_DeleteOnClose, false);
    const QPointer<PresentedLayer> self(this);
    QDialog::done(result);
    if (!self || !deleteOnClose)
        return;
    // As a window's close does, the deletion is asked for from within an event, so that the next turn of
    // the event loop carries it out, also one that a test turns.
    QEvent ask(deleteLaterEvent());
    QCoreApplication::sendEvent(this, &ask);
}

QEvent::Type PresentedLayer::deleteLaterEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool PresentedLayer::event(QEvent* event) {
    if (event->type() == deleteLaterEvent()) {
        deleteLater();
        return true;
    }
    return QDialog::event(event);
}

void PresentedLayer::keyPressEvent(QKeyEvent* event) {
    QDialog::keyPressEvent(event);
    // A modal layer keeps its keys: none reaches the pages under it.
    if (inStack())
        event->accept();
}

void PresentedLayer::closeEvent(QCloseEvent* event) {
    // Closed while its place is hidden it still answers as rejected, as it would if it were seen.
    if (inStack() && m_presented) {
        reject();
        event->setAccepted(!m_presented);
        return;
    }
    QDialog::closeEvent(event);
}

// ---- PresentationStack ----

PresentationStack::PresentationStack(QWidget* window) : QObject(window), m_window(window) {
    setObjectName(QStringLiteral("presentation_stack"));
    window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { confineFocus(now); });
}

PresentationStack* PresentationStack::of(QWidget* window) {
    window = window ? window->window() : nullptr;
    if (!window)
        return nullptr;
    if (auto* stack = window->findChild<PresentationStack*>(QString(), Qt::FindDirectChildrenOnly))
        return stack;
    return new PresentationStack(window);
}

PresentationStack* PresentationStack::find(const QWidget* widget) {
    const QWidget* window = widget ? widget->window() : nullptr;
    return window ? window->findChild<PresentationStack*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

PresentedLayer* PresentationStack::topLayerOf(const QWidget* widget) {
    const PresentationStack* stack = find(widget);
    return stack ? stack->topLayer() : nullptr;
}

PresentedLayer* PresentationStack::topLayer() const {
    for (auto it = m_layers.crbegin(); it != m_layers.crend(); ++it) {
        if ((*it)->isVisible())
            return *it;
    }
    return nullptr;
}

QWidget* PresentationStack::placeOf(QWidget* widget, bool* isWindow) const {
    *isWindow = false;
    QWidget* from = widget;
    // A navigator stands for its page on top.
    if (auto* navigator = qobject_cast<Navigator*>(from); navigator && navigator->currentWidget())
        from = navigator->currentWidget();
    while (from && from->window() == m_window) {
        // Inside a layer the place is the layer itself, whichever of its own pages is shown; a layer that is
        // closing passes on to its own place.
        PresentedLayer* layer = nullptr;
        for (QWidget* w = from; w && w != m_window && !layer; w = w->parentWidget())
            layer = qobject_cast<PresentedLayer*>(w);
        if (layer && layer->m_presented)
            return layer;
        if (layer) {
            if (layer->m_placeIsWindow || !layer->m_place)
                break;
            from = layer->m_place;
            continue;
        }
        // On the pages: the route's page that holds it.
        for (QWidget* w = from; w && w != m_window; w = w->parentWidget()) {
            if (auto* navigator = qobject_cast<Navigator*>(w->parentWidget());
                navigator && navigator->indexOf(w) >= 0)
                return w;
        }
        break;
    }
    *isWindow = true;
    return nullptr;
}

void PresentationStack::present(PresentedLayer* layer) {
    if (layer->m_presented) {
        sync();
        return;
    }
    QWidget* from = layer->m_openedFrom;
    if (from && from->window() != m_window)
        from = nullptr;
    if (!from) {
        // Opened without saying from where: from the control that has the keyboard, else from the
        // layer on top, else from the page the window's outermost navigator shows.
        QWidget* focused = QApplication::focusWidget();
        if (focused && focused->window() == m_window)
            from = focused;
        else if (PresentedLayer* top = topLayer())
            from = top;
        else
            for (Navigator* navigator : m_window->findChildren<Navigator*>()) {
                if (navigator->isVisible() && !insideLayer(navigator)) {
                    from = navigator;
                    break;
                }
            }
    }
    bool isWindow = true;
    QWidget* place = from ? placeOf(from, &isWindow) : nullptr;
    layer->m_place = place;
    layer->m_placeIsWindow = isWindow;
    layer->m_presented = true;
    m_layers.removeAll(layer);
    m_layers.append(layer);
    if (place)
        watch(place);
    m_orderChanged = true;
    sync();
}

void PresentationStack::withdraw(PresentedLayer* layer) {
    if (layer->m_presented) {
        layer->m_presented = false;
        m_layers.removeAll(layer);
        // What was opened from it now belongs where it belonged.
        for (PresentedLayer* other : std::as_const(m_layers)) {
            if (!other->m_placeIsWindow && holds(layer, other->m_place)) {
                other->m_place = layer->m_place;
                other->m_placeIsWindow = layer->m_placeIsWindow;
            }
        }
    }
    if (layer->isVisible() || !layer->isHidden())
        layer->applyShown(false);
    sync();
}

void PresentationStack::forget(PresentedLayer* layer) {
    if (!m_layers.contains(layer))
        return;
    layer->m_presented = false;
    m_layers.removeAll(layer);
    for (PresentedLayer* other : std::as_const(m_layers)) {
        if (!other->m_placeIsWindow && holds(layer, other->m_place)) {
            other->m_place = layer->m_place;
            other->m_placeIsWindow = layer->m_placeIsWindow;
        }
    }
    // Deleted while presented: the rest settles once the deletion is over.
    QTimer::singleShot(0, this, [this] { sync(); });
}

void PresentationStack::watch(QWidget* place) {
    place->installEventFilter(this);
    connect(place, &QObject::destroyed, this, &PresentationStack::placeGone, Qt::UniqueConnection);
}

void PresentationStack::placeGone() {
    // Its layers go once the deletion is over, as rejected.
    QTimer::singleShot(0, this, [this] {
        for (PresentedLayer* layer : QList<PresentedLayer*>(m_layers)) {
            if (m_layers.contains(layer) && layer->m_presented && !layer->m_placeIsWindow && !layer->m_place)
                layer->done(QDialog::Rejected);
        }
        sync();
    });
}

void PresentationStack::dismissLayersOf(QWidget* page) {
    PresentationStack* stack = page ? find(page) : nullptr;
    if (!stack)
        return;
    // Top first, as a user would close them.
    for (;;) {
        PresentedLayer* found = nullptr;
        for (auto it = stack->m_layers.crbegin(); it != stack->m_layers.crend() && !found; ++it) {
            if (!(*it)->m_placeIsWindow && holds(page, (*it)->m_place))
                found = *it;
        }
        if (!found)
            return;
        found->done(QDialog::Rejected);
        if (found->m_presented)
            stack->withdraw(found);
    }
}

bool PresentationStack::placeShown(const PresentedLayer& layer) const {
    if (layer.m_placeIsWindow)
        return true;
    return layer.m_place && layer.m_place->isVisible();
}

bool PresentationStack::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_window ||
            std::any_of(m_layers.cbegin(), m_layers.cend(),
                        [watched](const PresentedLayer* layer) { return layer->m_place == watched; }))
            sync();
        break;
    case QEvent::Resize:
        if (watched == m_window)
            for (PresentedLayer* layer : std::as_const(m_layers))
                layer->setGeometry(m_window->rect());
        break;
    case QEvent::Shortcut:
        // A shortcut of a page under the top layer is not the user's to reach.
        if (m_filteringShortcuts) {
            auto* owner = qobject_cast<QWidget*>(watched->parent());
            PresentedLayer* top = topLayer();
            if (owner && top && owner->window() == m_window && !holds(top, owner))
                return true;
        }
        break;
    default:
        break;
    }
    return false;
}

void PresentationStack::sync() {
    if (m_syncing) {
        m_syncAgain = true;
        return;
    }
    {
        const QScopedValueRollback<bool> syncing(m_syncing, true);
        do {
            m_syncAgain = false;
            if (!m_window->isVisible())
                break;
            for (PresentedLayer* layer : QList<PresentedLayer*>(m_layers)) {
                if (!m_layers.contains(layer))
                    continue;
                const bool shown = placeShown(*layer);
                if (shown != layer->isVisible()) {
                    layer->applyShown(shown);
                    m_orderChanged = m_orderChanged || shown;
                }
            }
            if (m_orderChanged) {
                m_orderChanged = false;
                for (PresentedLayer* layer : std::as_const(m_layers)) {
                    if (layer->isVisible())
                        layer->raise();
                }
            }
        } while (m_syncAgain);
    }
    if (!m_window->isVisible())
        return;
    focusTop();
    const bool filter = topLayer() != nullptr;
    if (filter != m_filteringShortcuts) {
        m_filteringShortcuts = filter;
        if (filter)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }
}

void PresentationStack::focusTop() {
    PresentedLayer* top = topLayer();
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused->window() != m_window)
        focused = nullptr;
    if (!top) {
        if (!m_top)
            return;
        // The pages have the input again: the focus goes back where it was before the first layer came.
        m_top = nullptr;
        QWidget* back = m_pageFocus;
        m_pageFocus = nullptr;
        if (back && back->isVisible() && back->isEnabled() && !insideLayer(back))
            back->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    if (!m_top && focused && !insideLayer(focused))
        m_pageFocus = focused;
    m_top = top;
    if (holds(top, focused))
        return;
    QWidget* target = top->focusWidget();
    if (!canTakeFocus(target, top))
        target = firstTabStop(top);
    (target ? target : top)->setFocus(Qt::ActiveWindowFocusReason);
}

void PresentationStack::confineFocus(QWidget* now) {
    if (m_syncing || !m_window->isVisible())
        return;
    PresentedLayer* top = topLayer();
    if (!top || (now && now->window() != m_window) || holds(top, now))
        return;
    focusTop();
}

} // namespace qv
