#include "ui/classic/kit/modal_overlay.h"

#include "ui/classic/kit/theme_provider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv::kit {

ModalOverlay::ModalOverlay(QWidget* parent, bool barrierDismissible)
    : PresentedLayer(parent), m_barrierDismissible(barrierDismissible) {
    setModal(true);
    coverParent();
}

void ModalOverlay::coverParent() {
    if (QWidget* w = parentWidget())
        setGeometry(isWindow() ? QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) : w->rect());
}

void ModalOverlay::showEvent(QShowEvent* event) {
    coverParent();
    m_backdrop = QImage();
    PresentedLayer::showEvent(event);
}

void ModalOverlay::resizeEvent(QResizeEvent* event) {
    // What lies behind was laid out anew for the new size; the next paint takes it again.
    m_backdrop = QImage();
    PresentedLayer::resizeEvent(event);
}

void ModalOverlay::setBackdropBlur(bool on) {
    m_blurBackdrop = on;
    m_backdrop = QImage();
    update();
}

bool ModalOverlay::event(QEvent* event) {
    // The blurred picture goes under whatever the overlay (or a subclass) paints itself.
    if (event->type() == QEvent::Paint && m_blurBackdrop && !isWindow()) {
        if (m_backdrop.isNull() || m_backdrop.size() != size() * devicePixelRatio())
            m_backdrop = takeBackdrop();
        QPainter p(this);
        p.setClipRegion(static_cast<QPaintEvent*>(event)->region());
        p.drawImage(QPoint(0, 0), m_backdrop);
    }
    return PresentedLayer::event(event);
}

QImage ModalOverlay::takeBackdrop() const {
    QWidget* window = parentWidget();
    if (!window || size().isEmpty())
        return {};
    const qreal dpr = devicePixelRatio();
    QImage picture(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        // The window alone, then its children stacked below this overlay, in their order.
        window->render(&p, -pos(), QRegion(), QWidget::DrawWindowBackground);
        for (QObject* object : window->children()) {
            if (object == this)
                break;
            auto* child = qobject_cast<QWidget*>(object);
            if (!child || child->isWindow() || !child->isVisible())
                continue;
            child->render(&p, child->pos() - pos(), QRegion(),
                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
    }
    QImage blurred = gaussianBlur(picture, backdropBlurSigma * dpr);
    blurred.setDevicePixelRatio(dpr);
    return blurred;
}

QImage ModalOverlay::gaussianBlur(const QImage& image, qreal sigma) {
    if (image.isNull() || sigma <= 0)
        return image;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = source.width();
    const int h = source.height();
    // Weights in 16-bit fixed point over three standard deviations each side; they sum to exactly one.
    const int radius = int(std::ceil(sigma * 3));
    std::vector<double> exact(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += exact[i + radius] = std::exp(-double(i * i) / (2 * sigma * sigma));
    std::vector<quint32> weight(exact.size());
    quint32 total = 0;
    for (size_t i = 0; i < exact.size(); ++i)
        total += weight[i] = quint32(std::lround(exact[i] / sum * 65536));
    weight[radius] += 65536 - total;

    auto mix = [&](auto pixelAt, int count, QRgb* out, int stride) {
        for (int at = 0; at < count; ++at) {
            quint32 a = 0, r = 0, g = 0, b = 0;
            for (int i = -radius; i <= radius; ++i) {
                const QRgb px = pixelAt(std::clamp(at + i, 0, count - 1));
                const quint32 k = weight[i + radius];
                a += qAlpha(px) * k;
                r += qRed(px) * k;
                g += qGreen(px) * k;
                b += qBlue(px) * k;
            }
            out[at * stride] = qRgba(int((r + 32768) >> 16), int((g + 32768) >> 16),
                                     int((b + 32768) >> 16), int((a + 32768) >> 16));
        }
    };
    QImage across(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        mix([in](int x) { return in[x]; }, w, reinterpret_cast<QRgb*>(across.scanLine(y)), 1);
    }
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    const int stride = int(result.bytesPerLine() / sizeof(QRgb));
    const int acrossStride = int(across.bytesPerLine() / sizeof(QRgb));
    const auto* acrossBits = reinterpret_cast<const QRgb*>(across.constBits());
    auto* resultBits = reinterpret_cast<QRgb*>(result.bits());
    for (int x = 0; x < w; ++x) {
        mix([acrossBits, acrossStride, x](int y) { return acrossBits[y * acrossStride + x]; }, h,
            resultBits + x, stride);
    }
    return result;
}

void ModalOverlay::setScrim(const QColor& colour) {
    m_scrim = colour;
    update();
}

void ModalOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor scrim = m_scrim;
    if (!scrim.isValid()) {
        scrim = ThemeX::color(ColorRole::onSurface);
        scrim.setAlpha(25);
    }
    p.fillRect(rect(), scrim);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
    const bool onPanel = m_panel && m_panel->geometry().contains(event->position().toPoint());
    if (!onPanel && m_barrierDismissible)
        reject();
    event->accept();
}

} // namespace qv::kit
