#include "ui/classic/kit/desktop_conventions.h"

#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/routing/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>

namespace qv::kit {

namespace {

const char* const kFocusFrame = "focusFrame";
const char* const kFocusFrameRole = "focusFrameRole";
const char* const kFocusFrameColor = "focusFrameColor";
const char* const kFocusFrameRadius = "focusFrameRadius";
const char* const kFocusFrameCircle = "focusFrameCircle";
const char* const kHovered = "kitHovered";
// Set while the control's focus came from the keyboard (Tab, Shift+Tab, a shortcut): not from a click,
// the window's activation, or a page that moved it when the focused control went away.
const char* const kKeyboardFocus = "kitKeyboardFocus";
// Set on controls that draw their own focus ring and only need to know where the focus came from.
const char* const kKeyboardFocusTracked = "kitKeyboardFocusTracked";

// Inset of the frame from the control's edge and its line width: the frame lies inside the shape, with
// a strip of the control's own background between it and the edge.
constexpr qreal kFrameInset = 3;
constexpr qreal kFrameWidth = 2;

std::optional<ColorRole> roleNamed(const QString& name) {
    for (int i = 0; i < kColorRoleCount; ++i) {
        if (colorRoleName(static_cast<ColorRole>(i)) == name)
            return static_cast<ColorRole>(i);
    }
    return std::nullopt;
}

// Drawn over the focused control as its child, so that it moves, clips and goes away with it.
class FocusFrameOverlay : public QWidget {
public:
    explicit FocusFrameOverlay(QWidget* control) : QWidget(control) {
        setObjectName(QStringLiteral("focus_frame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(control->rect());
        control->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QWidget* control = parentWidget();
        const ColorRole role =
            roleNamed(control->property(kFocusFrameRole).toString()).value_or(ColorRole::surface);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor own = control->property(kFocusFrameColor).value<QColor>();
        p.setPen(QPen(own.isValid() ? own : ThemeX::current().focusFrameColor(role), kFrameWidth));
        p.setBrush(Qt::NoBrush);
        const qreal half = kFrameWidth / 2;
        if (control->property(kFocusFrameCircle).toBool()) {
            // The keypad's circle: as wide as the shorter side less one pixel each way.
            const qreal side = std::min(width(), height()) - 2 - 2 * (kFrameInset + half);
            p.drawEllipse(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
            return;
        }
        const qreal radius = std::max<qreal>(0, control->property(kFocusFrameRadius).toReal() - kFrameInset);
        const QRectF frame = QRectF(rect()).adjusted(kFrameInset + half, kFrameInset + half,
                                                     -(kFrameInset + half), -(kFrameInset + half));
        p.drawRoundedRect(frame, radius, radius);
    }
};

// Marks the control while its focus came from the keyboard. Leaving the window keeps the mark, so the
// focus shows again when the window is back.
void markFocusReason(QWidget* control, const QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason)
        return;
    control->setProperty(kKeyboardFocus, event->gotFocus() && (reason == Qt::TabFocusReason ||
                                                               reason == Qt::BacktabFocusReason ||
                                                               reason == Qt::ShortcutFocusReason));
}

class KeyboardFocusMarker : public QObject {
public:
    static KeyboardFocusMarker& instance() {
        static KeyboardFocusMarker* marker = new KeyboardFocusMarker;
        return *marker;
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            markFocusReason(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event));
        return false;
    }

private:
    KeyboardFocusMarker() : QObject(QCoreApplication::instance()) {}
};

// Keeps one frame on the kit control that the keyboard focused. Focus that came by a click or by the
// window's activation shows none, so that the frame (and Return) always mean "where Tab left you".
class FocusFrameKeeper : public QObject {
public:
    static FocusFrameKeeper& instance() {
        static FocusFrameKeeper* keeper = new FocusFrameKeeper;
        return *keeper;
    }

    void follow(QWidget* control) {
        delete m_frame.data();
        if (control)
            m_frame = new FocusFrameOverlay(control);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* control = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
            setHovered(control, true);
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
        case QEvent::Hide:
            setHovered(control, false);
            break;
        case QEvent::FocusIn:
            markFocusReason(control, static_cast<QFocusEvent*>(event));
            if (control->property(kKeyboardFocus).toBool())
                follow(control);
            break;
        case QEvent::FocusOut:
            if (m_frame && m_frame->parentWidget() == control)
                follow(nullptr);
            markFocusReason(control, static_cast<QFocusEvent*>(event));
            break;
        default:
            break;
        }
        return false;
    }

private:
    FocusFrameKeeper() : QObject(QCoreApplication::instance()) {}

    static void setHovered(QWidget* control, bool hovered) {
        if (control->property(kHovered).toBool() == hovered)
            return;
        control->setProperty(kHovered, hovered);
        control->update();
    }

    QPointer<FocusFrameOverlay> m_frame;
};

bool isReturn(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

bool isBack(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Escape && mods == Qt::NoModifier) ||
           (key.key() == Qt::Key_Left && mods == Qt::AltModifier);
}

Navigator* navigatorAbove(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    }
    return nullptr;
}

int ancestorCount(const QWidget* widget) {
    int count = 0;
    for (const QWidget* w = widget; w; w = w->parentWidget())
        ++count;
    return count;
}

bool usable(const QWidget* w) {
    return w && w->isVisible() && w->isEnabled();
}

} // namespace

void setFocusFrame(QWidget* control, ColorRole background, FocusFrameShape shape) {
    FocusFrameKeeper& keeper = FocusFrameKeeper::instance();
    control->setProperty(kFocusFrame, true);
    control->setProperty(kFocusFrameRole, colorRoleName(background));
    control->setProperty(kFocusFrameColor, QVariant());
    control->setProperty(kFocusFrameRadius, shape.radius);
    control->setProperty(kFocusFrameCircle, shape.circle);
    control->setFocusPolicy(Qt::TabFocus);
    control->setAttribute(Qt::WA_Hover);
    control->installEventFilter(&keeper);
}

void trackKeyboardFocus(QWidget* control) {
    control->setProperty(kKeyboardFocusTracked, true);
    control->installEventFilter(&KeyboardFocusMarker::instance());
}

void setFocusFrame(QWidget* control, const QColor& frameColor, FocusFrameShape shape) {
    setFocusFrame(control, ColorRole::surface, shape);
    control->setProperty(kFocusFrameColor, frameColor);
}

bool hasKeyboardFocus(const QWidget* control) {
    const bool tracked =
        control->property(kFocusFrame).toBool() || control->property(kKeyboardFocusTracked).toBool();
    return control->hasFocus() && (!tracked || control->property(kKeyboardFocus).toBool());
}

bool isHovered(const QWidget* control) {
    return control->property(kHovered).toBool();
}

Interaction interactionOf(const QAbstractButton* control) {
    if (!control->isEnabled())
        return Interaction::normal;
    if (control->isDown())
        return Interaction::pressed;
    return isHovered(control) ? Interaction::hovered : Interaction::normal;
}

QList<QWidget*> visualFocusOrder(const QWidget* root) {
    struct Placed {
        QWidget* widget;
        QRect rect;
    };
    QList<QWidget*> candidates;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isEnabled() &&
            w->isVisibleTo(root))
            candidates.append(w);
    }
    // A control that holds others (the PIN entry holds its keys) comes just before them; only the
    // innermost ones are ordered by where they are.
    const auto holdsOthers = [&candidates](const QWidget* w) {
        return std::any_of(candidates.begin(), candidates.end(),
                           [w](const QWidget* other) { return other != w && w->isAncestorOf(other); });
    };
    std::vector<Placed> placed;
    for (QWidget* w : candidates) {
        if (!holdsOthers(w))
            placed.push_back({w, QRect(w->mapTo(root, QPoint(0, 0)), w->size())});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.rect.top() < b.rect.top(); });
    // Rows: a control joins the row when it starts above the middle of the row's first control.
    QList<QWidget*> order;
    for (size_t start = 0; start < placed.size();) {
        const QRect band = placed[start].rect;
        size_t end = start + 1;
        while (end < placed.size() && placed[end].rect.top() < band.top() + band.height() / 2)
            ++end;
        std::stable_sort(placed.begin() + static_cast<std::ptrdiff_t>(start),
                         placed.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const Placed& a, const Placed& b) { return a.rect.left() < b.rect.left(); });
        for (size_t i = start; i < end; ++i)
            order.append(placed[i].widget);
        start = end;
    }
    // Each holder goes in front of the first control it holds (outer holders first). A plain scroll area
    // is no stop once it holds controls: Tab goes straight to them, and the area scrolls to the one
    // focused; one that holds only text keeps its stop, so that the keyboard can scroll it.
    for (QWidget* holder : candidates) {
        if (!holdsOthers(holder) || holder->metaObject() == &QScrollArea::staticMetaObject)
            continue;
        const auto first = std::find_if(order.begin(), order.end(),
                                        [holder](const QWidget* w) { return holder->isAncestorOf(w); });
        order.insert(first == order.end() ? order.size() : first - order.begin(), holder);
    }
    return order;
}

DesktopKeys::DesktopKeys(QWidget* window) : QObject(window), m_window(window) {
    setObjectName(QStringLiteral("desktop_keys"));
    window->installEventFilter(this);
}

DesktopKeys* DesktopKeys::install(QWidget* window) {
    if (auto* existing = window->findChild<DesktopKeys*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new DesktopKeys(window);
}

QWidget* DesktopKeys::currentPage(QWidget* window) {
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused->window() == window) {
        for (QWidget* w = focused; w && w != window; w = w->parentWidget()) {
            if (qobject_cast<BasePage*>(w))
                return w;
        }
        if (Navigator* navigator = navigatorAbove(focused))
            return navigator->currentPage();
    }
    Navigator* innermost = nullptr;
    for (Navigator* navigator : window->findChildren<Navigator*>()) {
        if (!navigator->isVisible() || !navigator->currentPage())
            continue;
        if (!innermost || ancestorCount(navigator) > ancestorCount(innermost))
            innermost = navigator;
    }
    return innermost ? innermost->currentPage() : nullptr;
}

bool DesktopKeys::goBack(QWidget* window) {
    QWidget* page = currentPage(window);
    if (!page)
        return false;
    if (auto* base = qobject_cast<BasePage*>(page)) {
        if (QAbstractButton* back = base->backButton(); usable(back)) {
            back->click();
            return true;
        }
    }
    Navigator* navigator = navigatorAbove(page);
    if (!navigator || !navigator->currentPage())
        return false;
    QWidget* top = navigator->currentPage();
    if (top != page && !top->isAncestorOf(page))
        return false;
    return navigator->maybePop();
}

bool DesktopKeys::activate(QWidget* window) {
    auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (focused && focused->window() == window && usable(focused) && hasKeyboardFocus(focused)) {
        focused->click();
        return true;
    }
    auto* page = qobject_cast<BasePage*>(currentPage(window));
    QAbstractButton* button = page ? page->defaultButton() : nullptr;
    if (!usable(button))
        return false;
    button->click();
    return true;
}

bool DesktopKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window || event->type() != QEvent::KeyPress)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (isReturn(key))
        return activate(m_window);
    if (isBack(key)) {
        goBack(m_window);
        return true;
    }
    if ((key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) && !QApplication::focusWidget()) {
        QWidget* page = currentPage(m_window);
        const QList<QWidget*> order = page ? visualFocusOrder(page) : QList<QWidget*>();
        if (order.isEmpty())
            return false;
        const bool forward = key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier);
        (forward ? order.first() : order.last())
            ->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

} // namespace qv::kit
