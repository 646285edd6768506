#include "ui/new/home/home_fade.h"

#include "ui/new/kit/kit_style.h"

#include <qvreactive/reactive.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QVariant>
#include <QVariantAnimation>

#include <algorithm>

namespace qv::newui {

QWidget* crossFade(QWidget* widget, int ms, const std::function<void()>& change) {
    const int duration = animationMs(ms);
    if (!widget || !widget->isVisible() || duration <= 0 || widget->size().isEmpty()) {
        change();
        return nullptr;
    }
    // Painting reads observed values: the picture must not make them the caller's dependencies.
    const QPixmap before = reactive::untracked([&] { return widget->grab(); });
    change();
    auto* cover = new QLabel(widget);
    cover->setObjectName(QStringLiteral("cross_fade_cover"));
    // A picture only: taps and assistive technology reach the widget under it.
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    cover->setAccessibleName(QString());
    cover->setFocusPolicy(Qt::NoFocus);
    cover->setPixmap(before);
    cover->setGeometry(QRect(QPoint(0, 0), before.deviceIndependentSize().toSize()));
    auto* effect = new QGraphicsOpacityEffect(cover);
    effect->setOpacity(1);
    cover->setGraphicsEffect(effect);
    cover->show();
    cover->raise();
    auto* fade = new QPropertyAnimation(effect, "opacity", cover);
    fade->setDuration(duration);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(fade, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    return cover;
}

void growVisible(QWidget* widget, bool shown, int ms) {
    if (!widget)
        return;
    const char* const kRunning = "qvGrowAnimation";
    auto* running = widget->property(kRunning).value<QPropertyAnimation*>();
    const bool wasRunning = running != nullptr;
    if (running) {
        running->stop();
        delete running;
        widget->setProperty(kRunning, QVariant());
    }
    const int duration = animationMs(ms);
    const bool windowShown = widget->window() && widget->window()->isVisible();
    // The sizes it had before any animation, kept while one runs.
    const char* const kMin = "qvGrowMinimum";
    const char* const kMax = "qvGrowMaximum";
    if (!widget->property(kMin).isValid()) {
        widget->setProperty(kMin, widget->minimumHeight());
        widget->setProperty(kMax, widget->maximumHeight());
    }
    const int minimum = widget->property(kMin).toInt();
    const int maximum = widget->property(kMax).toInt();
    const auto restore = [widget, minimum, maximum, kMin, kMax] {
        widget->setMinimumHeight(minimum);
        widget->setMaximumHeight(maximum);
        widget->setProperty(kMin, QVariant());
        widget->setProperty(kMax, QVariant());
    };
    // Already where it should be: shown at its full size, or hidden.
    const bool settled = shown ? widget->isVisible() && !wasRunning : !widget->isVisible();
    if (duration <= 0 || !windowShown || settled) {
        restore();
        widget->setVisible(shown);
        return;
    }
    const int from = widget->isVisible() ? widget->height() : 0;
    int to = 0;
    if (shown) {
        const int hint = widget->hasHeightForWidth() ? widget->heightForWidth(widget->width())
                                                     : widget->sizeHint().height();
        to = std::clamp(std::max(hint, minimum), 0, maximum);
    }
    widget->setMinimumHeight(0);
    widget->setMaximumHeight(from);
    widget->setVisible(true);
    auto* grow = new QPropertyAnimation(widget, "maximumHeight", widget);
    grow->setDuration(duration);
    grow->setStartValue(from);
    grow->setEndValue(to);
    grow->setEasingCurve(QEasingCurve::OutCubic);
    widget->setProperty(kRunning, QVariant::fromValue(grow));
    QObject::connect(grow, &QPropertyAnimation::finished, widget, [widget, grow, shown, restore, kRunning] {
        widget->setProperty(kRunning, QVariant());
        grow->deleteLater();
        restore();
        widget->setVisible(shown);
    });
    grow->start();
}

Tween::Tween(QWidget* widget, int ms, double value)
    : QObject(widget), m_widget(widget), m_ms(ms), m_value(value), m_target(value),
      m_animation(new QVariantAnimation(this)) {
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { apply(v.toDouble()); });
}

bool Tween::running() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

void Tween::setTarget(double target) {
    if (target == m_target && (running() || m_value == target))
        return;
    m_target = target;
    m_animation->stop();
    const int duration = animationMs(m_ms);
    if (duration <= 0 || !m_widget->isVisible() || m_value == target) {
        apply(target);
        return;
    }
    m_animation->setDuration(duration);
    m_animation->setStartValue(m_value);
    m_animation->setEndValue(target);
    m_animation->start();
}

void Tween::jump(double value) {
    m_animation->stop();
    m_target = value;
    apply(value);
}

void Tween::apply(double value) {
    m_value = value;
    m_widget->update();
    if (m_onValue)
        m_onValue(value);
}

} // namespace qv::newui
