#include "ui/classic/kit/mobile_scanner.h"

#include "app_core/exception_handler.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace qv::kit {

TextureView::TextureView(channels::TextureRegistry* registry, std::int64_t textureId, QSizeF cameraSize,
                         QWidget* parent)
    : QWidget(parent), m_registry(registry), m_textureId(textureId), m_cameraSize(cameraSize) {
    setObjectName(QStringLiteral("mobile_scanner_texture"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Frames are announced on the thread that publishes them; the repaint is queued to this one.
    m_listener = m_registry->addFrameListener(
        [this, alive = std::weak_ptr<bool>(m_alive), id = textureId](std::int64_t published) {
            if (published != id)
                return;
            QMetaObject::invokeMethod(
                this,
                [this, alive] {
                    if (!alive.expired())
                        update();
                },
                Qt::QueuedConnection);
        });
}

TextureView::~TextureView() {
    m_registry->removeFrameListener(m_listener);
    m_alive.reset();
}

void TextureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const std::optional<channels::TextureFrame> frame = m_registry->currentFrame(m_textureId);
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return;
    const QImage image(reinterpret_cast<const uchar*>(frame->pixels.constData()), frame->width, frame->height,
                       frame->bytesPerLine, QImage::Format_ARGB32);
    // The camera's size sets the picture's shape; it covers the view and is cut at the edges.
    const QSizeF source = m_cameraSize.isEmpty() ? QSizeF(image.size()) : m_cameraSize;
    const QSizeF covered = source.scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - covered.width()) / 2, (height() - covered.height()) / 2, covered.width(),
                        covered.height());
    painter.setClipRect(rect());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    ++m_framesPainted;
}

QWidget* buildCameraView(const MobileScannerPlatform& platform, channels::TextureRegistry* registry,
                         QSizeF cameraSize, QWidget* parent) {
    const std::optional<std::int64_t> id = platform.textureId();
    if (!id || registry == nullptr)
        return new QWidget(parent);
    return new TextureView(registry, *id, cameraSize, parent);
}

MobileScanner::MobileScanner(std::shared_ptr<MobileScannerController> controller,
                             std::function<void(const BarcodeCapture&)> onDetect,
                             channels::TextureRegistry* registry, QWidget* parent)
    : QWidget(parent), m_controller(std::move(controller)), m_registry(registry) {
    setObjectName(QStringLiteral("mobile_scanner"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_subscription = m_controller->barcodes().listen(std::move(onDetect));
    m_listener = m_controller->addListener([this] { rebuild(); });
    rebuild();
    ExceptionHandler::runGuarded(m_controller->start());
}

MobileScanner::~MobileScanner() {
    m_controller->removeListener(m_listener);
    m_subscription->cancel();
    if (!m_controller->isDisposed())
        ExceptionHandler::runGuarded(m_controller->stop());
}

void MobileScanner::rebuild() {
    const MobileScannerState& state = m_controller->value();
    const Shown next = !state.isInitialized ? Shown::blank : state.error ? Shown::error : Shown::camera;
    delete m_cameraView;
    m_cameraView = nullptr;
    m_shown = next;
    if (next == Shown::camera) {
        m_cameraView = buildCameraView(m_controller->platform(), m_registry, state.size, this);
        m_cameraView->setGeometry(rect());
        m_cameraView->show();
    }
    update();
}

void MobileScanner::resizeEvent(QResizeEvent*) {
    if (m_cameraView)
        m_cameraView->setGeometry(rect());
}

void MobileScanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_shown != Shown::error)
        return;
    // The error icon: a white disc with the exclamation mark cut out of it.
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = 24;
    const QRectF disc(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    QPainterPath icon;
    icon.addEllipse(disc);
    QPainterPath mark;
    mark.addRect(QRectF(disc.center().x() - 1.25, disc.top() + 5.5, 2.5, 8));
    mark.addRect(QRectF(disc.center().x() - 1.25, disc.top() + 15.5, 2.5, 2.5));
    painter.fillPath(icon.subtracted(mark), Qt::white);
}

} // namespace qv::kit
