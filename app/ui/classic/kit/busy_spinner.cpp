#include "ui/classic/kit/busy_spinner.h"

#include "ui/classic/kit/theme_provider.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace qv::kit {

BusySpinner::BusySpinner(int diameter, ColorRole color, QWidget* parent, int strokeWidth)
    : QWidget(parent), m_diameter(diameter), m_color(color), m_strokeWidth(strokeWidth),
      m_timer(new QTimer(this)) {
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusySpinner::setColor(const QColor& color) {
    m_ownColor = color;
    update();
}

void BusySpinner::showEvent(QShowEvent*) {
    m_timer->start();
}

void BusySpinner::hideEvent(QHideEvent*) {
    m_timer->stop();
}

void BusySpinner::paintEvent(QPaintEvent*) {
    const qreal d = std::min<qreal>(m_diameter, std::min(width(), height()) - m_strokeWidth);
    if (d <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_ownColor.isValid() ? m_ownColor : ThemeX::color(m_color), m_strokeWidth, Qt::SolidLine,
                  Qt::RoundCap));
    p.drawArc(QRectF(width() / 2.0 - d / 2, height() / 2.0 - d / 2, d, d), -m_angle * 16, 270 * 16);
}

BusyIndicator::BusyIndicator(QWidget* parent) : BusySpinner(28, ColorRole::primary, parent, 4) {
    setObjectName(QStringLiteral("busy_indicator"));
    setFixedSize(36, 36);
}

} // namespace qv::kit
