#include "ui/new/kit/bordered_svg_icon.h"

#include "ui/new/kit/kit_style.h"

#include <cmath>

namespace qv::newui {

BorderedSvgIcon::BorderedSvgIcon(const QString& iconPath, qreal size, qreal borderWidth, QWidget* parent)
    : QWidget(parent), m_path(iconPath), m_size(size), m_border(borderWidth) {
    setObjectName(QStringLiteral("bordered_svg_icon"));
    const int side = static_cast<int>(std::ceil(boxSize()));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BorderedSvgIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), QSizeF(boxSize(), boxSize()));
    paintTintedSvg(p, m_path, box, themeColor(kit::ColorRole::surface));
    const QRectF icon(box.center() - QPointF(m_size / 2, m_size / 2), QSizeF(m_size, m_size));
    paintTintedSvg(p, m_path, icon, themeColor(kit::ColorRole::onSurface));
}

} // namespace qv::newui
