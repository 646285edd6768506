#include "ui/new/home/home_fade.h"

#include "ui/new/kit/kit_style.h"

#include <qvreactive/reactive.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>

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

} // namespace qv::newui
