#include "ui/new/send/fade.h"

#include "ui/new/kit/kit_style.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

namespace qv::newui {

void fadeTo(QWidget* widget, bool shown, int ms) {
    auto* running =
        widget->findChild<QPropertyAnimation*>(QStringLiteral("fade"), Qt::FindDirectChildrenOnly);
    const int duration = animationMs(ms);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    const qreal from =
        running && effect ? effect->opacity() : (widget->isVisibleTo(widget->parentWidget()) ? 1 : 0);
    if (running) {
        running->stop();
        running->deleteLater();
    }
    if (duration == 0 || from == (shown ? 1 : 0)) {
        if (effect)
            widget->setGraphicsEffect(nullptr);
        widget->setVisible(shown);
        return;
    }
    effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(from);
    widget->setGraphicsEffect(effect);
    QPointer<QGraphicsOpacityEffect> kept(effect);
    widget->setVisible(true);
    // Showing lays the widget's owner out, which can fade the same widget again and so replace (and
    // delete) this effect: the later fade is then the one that runs.
    if (!kept || widget->graphicsEffect() != kept)
        return;
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setObjectName(QStringLiteral("fade"));
    animation->setDuration(duration);
    animation->setEndValue(shown ? 1.0 : 0.0);
    animation->setEasingCurve(shown ? QEasingCurve::OutCubic : QEasingCurve::InQuad);
    QObject::connect(animation, &QPropertyAnimation::finished, widget, [widget, shown, animation] {
        widget->setGraphicsEffect(nullptr);
        widget->setVisible(shown);
        animation->deleteLater();
    });
    animation->start();
}

} // namespace qv::newui
