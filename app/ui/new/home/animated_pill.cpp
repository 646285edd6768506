#include "ui/new/home/animated_pill.h"

#include "ui/new/kit/kit_style.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace qv::newui {

namespace {

QFont pillFont() {
    return kitFont(AnimatedPill::kLabelSize, QFont::Medium);
}

} // namespace

AnimatedPill::AnimatedPill(QWidget* bar) : QWidget(bar), m_animation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("animated_pill"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal t = value.toReal();
        m_left = m_fromLeft + (m_toLeft - m_fromLeft) * t;
        m_width = m_fromWidth + (m_toWidth - m_fromWidth) * t;
        place();
    });
}

void AnimatedPill::setTarget(qreal left, qreal width, const QColor& pillColor, const QColor& textColor,
                             const QString& label, bool animate) {
    m_pill = pillColor;
    m_text = textColor;
    m_label = label;
    const bool moves = left != m_toLeft || width != m_toWidth;
    m_toLeft = left;
    m_toWidth = width;
    if (animate && moves && m_width > 0 && animationMs(kAnimationMs) > 0) {
        m_animation->stop();
        m_fromLeft = m_left;
        m_fromWidth = m_width;
        m_animation->setDuration(animationMs(kAnimationMs));
        m_animation->start();
    } else if (!isAnimating()) {
        m_left = left;
        m_width = width;
    }
    place();
    update();
}

bool AnimatedPill::isAnimating() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

qreal AnimatedPill::labelScale() const {
    const qreal content = kIndent + QFontMetricsF(pillFont()).horizontalAdvance(m_label);
    return content <= 0 || content <= m_width ? 1.0 : std::max<qreal>(0.0, m_width / content);
}

void AnimatedPill::place() {
    const QWidget* bar = parentWidget();
    const int height = bar ? std::max(0, bar->height() - 2 * kVerticalInset) : 0;
    setGeometry(int(std::round(m_left)), kVerticalInset, int(std::ceil(m_width)), height);
}

void AnimatedPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const qreal radius = std::min(kRadius, box.height() / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    p.fillPath(shape, m_pill);
    p.setClipPath(shape);
    // The indent and the label as one centred row, shrunk as a whole when wider than the pill.
    const QFont font = pillFont();
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(m_label);
    const qreal scale = labelScale();
    p.translate(box.center());
    p.scale(scale, scale);
    const qreal rowWidth = kIndent + textWidth;
    p.setFont(font);
    p.setPen(m_text);
    p.drawText(
        QRectF(-rowWidth / 2 + kIndent, -box.height() / 2 / scale, textWidth + 1, box.height() / scale),
        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_label);
}

} // namespace qv::newui
