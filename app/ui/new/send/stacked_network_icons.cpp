#include "ui/new/send/stacked_network_icons.h"

#include "ui/new/home/home_painting.h"
#include "ui/new/kit/kit_style.h"

#include <QPainter>
#include <QPainterPath>

namespace qv::newui {

namespace {
constexpr qreal kBorder = 2;
constexpr qreal kInner = 2;
} // namespace

StackedNetworkIcons::StackedNetworkIcons(QStringList iconPaths, QWidget* parent)
    : QWidget(parent), m_iconPaths(std::move(iconPaths)) {
    setObjectName(QStringLiteral("stacked_network_icons"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

QSize StackedNetworkIcons::sizeHint() const {
    if (m_iconPaths.isEmpty())
        return {0, 0};
    return {int(m_iconPaths.size() - 1) * kStep + kIconSize, kIconSize};
}

void StackedNetworkIcons::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < m_iconPaths.size(); ++i) {
        const QRectF circle(i * kStep + kBorder / 2, kBorder / 2, kIconSize - kBorder, kIconSize - kBorder);
        painter.setPen(QPen(themeColor(kit::ColorRole::surface), kBorder));
        painter.setBrush(themeColor(kit::ColorRole::surfaceContainer));
        painter.drawEllipse(circle);
        const qreal inset = kBorder / 2 + kInner;
        const QRectF image = circle.adjusted(inset, inset, -inset, -inset);
        painter.save();
        QPainterPath clip;
        clip.addEllipse(image);
        painter.setClipPath(clip);
        paintAssetImage(painter, m_iconPaths[i], image);
        painter.restore();
    }
}

} // namespace qv::newui
