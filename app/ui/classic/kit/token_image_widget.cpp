#include "ui/classic/kit/token_image_widget.h"

#include "core_services/print_v.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/theme_provider.h"

#include <QBuffer>
#include <QFile>
#include <QFutureWatcher>
#include <QImageReader>
#include <QLayout>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent>

#include <stdexcept>

namespace qv::kit {

namespace {

QHash<QString, IconShape>& cache() {
    static QHash<QString, IconShape> shapes;
    return shapes;
}

int& analyses() {
    static int count = 0;
    return count;
}

// A web address loses its query and fragment in the log: they may carry keys.
void logFailure(const QString& path, const QString& error) {
    QString shown = path;
    if (path.startsWith(QStringLiteral("http")))
        shown =
            QUrl(path).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
    printV(QStringLiteral("TokenImageWidget: failed to analyze ") + shown + QStringLiteral(": ") + error);
}

} // namespace

IconShape shapeForTransparentShare(double share) {
    if (share > 0.15 && share < 0.3)
        return IconShape::alreadyCircular;
    if (share >= 0.3)
        return IconShape::hollowNeedsBackdrop;
    return IconShape::clipOnly;
}

double transparentShareOf(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid())
        throw std::runtime_error(reader.errorString().toStdString());
    // A header that promises a huge image is refused before anything is allocated for it.
    if (qint64(size.width()) * size.height() > TokenImageLimits::kMaxPixels)
        throw std::runtime_error("image of " + std::to_string(size.width()) + "x" +
                                 std::to_string(size.height()) + " is too large");
    if (size.width() > TokenImageLimits::kAnalysisSide || size.height() > TokenImageLimits::kAnalysisSide)
        reader.setScaledSize(size.scaled(TokenImageLimits::kAnalysisSide, TokenImageLimits::kAnalysisSide,
                                         Qt::KeepAspectRatio));
    QImage image;
    if (!reader.read(&image))
        throw std::runtime_error(reader.errorString().toStdString());
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const qint64 pixels = qint64(rgba.width()) * rgba.height();
    if (pixels == 0)
        return 0;
    qint64 transparent = 0;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* line = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x)
            transparent += line[4 * x + 3] < 128 ? 1 : 0;
    }
    return double(transparent) / double(pixels);
}

TokenImageWidget::TokenImageWidget(const QString& imagePath, qreal size, std::function<QWidget*()> fallback,
                                   QWidget* parent, WebImageLoaderPtr loader)
    : QWidget(parent), m_path(imagePath), m_size(size), m_fallback(std::move(fallback)),
      m_loader(std::move(loader)) {
    setObjectName(QStringLiteral("token_image"));
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    rebuildBase();
    resolveShape();
}

const QHash<QString, IconShape>& TokenImageWidget::shapeCache() {
    return cache();
}

int TokenImageWidget::analysisCount() {
    return analyses();
}

void TokenImageWidget::clearShapeCacheForTests() {
    cache().clear();
}

QSize TokenImageWidget::sizeHint() const {
    return size();
}

void TokenImageWidget::setImagePath(const QString& imagePath) {
    if (imagePath == m_path)
        return;
    m_path = imagePath;
    rebuildBase();
    resolveShape();
}

void TokenImageWidget::rebuildBase() {
    delete m_base;
    QovaImageOptions o;
    o.width = width();
    o.height = height();
    o.fit = BoxFit::cover;
    o.filterQuality = FilterQuality::high;
    o.borderRadius = 24;
    o.errorWidget = m_fallback;
    o.webImageLoader = m_loader;
    m_base = new QovaImageWidget(m_path, o, this);
    // Drawn through the shape's clip by this widget, not on its own.
    m_base->hide();
    connect(m_base, &QovaImageWidget::stateChanged, this, [this] { update(); });
}

void TokenImageWidget::resolveShape() {
    const QString path = m_path;
    const auto found = cache().constFind(path);
    if (found == cache().constEnd()) {
        analyze(path);
        return;
    }
    if (*found != m_shape) {
        m_shape = *found;
        update();
    }
    emit shapeResolved(m_shape);
}

void TokenImageWidget::analyze(const QString& path) {
    ++analyses();
    const QPointer<TokenImageWidget> self(this);
    // Whatever happens to the widget meanwhile, the result fills the cache.
    const auto finish = [self, path](IconShape shape, bool keep) {
        if (keep)
            cache().insert(path, shape);
        if (self && self->m_path == path) {
            self->m_shape = shape;
            self->update();
            emit self->shapeResolved(shape);
        }
    };
    const auto decode = [finish, path](QByteArray bytes) {
        // Decoding is slow for large files: it runs off the UI thread, which only gets the share.
        auto* watcher = new QFutureWatcher<QString>;
        auto share = std::make_shared<double>(0);
        QObject::connect(watcher, &QFutureWatcher<QString>::finished, watcher,
                         [watcher, share, finish, path] {
                             const QString error = watcher->result();
                             watcher->deleteLater();
                             if (!error.isEmpty()) {
                                 logFailure(path, error);
                                 finish(IconShape::clipOnly, true);
                                 return;
                             }
                             finish(shapeForTransparentShare(*share), true);
                         });
        watcher->setFuture(QtConcurrent::run([bytes = std::move(bytes), share]() -> QString {
            try {
                *share = transparentShareOf(bytes);
                return {};
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
        }));
    };

    if (path.toLower().endsWith(QStringLiteral(".svg"))) {
        finish(IconShape::alreadyCircular, true);
        return;
    }
    if (path.startsWith(QStringLiteral("assets/"))) {
        QFile file(QStringLiteral(":/") + path);
        if (!file.open(QIODevice::ReadOnly)) {
            logFailure(path, file.errorString());
            finish(IconShape::clipOnly, true);
            return;
        }
        decode(file.readAll());
        return;
    }
    if (!path.startsWith(QStringLiteral("http"))) {
        finish(IconShape::clipOnly, true);
        return;
    }
    const QUrl url(path);
    if (url.scheme() != QStringLiteral("https")) {
        logFailure(path, QStringLiteral("only https images are fetched"));
        finish(IconShape::clipOnly, true);
        return;
    }
    if (!m_loader) {
        logFailure(path, QStringLiteral("no image loader"));
        finish(IconShape::clipOnly, false);
        return;
    }
    // The request is tied to the cache, not to the widget: an analysis outlives its widget.
    static QObject* keeper = new QObject;
    const bool started =
        m_loader->fetch(url, keeper, [decode, finish, path](std::optional<QByteArray> bytes) {
            if (!bytes) {
                logFailure(path, QStringLiteral("the image could not be loaded"));
                finish(IconShape::clipOnly, true);
                return;
            }
            decode(std::move(*bytes));
        });
    if (!started) {
        // Nothing may be requested now (Tor): the shape is left undecided for a later component.
        logFailure(path, QStringLiteral("web images are blocked"));
        finish(IconShape::clipOnly, false);
    }
}

void TokenImageWidget::paintEvent(QPaintEvent*) {
    if (!m_base)
        return;
    const qreal dpr = devicePixelRatioF();
    QImage base((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    base.setDevicePixelRatio(dpr);
    base.fill(Qt::transparent);
    // The base is never shown on its own: its layout is brought up to date for the drawing.
    if (QLayout* layout = m_base->layout()) {
        layout->setGeometry(m_base->rect());
        layout->activate();
    }
    m_base->render(&base, QPoint(), QRegion(), QWidget::DrawChildren);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    switch (m_shape) {
    case IconShape::alreadyCircular:
        break;
    case IconShape::clipOnly:
        p.setClipPath(circle);
        break;
    case IconShape::hollowNeedsBackdrop:
        p.fillPath(circle, Qt::white);
        p.setClipPath(circle);
        break;
    }
    p.drawImage(QPointF(0, 0), base);
}

TokenChainDisplay::TokenChainDisplay(CryptoCurrency::Ptr currency, qreal size, QWidget* parent,
                                     WebImageLoaderPtr loader)
    : QWidget(parent) {
    setObjectName(QStringLiteral("token_chain_display"));
    // At 30: the icon 30 wide in a box of 35.25, the badge 10.5 with 2 around it; other sizes in scale.
    const qreal scale = size / 30;
    const int box = static_cast<int>(std::ceil(35.25 * scale));
    setFixedSize(box, box);
    QovaImageOptions o;
    o.width = static_cast<int>(std::lround(size));
    o.height = static_cast<int>(std::lround(size));
    o.borderRadius = 24;
    o.webImageLoader = loader;
    m_icon = new QovaImageWidget(currency ? currency->iconPath().value_or(QString()) : QString(), o, this);
    m_icon->move(0, 0);
    const QString badgePath = currency ? currency->chainIconPath().value_or(QString()) : QString();
    // A network whose badge picture is not shipped gets no badge rather than an empty frame.
    if (badgePath.isEmpty() || !QFile::exists(QStringLiteral(":/") + badgePath))
        return;
    const qreal inset = 2 * scale;
    const qreal badgeSide = 10.5 * scale;
    const int frame = static_cast<int>(std::ceil(badgeSide + 2 * inset));
    m_badge = new QWidget(this);
    m_badge->setObjectName(QStringLiteral("token_chain_badge"));
    m_badge->setGeometry(box - frame, box - frame, frame, frame);
    m_badge->setStyleSheet(
        QStringLiteral("QWidget#token_chain_badge { background: white; border: 1px solid black; "
                       "border-radius: %1px; }")
            .arg(5 * scale));
    m_badge->setAttribute(Qt::WA_StyledBackground);
    QovaImageOptions b;
    b.width = static_cast<int>(std::lround(badgeSide));
    b.height = static_cast<int>(std::lround(badgeSide));
    b.color = Qt::black;
    b.colorFilter = ImageColorFilter{Qt::black, QPainter::CompositionMode_SourceIn};
    b.borderRadius = 24;
    auto* image = new QovaImageWidget(badgePath, b, m_badge);
    image->move(int(inset), int(inset));
}

} // namespace qv::kit
