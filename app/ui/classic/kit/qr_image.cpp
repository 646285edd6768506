#include "ui/classic/kit/qr_image.h"

#include "ui/classic/kit/qova_image_widget.h"

#include <QPainter>

#include <qrencode.h>

#include <cmath>

namespace qv::kit {

namespace {

// A token's image on a white disc, the logo when the caller names one.
class TokenImage : public QWidget {
public:
    TokenImage(const QString& path, int side, QWidget* parent) : QWidget(parent) {
        auto* image = new QovaImageWidget(path, {.height = side, .width = side}, this);
        image->move(0, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(rect()));
    }
};

} // namespace

QrMatrix encodeQr(const QString& data, std::optional<int> version) {
    QrMatrix matrix;
    if (version && (*version < 1 || *version > 40))
        return matrix;
    const QByteArray utf8 = data.toUtf8();
    // 8-bit mode keeps the text byte for byte; the library picks a larger version when it must.
    QRcode* code = QRcode_encodeData(static_cast<int>(utf8.size()),
                                     reinterpret_cast<const unsigned char*>(utf8.constData()),
                                     version.value_or(0), QR_ECLEVEL_H);
    if (!code)
        return matrix;
    // A fixed version that cannot hold the data is grown by the library; that is not what was asked.
    if (!version || code->version == *version) {
        matrix.width = code->width;
        matrix.dark.resize(static_cast<size_t>(code->width) * static_cast<size_t>(code->width));
        for (size_t i = 0; i < matrix.dark.size(); ++i)
            matrix.dark[i] = (code->data[i] & 1) != 0;
    }
    QRcode_free(code);
    return matrix;
}

QrImage::QrImage(const QString& data, QrImageOptions options, QWidget* parent)
    : QWidget(parent), m_data(data), m_options(std::move(options)),
      m_matrix(encodeQr(data, m_options.version)) {
    setFixedSize(m_options.size, m_options.size);
    setAccessibleName(m_options.semanticsLabel.value_or(QStringLiteral("QR code")));

    const int side = logoSize();
    // The product's own mark unless the caller names a token image.
    QWidget* logo = m_options.embeddedImagePath
                        ? static_cast<QWidget*>(new TokenImage(*m_options.embeddedImagePath, side, this))
                        : new QovaImageWidget(kProductLogoPath, {.height = side, .width = side}, this);
    logo->setObjectName(QStringLiteral("qr_image_logo_key"));
    logo->setGeometry((m_options.size - side) / 2, (m_options.size - side) / 2, side, side);
    m_logo = logo;
    if (m_options.badgeImageOnEmbeddedImagePath) {
        auto* badge =
            new QovaImageWidget(*m_options.badgeImageOnEmbeddedImagePath, {.height = 24, .width = 24}, this);
        badge->setObjectName(QStringLiteral("qr_image_badge_key"));
        badge->setGeometry(logo->geometry().right() + 1 - 24, logo->geometry().bottom() + 1 - 24, 24, 24);
        m_badge = badge;
    }
}

int QrImage::logoSize() const {
    return static_cast<int>(std::lround(m_options.size * 0.3 * 0.8));
}

void QrImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_options.backgroundColor);
    if (m_matrix.isEmpty())
        return;
    const double inner = m_options.size - 2.0 * kQuietMargin;
    if (inner <= 0)
        return;
    const double scale = inner / m_matrix.width;
    // Module edges are rounded from one shared grid, so neighbouring dark modules meet without a seam.
    auto edge = [&](int i) { return kQuietMargin + static_cast<int>(std::lround(i * scale)); };
    for (int y = 0; y < m_matrix.width; ++y) {
        for (int x = 0; x < m_matrix.width; ++x) {
            if (!m_matrix.at(x, y))
                continue;
            painter.fillRect(QRect(QPoint(edge(x), edge(y)), QPoint(edge(x + 1) - 1, edge(y + 1) - 1)),
                             m_options.foregroundColor);
        }
    }
}

} // namespace qv::kit
