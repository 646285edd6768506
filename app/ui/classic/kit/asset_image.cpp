#include "ui/classic/kit/asset_image.h"

#include "ui/classic/kit/theme_provider.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace qv::kit {

AssetImage::AssetImage(const QString& path, std::optional<ColorRole> tint, QWidget* parent)
    : QWidget(parent), m_path(path), m_tint(tint) {
    setObjectName(QStringLiteral("asset_image"));
}

void AssetImage::paintEvent(QPaintEvent*) {
    const QString resource = QStringLiteral(":/") + m_path;
    if (!QFile::exists(resource))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Rounded corners clip the whole view.
    if (const double radius = property("cornerRadius").toDouble(); radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), radius, radius);
        p.setClipPath(clip);
    }
    if (!m_path.endsWith(QStringLiteral(".svg"))) {
        const QPixmap pixmap(resource);
        const QPixmap scaled = pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
        return;
    }
    QSvgRenderer renderer(resource);
    const QSizeF target = QSizeF(renderer.defaultSize()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF box((width() - target.width()) / 2, (height() - target.height()) / 2, target.width(),
                     target.height());
    if (!m_tint) {
        renderer.render(&p, box);
        return;
    }
    // The tint replaces the drawing's own colours where it paints.
    QImage image(box.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter ip(&image);
    renderer.render(&ip);
    ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
    ip.fillRect(image.rect(), ThemeX::color(*m_tint));
    ip.end();
    p.drawImage(box.topLeft(), image);
}

} // namespace qv::kit
