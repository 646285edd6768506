#include "ui/new/kit/modal_navigator.h"

#include "core_services/print_v.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/kit/kit_style.h"

#include <QDialog>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qv::newui {

// Drawn over the stack while a page slides: the page coming in over the one going, each as it looked,
// so neither has to be laid out at a moving place. It takes the pointer for that moment.
class SlideLayer : public QWidget {
public:
    explicit SlideLayer(QWidget* parent) : QWidget(parent), m_animation(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("modal_navigator_slide"));
        hide();
        // Fast at first, slowing to rest, as the platform's page slide.
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.18, 1.0), QPointF(0.04, 1.0), QPointF(1, 1));
        m_animation->setEasingCurve(curve);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
        connect(m_animation, &QVariantAnimation::finished, this, &QWidget::hide);
    }

    void start(QPixmap below, QPixmap above, bool forward, int ms) {
        // Forward: the new page comes in over the old; back: the old page leaves over the new.
        m_below = std::move(below);
        m_above = std::move(above);
        m_forward = forward;
        m_animation->stop();
        m_animation->setDuration(ms);
        raise();
        show();
        m_animation->start();
    }
    bool isRunning() const { return m_animation->state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent*) override {
        const qreal t = m_animation->currentValue().toReal();
        // Progress of the page above towards its resting place.
        const qreal in = m_forward ? t : 1 - t;
        const qreal w = width();
        QPainter p(this);
        p.fillRect(rect(), themeColor(kit::ColorRole::surface));
        p.drawPixmap(QPointF(-w / 3 * in, 0), m_below);
        p.drawPixmap(QPointF(w * (1 - in), 0), m_above);
    }

private:
    QVariantAnimation* m_animation;
    QPixmap m_below;
    QPixmap m_above;
    bool m_forward = true;
};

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
        printV(QStringLiteral("route ") + settings.name.value_or(QStringLiteral("null")));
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
    m_slide = new SlideLayer(this);
    connect(m_navigator, &Navigator::aboutToChangeRoute, this, &ModalNavigator::beforeRouteChange);
    connect(m_navigator, &Navigator::routeChanged, this, &ModalNavigator::afterRouteChange);
}

ModalNavigator::~ModalNavigator() {
    // The stack empties itself as it goes, after this navigator's own parts are gone.
    disconnect(m_navigator, nullptr, this, nullptr);
}

bool ModalNavigator::isSliding() const {
    return m_slide->isRunning();
}

void ModalNavigator::beforeRouteChange() {
    // A replacement is a removal and a push: the page seen before both is the one that leaves.
    if (!m_leaving.isNull() || !isVisible() || animationMs(kSlideMs) <= 0)
        return;
    if (QWidget* page = m_navigator->currentWidget()) {
        m_leaving = page->grab();
        m_depthBefore = m_navigator->depth();
    }
}

void ModalNavigator::afterRouteChange() {
    if (m_leaving.isNull())
        return;
    QPixmap leaving = std::move(m_leaving);
    m_leaving = QPixmap();
    QWidget* page = m_navigator->currentWidget();
    if (!page)
        return;
    m_slideForward = m_navigator->depth() >= m_depthBefore;
    // The page that arrives is drawn once it has its size and layout.
    page->resize(m_navigator->size());
    if (QLayout* layout = page->layout())
        layout->activate();
    const QPixmap arriving = page->grab();
    m_slide->setGeometry(m_navigator->geometry());
    if (m_slideForward)
        m_slide->start(leaving, arriving, true, animationMs(kSlideMs));
    else
        m_slide->start(arriving, leaving, false, animationMs(kSlideMs));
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
