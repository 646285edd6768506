#include "ui/classic/kit/image_util.h"

#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/web_image.h"

#include <QFile>
#include <QPainter>
#include <QStackedLayout>
#include <QSvgRenderer>

namespace qv::kit {

namespace {

// A grey error-outline sign, centred.
class ErrorPlaceholder : public QWidget {
public:
    explicit ErrorPlaceholder(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("image_error_placeholder"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal d = std::min<qreal>(std::min(width(), height()), 24) - 4;
        const QRectF circle(QPointF(width() / 2.0 - d / 2, height() / 2.0 - d / 2), QSizeF(d, d));
        p.setPen(QPen(ThemeX::color(ColorRole::onSurfaceVariant), 2));
        p.drawEllipse(circle);
        p.drawLine(QPointF(circle.center().x(), circle.top() + d * 0.25),
                   QPointF(circle.center().x(), circle.top() + d * 0.55));
        p.drawPoint(QPointF(circle.center().x(), circle.top() + d * 0.72));
    }
};

// Fetches the image once, through the loader given; a spinner holds its place until it arrives or fails.
class NetworkImage : public QWidget {
public:
    NetworkImage(const QString& url, WebImageLoader* loader, QWidget* parent)
        : QWidget(parent), m_layout(new QStackedLayout(this)) {
        setObjectName(QStringLiteral("network_image"));
        auto* spinner = new BusySpinner(16, ColorRole::onSurfaceVariant, this);
        spinner->setObjectName(QStringLiteral("image_loading_placeholder"));
        m_layout->addWidget(spinner);
        const bool vector = url.endsWith(QStringLiteral(".svg"));
        const auto show = [this, vector](const std::optional<QByteArray>& data) {
            QImage image;
            if (data && vector) {
                QSvgRenderer renderer(*data);
                if (renderer.isValid()) {
                    image = QImage(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
                    image.fill(Qt::transparent);
                    QPainter p(&image);
                    renderer.render(&p);
                }
            } else if (data) {
                image.loadFromData(*data);
            }
            if (image.isNull()) {
                m_layout->addWidget(new ErrorPlaceholder(this));
            } else {
                m_image = image;
                m_layout->addWidget(new QWidget(this));
            }
            m_layout->setCurrentIndex(m_layout->count() - 1);
            update();
        };
        if (!loader)
            show(std::nullopt);
        else
            loader->fetch(QUrl(url), this, show);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_image.isNull())
            return;
        QPainter p(this);
        const QImage scaled = m_image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
    }

private:
    QStackedLayout* m_layout;
    QImage m_image;
};

} // namespace

QString ImageUtil::resolvedPath(const QString& path, const WebImageLoader* loader) {
    return isWebImagePath(path) && loader && loader->blocked() ? kTorLogoPath : path;
}

QImage ImageUtil::tinted(const QImage& image, const QColor& color) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), color);
    painter.end();
    return out;
}

QWidget* ImageUtil::getImageFromPath(const QString& path, const Options& options, QWidget* parent) {
    const QString resolved = resolvedPath(path, options.webImageLoader.get());
    QWidget* view;
    if (isWebImagePath(resolved)) {
        view = new NetworkImage(resolved, options.webImageLoader.get(), parent);
    } else if (QFile::exists(QStringLiteral(":/") + resolved)) {
        view = new AssetImage(
            resolved, resolved.endsWith(QStringLiteral(".svg")) ? options.svgImageColor : std::nullopt,
            parent);
        view->setProperty("cornerRadius", options.borderRadius);
    } else {
        view = new ErrorPlaceholder(parent);
    }
    view->setProperty("assetPath", resolved);
    if (!options.fit) {
        view->setFixedWidth(options.width.value_or(35));
        if (options.height)
            view->setFixedHeight(*options.height);
    }
    return view;
}

} // namespace qv::kit
