#include "ui/new/kit/copy_wrapper.h"

#include "core/qt_timer_scheduler.h"
#include "l10n/texts.h"
#include "ui/classic/kit/ui_utils.h"

#include <haptics/haptics.h>

#include <QAccessibleWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

// One node for accessibility services: a button when copying is by tap, with the hint, and a "Copy"
// action of its own, also when a long press copies.
class CopyWrapperAccessible : public QAccessibleWidget {
public:
    explicit CopyWrapperAccessible(CopyWrapper* w)
        : QAccessibleWidget(w, w->copiesByTap() ? QAccessible::Button : QAccessible::Grouping) {}

    QStringList actionNames() const override {
        QStringList names;
        if (wrapper()->copiesByTap())
            names << pressAction();
        if (wrapper()->copiesByAnyGesture())
            names << CopyWrapper::copyActionName();
        return names;
    }
    void doAction(const QString& name) override {
        if ((name == pressAction() && wrapper()->copiesByTap()) ||
            (name == CopyWrapper::copyActionName() && wrapper()->copiesByAnyGesture()))
            wrapper()->copy();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    CopyWrapper* wrapper() const { return static_cast<CopyWrapper*>(widget()); }
};

QAccessibleInterface* copyWrapperFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("qv::newui::CopyWrapper") && object && object->isWidgetType())
        return new CopyWrapperAccessible(static_cast<CopyWrapper*>(object));
    return nullptr;
}

} // namespace

QString CopyWrapper::copyActionName() {
    return S::current().copy();
}

CopyWrapper::CopyWrapper(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_longPress(new QTimer(this)) {
    static const bool installed = [] {
        QAccessible::installFactory(copyWrapperFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("copy_wrapper"));
    if (!m_options.scheduler && !reactive::defaultScheduler()) {
        m_ownScheduler = std::make_unique<QtTimerScheduler>();
        m_options.scheduler = m_ownScheduler.get();
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(m_longPress, &QTimer::timeout, this, [this] {
        m_longPressFired = true;
        if (m_options.longPressToCopy)
            copy();
    });
    if (copiesByAnyGesture()) {
        // One node for accessibility services: a button when copying is by tap, with the hint either way.
        setAccessibleDescription(m_options.longPressToCopy ? S::current().long_press_to_copy()
                                                           : S::current().copy());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    rebuild();
}

CopyWrapper::~CopyWrapper() {
    *m_alive = false;
}

void CopyWrapper::rebuild() {
    // The old view may be handling the press that copied: it goes once that press is over.
    if (m_view) {
        m_view->removeEventFilter(this);
        m_view->hide();
        m_view->deleteLater();
        m_view = nullptr;
    }
    if (m_options.actionBuilder) {
        std::function<void()> action;
        if (canCopy())
            action = [this] { copy(); };
        m_view = m_options.actionBuilder(m_copied, action);
    } else if (m_options.builder) {
        m_view = m_options.builder(m_copied);
    }
    if (!m_view)
        return;
    m_view->setParent(this);
    layout()->addWidget(m_view);
    m_view->show();
    if (copiesByAnyGesture()) {
        // The wrapper takes the presses that reach the view, also over its transparent parts.
        m_view->installEventFilter(this);
        for (QWidget* child : m_view->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Announced while copied: screen readers hear the new name as a live region's change.
    setAccessibleName(m_copied ? S::current().copied() : QString());
}

void CopyWrapper::copy() {
    if (!m_options.clipboardData)
        return;
    kit::ClipboardUtil::setSensitiveDataToClipboard(*m_options.clipboardData, false);
    qvhaptics::haptics().impact(qvhaptics::Impact::medium);
    m_copied = true;
    rebuild();
    reactive::Scheduler* scheduler = m_options.scheduler ? m_options.scheduler : reactive::defaultScheduler();
    // Each copy schedules its own reset, so the look ends 1.2 s after the first of quick copies.
    scheduler->schedule(std::chrono::milliseconds(kCopiedMs), [this, alive = std::weak_ptr<bool>(m_alive)] {
        if (auto a = alive.lock(); !a || !*a)
            return;
        if (!m_copied)
            return;
        m_copied = false;
        rebuild();
    });
}

bool CopyWrapper::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_view)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_longPressFired = false;
            m_longPress->start();
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const bool held = m_longPressFired;
            m_longPress->stop();
            if (!held && !m_options.longPressToCopy &&
                m_view->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                copy();
        }
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv::newui

namespace qv::newui {

void CopyWrapper::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (copiesByAnyGesture() && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        copy();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace qv::newui
