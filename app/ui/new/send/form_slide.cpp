#include "ui/new/send/form_slide.h"

#include "ui/new/kit/kit_style.h"

#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

namespace qv::newui {

FormSlide* FormSlide::start(QWidget* form, QPixmap leaving, bool forward) {
    QWidget* holder = form ? form->parentWidget() : nullptr;
    const int ms = animationMs(kMs);
    if (!holder || leaving.isNull() || ms <= 0 || !form->isVisible())
        return nullptr;
    stopIn(holder);
    if (QLayout* layout = holder->layout())
        layout->activate();
    QPixmap arriving = form->grab();
    auto* slide = new FormSlide(form, std::move(leaving), std::move(arriving), forward);
    slide->m_animation->setDuration(ms);
    slide->m_animation->start();
    return slide;
}

void FormSlide::stopIn(QWidget* holder) {
    for (FormSlide* running : holder->findChildren<FormSlide*>(Qt::FindDirectChildrenOnly))
        running->finish();
}

FormSlide::FormSlide(QWidget* form, QPixmap leaving, QPixmap arriving, bool forward)
    : QWidget(form->parentWidget()), m_form(form), m_leaving(std::move(leaving)),
      m_arriving(std::move(arriving)), m_forward(forward), m_animation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("new_send_page_form_slide"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const qreal dpr = m_arriving.devicePixelRatio() > 0 ? m_arriving.devicePixelRatio() : 1;
    const int tallest = int(std::max(m_leaving.height(), m_arriving.height()) / dpr);
    setGeometry(form->x(), form->y(), form->width(), tallest);
    // The new form keeps its place and focus, unseen under the pictures.
    auto* hidden = new QGraphicsOpacityEffect(form);
    hidden->setOpacity(0);
    form->setGraphicsEffect(hidden);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toReal();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &FormSlide::finish);
    // A form rebuilt or gone meanwhile ends the slide.
    connect(form, &QObject::destroyed, this, [this] {
        m_form = nullptr;
        finish();
    });
    raise();
    show();
}

void FormSlide::finish() {
    m_animation->stop();
    if (m_form) {
        m_form->setGraphicsEffect(nullptr);
        disconnect(m_form, nullptr, this, nullptr);
        m_form = nullptr;
    }
    hide();
    deleteLater();
}

void FormSlide::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal side = (m_forward ? 1.2 : -1.2) * width();
    p.drawPixmap(QPointF(-side * m_progress, 0), m_leaving);
    p.drawPixmap(QPointF(side * (1 - m_progress), 0), m_arriving);
}

} // namespace qv::newui
