#include "ui/new/kit/confirm_swiper.h"

#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/new_primary_button.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace qv::newui {

// ---- FlowingText ----

FlowingText::FlowingText(const QString& text, QWidget* parent)
    : QWidget(parent), m_text(text), m_animation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("flowing_text"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(kitFont(16, 400, 0.5));
    m_animation->setStartValue(-1.0);
    m_animation->setEndValue(2.0);
    m_animation->setLoopCount(-1);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_sweep = v.toReal();
        update();
    });
}

void FlowingText::setOpacity(qreal opacity) {
    m_opacity = std::clamp<qreal>(opacity, 0, 1);
    update();
}

bool FlowingText::isSweeping() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

QSize FlowingText::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + 2, metrics.height()};
}

void FlowingText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A looping animation of no length would spin: with animations off the band stays out of sight.
    const int ms = animationMs(kSweepMs);
    if (ms > 0) {
        m_animation->setDuration(ms);
        m_animation->start();
    }
}

void FlowingText::hideEvent(QHideEvent* event) {
    m_animation->stop();
    QWidget::hideEvent(event);
}

void FlowingText::paintEvent(QPaintEvent*) {
    if (m_opacity <= 0 || size().isEmpty())
        return;
    const qreal dpr = devicePixelRatioF();
    QImage layer((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::TextAntialiasing);
        lp.setFont(font());
        lp.setPen(themeColor(kit::ColorRole::primary));
        lp.drawText(rect(), Qt::AlignCenter, m_text);
        // Alignment -1 is the text's left edge and 1 its right edge.
        const QFontMetricsF metrics(font());
        const qreal textWidth = metrics.horizontalAdvance(m_text);
        const qreal left = (width() - textWidth) / 2;
        auto at = [&](qreal alignment) { return left + (alignment + 1) / 2 * textWidth; };
        QLinearGradient band(at(2 * m_sweep - 1), 0, at(2 * m_sweep), 0);
        band.setColorAt(0, Qt::transparent);
        band.setColorAt(0.5, roleOrSurface(kit::ColorRole::surfaceContainerHighest));
        band.setColorAt(1, Qt::transparent);
        lp.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        lp.fillRect(rect(), band);
    }
    QPainter p(this);
    p.setOpacity(m_opacity);
    p.drawImage(QPointF(0, 0), layer);
}

// ---- ConfirmSwiper ----

namespace {
ConfirmSwiper::AccessibilityProbe& probe() {
    static ConfirmSwiper::AccessibilityProbe current = [] { return QAccessible::isActive(); };
    return current;
}
constexpr qreal kKeyStep = 16;

// Drawn above the hint; the swiper itself follows the pointer.
class Knob : public QWidget {
public:
    explicit Knob(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("confirm_swiper_knob"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(int(ConfirmSwiper::kKnobSize), int(ConfirmSwiper::kKnobSize));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(kit::ColorRole::primary));
        p.drawEllipse(QRectF(rect()));
        KitIcon::arrowForward().paint(p, QRectF(rect()).adjusted(12, 12, -12, -12),
                                      themeColor(kit::ColorRole::onPrimary));
    }
};
} // namespace

ConfirmSwiper::AccessibilityProbe ConfirmSwiper::setAccessibilityProbe(AccessibilityProbe p) {
    AccessibilityProbe previous = probe();
    probe() = p ? std::move(p) : [] { return QAccessible::isActive(); };
    return previous;
}

bool ConfirmSwiper::accessibleNavigation() {
    return probe()();
}

ConfirmSwiper::ConfirmSwiper(const QString& swipeText, const QString& buttonText,
                             std::function<void()> onConfirm, QWidget* parent)
    : QWidget(parent), m_swipeText(swipeText), m_onConfirm(std::move(onConfirm)) {
    setObjectName(QStringLiteral("confirm_swiper"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (accessibleNavigation()) {
        m_button = new NewPrimaryButton(
            buttonText, themeColor(kit::ColorRole::primary), themeColor(kit::ColorRole::onPrimary),
            [this] {
                if (m_onConfirm)
                    m_onConfirm();
            },
            this);
        m_button->setObjectName(QStringLiteral("confirm_swiper_button"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_button, 0, Qt::AlignVCenter);
        return;
    }
    // One node for accessibility services, labelled with the hint; the inner parts are not announced.
    setAccessibleName(swipeText);
    setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus(this);
    setCursor(Qt::OpenHandCursor);
    m_hint = new FlowingText(swipeText, this);
    m_knob = new Knob(this);
    refreshHint();
}

qreal ConfirmSwiper::maxDrag() const {
    return width() - kKnobSize - kInset;
}

QRectF ConfirmSwiper::knobRect() const {
    return {m_dragPosition, (height() - kKnobSize) / 2, kKnobSize, kKnobSize};
}

QSize ConfirmSwiper::sizeHint() const {
    // Offered no width of its own (a free-standing or scrolling row), it takes a share of the window.
    const QWidget* w = window();
    const int windowWidth = w && w != this ? w->width() : 420;
    return {static_cast<int>(std::lround(windowWidth * kUnboundedShare)), kHeight};
}

void ConfirmSwiper::dragBy(qreal dx) {
    if (m_button)
        return;
    m_dragPosition = std::clamp(m_dragPosition + dx, kInset, std::max(kInset, maxDrag()));
    refreshHint();
    update();
}

void ConfirmSwiper::endDrag() {
    if (m_button)
        return;
    const bool confirmed = m_dragPosition >= maxDrag() - kSlack;
    m_dragPosition = kInset;
    refreshHint();
    update();
    if (confirmed && m_onConfirm)
        m_onConfirm();
}

void ConfirmSwiper::refreshHint() {
    if (!m_hint)
        return;
    m_hint->setGeometry(rect());
    const QRectF knob = knobRect();
    m_knob->move(int(std::lround(knob.left())), int(std::lround(knob.top())));
    const qreal travel = maxDrag();
    m_hint->setOpacity(travel > 0 ? 1 - m_dragPosition / travel : 1);
}

void ConfirmSwiper::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_dragPosition = std::clamp(m_dragPosition, kInset, std::max(kInset, maxDrag()));
    refreshHint();
}

void ConfirmSwiper::mousePressEvent(QMouseEvent* event) {
    if (m_button || event->button() != Qt::LeftButton || !knobRect().contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_lastX = event->position().x();
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void ConfirmSwiper::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging)
        return;
    const qreal x = event->position().x();
    dragBy(x - m_lastX);
    m_lastX = x;
}

void ConfirmSwiper::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    endDrag();
}

void ConfirmSwiper::keyPressEvent(QKeyEvent* event) {
    if (m_button || event->key() != Qt::Key_Right) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_dragging = true;
    dragBy(kKeyStep);
}

void ConfirmSwiper::keyReleaseEvent(QKeyEvent* event) {
    if (m_button || event->key() != Qt::Key_Right || event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    if (m_dragging) {
        m_dragging = false;
        endDrag();
    }
}

void ConfirmSwiper::paintEvent(QPaintEvent*) {
    if (m_button)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track behind the knob is cut away as it moves: the clip starts 4 left of the knob.
    const qreal clipLeft = std::clamp<qreal>(m_dragPosition - kInset, 0, width());
    QPainterPath clip;
    clip.addRoundedRect(QRectF(clipLeft, 0, width() - clipLeft, height()), 28, 28);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(track.intersected(clip), roleOrSurface(kit::ColorRole::surfaceContainerLowest));
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(themeColor(kit::ColorRole::primary), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1, height() / 2.0 - 1);
    }
}

} // namespace qv::newui
