#include "ui/classic/kit/qova_image_widget.h"

#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/image_util.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/web_image.h"

#include <QFile>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::kit {

namespace {

const QString kAssetPrefix = QStringLiteral("assets/");

QString resourcePath(const QString& assetPath) {
    return QStringLiteral(":/") + assetPath;
}

// A box in the highest surface-container colour holding the caller's element or an error-outline icon.
class ErrorElement : public QWidget {
public:
    ErrorElement(double radius, QWidget* custom, QWidget* parent) : QWidget(parent), m_radius(radius) {
        setObjectName(QStringLiteral("qova_image_error"));
        if (custom) {
            auto* layout = new QVBoxLayout(this);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(custom, 0, Qt::AlignCenter);
        }
        m_icon = custom == nullptr;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.fillPath(box, ThemeX::color(ColorRole::surfaceContainerHighest));
        if (!m_icon)
            return;
        // The error-outline icon: a ring with an exclamation mark, 24 across including its padding.
        const QColor color = ThemeX::color(ColorRole::error);
        const QPointF c = QRectF(rect()).center();
        const qreal r = 10 - 1;
        p.setPen(QPen(color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, r, r);
        p.drawLine(QPointF(c.x(), c.y() - 5), QPointF(c.x(), c.y() + 1));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(c.x(), c.y() + 4.5), 1.2, 1.2);
    }

private:
    double m_radius;
    bool m_icon = true;
};

bool isVectorPath(const QString& path) {
    return path.toLower().endsWith(QStringLiteral(".svg"));
}

} // namespace

QRectF fittedRect(const QSizeF& source, const QRectF& box, BoxFit fit, Qt::Alignment alignment) {
    if (source.isEmpty() || box.isEmpty())
        return {};
    const qreal sx = box.width() / source.width();
    const qreal sy = box.height() / source.height();
    QSizeF size;
    switch (fit) {
    case BoxFit::fill:
        size = box.size();
        break;
    case BoxFit::contain:
        size = source * std::min(sx, sy);
        break;
    case BoxFit::cover:
        size = source * std::max(sx, sy);
        break;
    case BoxFit::fitWidth:
        size = source * sx;
        break;
    case BoxFit::fitHeight:
        size = source * sy;
        break;
    case BoxFit::none:
        size = source;
        break;
    case BoxFit::scaleDown:
        size = source * std::min<qreal>(1, std::min(sx, sy));
        break;
    }
    const qreal ax = alignment & Qt::AlignLeft ? 0 : alignment & Qt::AlignRight ? 1 : 0.5;
    const qreal ay = alignment & Qt::AlignTop ? 0 : alignment & Qt::AlignBottom ? 1 : 0.5;
    return {QPointF(box.left() + (box.width() - size.width()) * ax,
                    box.top() + (box.height() - size.height()) * ay),
            size};
}

QovaImageWidget::QovaImageWidget(const QString& imagePath, QovaImageOptions options, QWidget* parent)
    : QWidget(parent), m_imagePath(imagePath), m_options(std::move(options)) {
    setObjectName(QStringLiteral("qova_image"));
    if (m_options.width)
        setFixedWidth(*m_options.width);
    if (m_options.height)
        setFixedHeight(*m_options.height);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_loading = new BusySpinner(16, ColorRole::primary, this);
    m_loading->setObjectName(QStringLiteral("qova_image_loading"));
    m_error = new ErrorElement(m_options.borderRadius,
                               m_options.errorWidget ? m_options.errorWidget() : nullptr, this);
    layout->addWidget(m_loading);
    layout->addWidget(m_error);
    m_loading->hide();
    m_error->hide();

    if (m_imagePath.isEmpty()) {
        setState(State::error);
        return;
    }
    const bool vector = isVectorPath(m_imagePath);
    if (m_imagePath.startsWith(kAssetPrefix)) {
        m_source = vector ? Source::assetVector : Source::assetRaster;
        if (vector)
            loadAssetVector(m_imagePath);
        else
            loadAssetRaster();
        return;
    }
    m_source = vector ? Source::networkVector : Source::networkRaster;
    loadNetwork();
}

QovaImageWidget::~QovaImageWidget() = default;

void QovaImageWidget::loadAssetVector(const QString& path) {
    // The build may ship a pre-recorded drawing beside the SVG; the SVG itself is the fallback.
    QPicture picture;
    if (picture.load(resourcePath(path) + QStringLiteral(".vec")) && !picture.boundingRect().isEmpty()) {
        m_picture = picture;
        setState(State::vector);
        return;
    }
    auto renderer = std::make_unique<QSvgRenderer>();
    if (QFile::exists(resourcePath(path)) && renderer->load(resourcePath(path)) && renderer->isValid()) {
        m_svg = std::move(renderer);
        setState(State::vector);
        return;
    }
    setState(State::emptyBox);
}

void QovaImageWidget::loadAssetRaster() {
    m_image = QImage(resourcePath(m_imagePath));
    setState(m_image.isNull() ? State::error : State::raster);
}

void QovaImageWidget::loadNetwork() {
    const QUrl url(m_imagePath);
    if (!m_options.webImageLoader) {
        setState(State::error);
        return;
    }
    // Refused while Tor is on: nothing is requested then.
    if (!m_options.webImageLoader->fetch(
            url, this, [this](const std::optional<QByteArray>& bytes) { onNetworkBytes(bytes); })) {
        m_torLogo = true;
        loadAssetVector(kTorLogoPath);
        return;
    }
    setState(State::loading);
}

void QovaImageWidget::onNetworkBytes(const std::optional<QByteArray>& bytes) {
    if (!bytes) {
        setState(State::error);
        return;
    }
    if (m_source == Source::networkVector) {
        auto renderer = std::make_unique<QSvgRenderer>(*bytes);
        if (renderer->isValid()) {
            m_svg = std::move(renderer);
            setState(State::vector);
            return;
        }
        setState(State::error);
        return;
    }
    m_image = QImage::fromData(*bytes);
    setState(m_image.isNull() ? State::error : State::raster);
}

void QovaImageWidget::setState(State state) {
    m_state = state;
    m_loading->setVisible(state == State::loading);
    m_error->setVisible(state == State::error);
    updateGeometry();
    update();
    emit stateChanged();
}

QSize QovaImageWidget::sizeHint() const {
    QSize natural(24, 24);
    if (m_svg)
        natural = m_svg->defaultSize();
    else if (m_picture)
        natural = m_picture->boundingRect().size();
    else if (!m_image.isNull())
        natural = m_image.size();
    return {m_options.width.value_or(natural.width()), m_options.height.value_or(natural.height())};
}

std::optional<ImageColorFilter> QovaImageWidget::svgFilter() const {
    if (m_torLogo)
        return std::nullopt;
    if (m_options.colorFilter)
        return m_options.colorFilter;
    if (m_options.color)
        return ImageColorFilter{*m_options.color, QPainter::CompositionMode_SourceIn};
    return std::nullopt;
}

void QovaImageWidget::paintEvent(QPaintEvent*) {
    if (m_state != State::vector && m_state != State::raster)
        return;
    QPainter painter(this);
    // A hard edge: nothing is drawn beyond the widget.
    painter.setClipRect(rect());
    if (m_state == State::vector)
        paintVector(painter);
    else
        paintRaster(painter);
}

void QovaImageWidget::paintVector(QPainter& painter) {
    const QSizeF natural = m_svg ? m_svg->viewBoxF().size() : QSizeF(m_picture->boundingRect().size());
    const QRectF target = fittedRect(natural.isEmpty() && m_svg ? QSizeF(m_svg->defaultSize()) : natural,
                                     QRectF(rect()), m_options.fit.value_or(BoxFit::contain),
                                     m_torLogo ? Qt::AlignCenter : m_options.alignment);
    if (target.isEmpty())
        return;
    if (!m_options.allowDrawingOutsideViewBox)
        painter.setClipRect(target, Qt::IntersectClip);
    // Drawn on a layer of the widget's size, so that a filter touches only what the drawing paints.
    QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(devicePixelRatioF());
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        if (m_svg) {
            m_svg->render(&lp, target);
        } else {
            const QRectF from = m_picture->boundingRect();
            lp.translate(target.topLeft());
            lp.scale(target.width() / from.width(), target.height() / from.height());
            lp.translate(-from.topLeft());
            lp.drawPicture(0, 0, *m_picture);
        }
        if (const auto filter = svgFilter()) {
            lp.resetTransform();
            lp.setCompositionMode(filter->mode);
            lp.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), filter->color);
        }
    }
    painter.drawImage(QPointF(0, 0), layer);
}

void QovaImageWidget::paintRaster(QPainter& painter) {
    const BoxFit fit =
        m_options.fit.value_or(m_source == Source::networkRaster ? BoxFit::cover : BoxFit::scaleDown);
    const QRectF target = fittedRect(QSizeF(m_image.size()), QRectF(rect()), fit, Qt::AlignCenter);
    if (target.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_options.filterQuality != FilterQuality::none);
    if (!m_options.color) {
        painter.drawImage(target, m_image);
        return;
    }
    painter.drawImage(target, ImageUtil::tinted(m_image, *m_options.color));
}

} // namespace qv::kit
