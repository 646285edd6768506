#pragma once
// A QR code of a text (an address or a payment request) with a logo over its centre. The code uses the
// highest error-correction level, so the logo, which hides about 6 % of it, does not stop scanners.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace qv::kit {

struct QrImageOptions {
    int size = 100;
    QColor foregroundColor = Qt::black;
    QColor backgroundColor = Qt::white;
    std::optional<int> version = std::nullopt; // none: the smallest version that holds the data
    std::optional<QString> embeddedImagePath = std::nullopt;
    std::optional<QString> badgeImageOnEmbeddedImagePath = std::nullopt;
    std::optional<QString> semanticsLabel = std::nullopt;
};

// The modules of an encoded code; empty when the data does not fit (or the version is out of range).
struct QrMatrix {
    int width = 0;
    std::vector<bool> dark; // row-major, width * width

    bool isEmpty() const { return width == 0; }
    bool at(int x, int y) const { return dark[static_cast<size_t>(y * width + x)]; }
};
QrMatrix encodeQr(const QString& data, std::optional<int> version);

class QrImage : public QWidget {
    // Its own meta-object: findChild<QrImage*> must not take any other widget for one.
    Q_OBJECT

public:
    // Space around the code in the background colour, so that scanners find its edge.
    static constexpr int kQuietMargin = 12;
    // The logo when no embedded image is named: the product's own token icon.
    static inline const QString kProductLogoPath = QStringLiteral("assets/icons/corvane.svg");

    explicit QrImage(const QString& data, QrImageOptions options = {}, QWidget* parent = nullptr);

    const QString& data() const { return m_data; }
    const QrImageOptions& options() const { return m_options; }
    bool hasCode() const { return !m_matrix.isEmpty(); }
    int moduleCount() const { return m_matrix.width; }
    // Side of the logo over the centre: 0.24 of the size.
    int logoSize() const;
    QWidget* logo() const { return m_logo; }
    QWidget* badge() const { return m_badge; }

    QSize sizeHint() const override { return {m_options.size, m_options.size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_data;
    QrImageOptions m_options;
    QrMatrix m_matrix;
    QWidget* m_logo = nullptr;
    QWidget* m_badge = nullptr;
};

} // namespace qv::kit
