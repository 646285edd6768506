#include "ui/new/kit/modern_button.h"

#include <QPainterPath>
#include <QTextLayout>

namespace qv::newui {

ModernButton::ModernButton(qreal size, ModernButtonOptions options, QWidget* parent)
    : QAbstractButton(parent), m_size(size), m_options(std::move(options)) {
    setObjectName(m_options.iconPath.isEmpty() ? m_options.icon.name : m_options.iconPath);
    setFont(kitFont(12, 400));
    // One node for accessibility: the icon and caption are not announced apart.
    setAccessibleName(m_options.semanticLabel.value_or(m_options.label));
    setEnabled(static_cast<bool>(m_options.onPressed));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus(this);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_options.onPressed)
            m_options.onPressed();
    });
}

qreal ModernButton::iconSize() const {
    if (m_options.iconSize)
        return *m_options.iconSize;
    return m_options.iconPath.isEmpty() ? m_size * 2 / 3 : m_size;
}

QColor ModernButton::iconColor() const {
    return m_options.iconColor.value_or(themeColor(kit::ColorRole::primary));
}

QColor ModernButton::backgroundColor() const {
    return m_options.backgroundColor.value_or(roleOrSurface(kit::ColorRole::surfaceContainer));
}

QSize ModernButton::sizeHint() const {
    const int side = static_cast<int>(std::ceil(m_size));
    if (m_options.label.isEmpty())
        return {side, side};
    const QFontMetrics metrics(font());
    // The laid-out line's height, which counts every typeface the label falls back to (a Burmese or Urdu
    // label stands taller than the first family's own height).
    QTextLayout layout(m_options.label, font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int lineHeight = std::max(metrics.height(), int(std::ceil(line.height())));
    return {std::max(side, metrics.horizontalAdvance(m_options.label)), side + kLabelGap + lineHeight};
}

void ModernButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box((width() - m_size) / 2, 0, m_size, m_size);
    QPainterPath shape;
    // A radius of the full size on a square of that size is a circle.
    shape.addRoundedRect(box, m_size / 2, m_size / 2);
    p.fillPath(shape, backgroundColor());
    if (isDown())
        p.fillPath(shape, withAlpha(iconColor(), 30));
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(iconColor(), 2));
        p.drawEllipse(box.adjusted(2, 2, -2, -2));
    }
    const qreal side = iconSize();
    const QRectF iconBox(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    QColor ink = iconColor();
    if (!isEnabled())
        ink = withAlpha(ink, 128);
    if (!m_options.iconPath.isEmpty())
        paintTintedSvg(p, m_options.iconPath, iconBox, ink);
    else if (!m_options.icon.isNull())
        m_options.icon.paint(p, iconBox, ink);
    if (!m_options.label.isEmpty()) {
        p.setPen(themeColor(kit::ColorRole::onSurface));
        p.setFont(font());
        p.drawText(QRectF(0, m_size + kLabelGap, width(), height() - m_size - kLabelGap),
                   Qt::AlignHCenter | Qt::AlignTop, m_options.label);
    }
}

} // namespace qv::newui
