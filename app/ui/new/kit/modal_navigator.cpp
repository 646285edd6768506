#include "ui/new/kit/modal_navigator.h"

#include "core_services/print_v.h"
#include "ui/classic/routing/route_table.h"

#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::newui {

ModalNavigator::ModalNavigator(PageBuilder child, const RouteTable& routes, ModalHeightModes heightMode,
                               std::function<void()> onClose, QWidget* parent)
    : ModalNavigator(
          std::move(child), [&routes](const RouteSettings& settings) { return routes.createRoute(settings); },
          heightMode, std::move(onClose), parent) {}

ModalNavigator::ModalNavigator(PageBuilder child, RouteGenerator routes, ModalHeightModes heightMode,
                               std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_heightMode(heightMode), m_closeSheet(std::move(onClose)) {
    setObjectName(QStringLiteral("modal_navigator"));
    RouteGenerator generator = [this, child = std::move(child),
                                routes = std::move(routes)](const RouteSettings& settings) {
        printV(QStringLiteral("ModalNavigator: route ") + settings.name.value_or(QStringLiteral("null")));
        if (settings.name && *settings.name == QStringLiteral("/")) {
            PageRoute first = handleRouteWithPlatformAwareness(child);
            // The first page refuses back requests: leaving it closes the sheet.
            first.onBackRequest = [this] {
                closeSheet();
                return false;
            };
            return first;
        }
        return routes(settings);
    };
    m_navigator = new Navigator(std::move(generator), this);
    m_navigator->setObjectName(QStringLiteral("modal_navigator_stack"));
    m_navigator->setOnPopLast([this] { closeSheet(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    m_navigator->pushNamed(QStringLiteral("/"));
}

void ModalNavigator::back() {
    if (m_navigator->canPop())
        m_navigator->maybePop();
    else
        closeSheet();
}

void ModalNavigator::closeSheet() {
    if (m_closeSheet) {
        m_closeSheet();
        return;
    }
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->reject();
            return;
        }
    }
}

QSize ModalNavigator::sizeHint() const {
    if (m_heightMode == ModalHeightModes::fullScreen) {
        const QWidget* w = window();
        return {QWidget::sizeHint().width(), w && w != this ? w->height() : QWidget::sizeHint().height()};
    }
    if (m_measuredHeight)
        return {QWidget::sizeHint().width(), *m_measuredHeight};
    // Before the first frame: the first page's own height.
    QWidget* first = m_navigator->currentPage();
    return first ? first->sizeHint() : QWidget::sizeHint();
}

void ModalNavigator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_heightMode == ModalHeightModes::fullScreen) {
        if (const QWidget* w = window(); w && w != this)
            setFixedHeight(w->height());
        return;
    }
    if (!m_measuredHeight && !m_measureScheduled) {
        m_measureScheduled = true;
        // After the first frame has been laid out.
        QTimer::singleShot(0, this, [this] { measureOnce(); });
    }
}

void ModalNavigator::measureOnce() {
    if (m_measuredHeight || !isVisible())
        return;
    m_measuredHeight = height();
    setFixedHeight(*m_measuredHeight);
    updateGeometry();
}

bool ModalNavigator::event(QEvent* event) {
    // Escape is a back request inside the sheet; arrow keys never leave it.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            if (event->type() == QEvent::KeyPress)
                back();
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace qv::newui
