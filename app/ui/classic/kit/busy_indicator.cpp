#include "ui/classic/kit/busy_indicator.h"

#include "ui/classic/kit/theme_provider.h"

#include <QPainter>
#include <QTimer>

namespace qv::kit {

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("busy_indicator"));
    setFixedSize(36, 36);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 20) % 360;
        update();
    });
    m_timer->start(50);
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ThemeX::color(ColorRole::primary), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(rect().adjusted(4, 4, -4, -4), -m_angle * 16, 270 * 16);
}

} // namespace qv::kit
