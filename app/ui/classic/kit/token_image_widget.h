#pragma once
// A currency or token icon as a round badge. Icons come in every form (already round, square, thin
// outlines), so the shape is decided once per image path from the decoded pixels: shown unchanged,
// clipped to a circle, or laid on a white disc; the decision is kept for the rest of the run.
// TokenChainDisplay is a coin's icon with the small badge of its network in a corner.

#include "core/crypto_currency.h"
#include "ui/classic/kit/web_image.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

namespace qv::kit {

class QovaImageWidget;

enum class IconShape { alreadyCircular, clipOnly, hollowNeedsBackdrop };

// The shape a transparent share gives: above 0.15 and below 0.3 already round, 0.3 or more needs the
// disc, anything else is clipped.
IconShape shapeForTransparentShare(double share);

// Decoding bounds of the analysis: a file whose image would take more than kMaxPixels is refused before
// decoding; larger images are decoded scaled to fit kAnalysisSide.
struct TokenImageLimits {
    static constexpr qint64 kMaxPixels = 4096LL * 4096LL;
    static constexpr int kAnalysisSide = 256;
};

// The share of pixels whose alpha is below 128, decoded from an image file with the bounds above.
// Throws std::runtime_error with the reason when the bytes cannot be decoded or are too large.
double transparentShareOf(const QByteArray& bytes);

class TokenImageWidget : public QWidget {
    Q_OBJECT
public:
    // `loader` fetches web images (https only for the analysis); none requests nothing.
    TokenImageWidget(const QString& imagePath, qreal size, std::function<QWidget*()> fallback = {},
                     QWidget* parent = nullptr, WebImageLoaderPtr loader = nullptr);

    // A new path resolves again: from the cache at once, else by a new analysis.
    void setImagePath(const QString& imagePath);
    const QString& imagePath() const { return m_path; }
    IconShape shape() const { return m_shape; }
    QovaImageWidget* base() const { return m_base; }
    qreal badgeSize() const { return m_size; }

    // The process-wide decisions, by path; never emptied while the application runs.
    static const QHash<QString, IconShape>& shapeCache();
    // How many analyses have been started in this run.
    static int analysisCount();
    // For tests that need a clean start.
    static void clearShapeCacheForTests();

    QSize sizeHint() const override;

signals:
    void shapeResolved(qv::kit::IconShape shape);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resolveShape();
    void rebuildBase();
    void analyze(const QString& path);

    QString m_path;
    qreal m_size;
    std::function<QWidget*()> m_fallback;
    WebImageLoaderPtr m_loader;
    IconShape m_shape = IconShape::clipOnly;
    QovaImageWidget* m_base = nullptr;
};

class TokenChainDisplay : public QWidget {
    Q_OBJECT
public:
    TokenChainDisplay(CryptoCurrency::Ptr currency, qreal size = 30, QWidget* parent = nullptr,
                      WebImageLoaderPtr loader = nullptr);

    QWidget* badge() const { return m_badge; }
    QovaImageWidget* icon() const { return m_icon; }

private:
    QovaImageWidget* m_icon;
    QWidget* m_badge = nullptr;
};

} // namespace qv::kit
