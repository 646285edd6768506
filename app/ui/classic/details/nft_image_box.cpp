#include "ui/classic/details/nft_image_box.h"

#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/theme_provider.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace qv {

NFTImageBox::NFTImageBox(const std::optional<QString>& address, int radius, bool outlined,
                         kit::WebImageLoaderPtr loader, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_outlined(outlined) {
    setObjectName(QStringLiteral("nft_image_box"));
    if (address && !address->isEmpty()) {
        kit::QovaImageOptions options;
        options.fit = kit::BoxFit::cover;
        options.borderRadius = radius;
        options.webImageLoader = std::move(loader);
        m_image = new kit::QovaImageWidget(*address, std::move(options), this);
        m_image->setObjectName(QStringLiteral("nft_image"));
    }
}

void NFTImageBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_image)
        return;
    m_image->setGeometry(rect());
    // The picture never paints past the rounded corners.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    m_image->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void NFTImageBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(kit::ThemeX::color(kit::ColorRole::surfaceContainerHigh));
    painter.setPen(m_outlined ? QPen(kit::ThemeX::color(kit::ColorRole::outlineVariant), 1) : Qt::NoPen);
    painter.drawRoundedRect(box, m_radius, m_radius);
}

NFTImageWidget::NFTImageWidget(const std::optional<QString>& address, kit::WebImageLoaderPtr loader,
                               QWidget* parent)
    : NFTImageBox(address, 24, true, std::move(loader), parent) {
    setObjectName(QStringLiteral("nft_image_widget"));
    setMinimumHeight(120);
}

bool NFTImageWidget::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        follow();
    return NFTImageBox::event(event);
}

bool NFTImageWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Resize)
        setFixedHeight(int(m_window->height() / kHeightDivisor));
    return NFTImageBox::eventFilter(watched, event);
}

void NFTImageWidget::follow() {
    QWidget* top = window();
    if (top == this || top == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = top;
    m_window->installEventFilter(this);
    setFixedHeight(int(m_window->height() / kHeightDivisor));
}

} // namespace qv
