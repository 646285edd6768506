#include "ui/new/kit/directional_animated_switcher.h"

#include "ui/new/kit/kit_style.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace qv::newui {

DirectionalAnimatedSwitcher::DirectionalAnimatedSwitcher(int durationMs, QWidget* parent)
    : QWidget(parent), m_duration(durationMs) {
    setObjectName(QStringLiteral("directional_animated_switcher"));
}

bool DirectionalAnimatedSwitcher::isAnimating() const {
    return m_slide && m_slide->state() == QAbstractAnimation::Running;
}

void DirectionalAnimatedSwitcher::setChild(QWidget* child, int key) {
    if (!child)
        return;
    const bool first = m_child == nullptr;
    if (!first && key != m_key)
        m_forward = key > m_key;
    const bool sameKey = !first && key == m_key;
    if (m_slide) {
        m_slide->stop();
        delete m_slide;
        m_slide = nullptr;
    }
    delete m_outgoing;
    m_outgoing = first ? nullptr : m_child;
    m_child = child;
    m_key = key;
    m_child->setParent(this);
    m_child->setGeometry(rect());
    m_child->show();
    m_entryOffset = 0;
    if (!m_outgoing)
        return;
    if (sameKey) {
        // The same content again: swapped in place, nothing slides.
        delete m_outgoing;
        m_outgoing = nullptr;
        return;
    }
    const qreal side = m_forward ? 1.2 : -1.2;
    m_entryOffset = side;
    const int w = width();
    const int ms = animationMs(m_duration);
    if (ms <= 0 || w <= 0) {
        delete m_outgoing;
        m_outgoing = nullptr;
        return;
    }
    m_slide = new QParallelAnimationGroup(this);
    auto* in = new QPropertyAnimation(m_child, "pos", m_slide);
    in->setDuration(ms);
    in->setStartValue(QPoint(int(side * w), 0));
    in->setEndValue(QPoint(0, 0));
    in->setEasingCurve(QEasingCurve::InOutCubic);
    auto* out = new QPropertyAnimation(m_outgoing, "pos", m_slide);
    out->setDuration(ms);
    out->setStartValue(QPoint(0, 0));
    out->setEndValue(QPoint(int(-side * w), 0));
    out->setEasingCurve(QEasingCurve::InOutCubic);
    m_slide->addAnimation(in);
    m_slide->addAnimation(out);
    connect(m_slide, &QAbstractAnimation::finished, this, [this] {
        delete m_outgoing;
        m_outgoing = nullptr;
        // A resize during the slide was not applied to the moving child; it lands on the current size.
        if (m_child)
            m_child->setGeometry(rect());
    });
    m_slide->start();
}

QSize DirectionalAnimatedSwitcher::sizeHint() const {
    return m_child ? m_child->sizeHint() : QWidget::sizeHint();
}

void DirectionalAnimatedSwitcher::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_child && !isAnimating())
        m_child->setGeometry(rect());
}

} // namespace qv::newui
