#pragma once
// The one element through which pages draw an icon or picture: an application asset ("assets/...") or
// a web address, SVG or raster. Web images are fetched only through ProxyWrapper; while the built-in
// Tor is on, the Tor logo is drawn instead and nothing is requested.

#include "ui/classic/kit/web_image.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QSvgRenderer;

namespace qv::kit {

// How an image fills its box.
enum class BoxFit { fill, contain, cover, fitWidth, fitHeight, none, scaleDown };
enum class FilterQuality { none, low, medium, high };

// Where the image of `source` size lands in `box`; the result may reach beyond the box (cover, none).
QRectF fittedRect(const QSizeF& source, const QRectF& box, BoxFit fit, Qt::Alignment alignment);

struct ImageColorFilter {
    QColor color;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceIn;
};

struct QovaImageOptions {
    std::optional<int> height = std::nullopt;
    std::optional<int> width = std::nullopt;
    // None: SVGs contain, web rasters cover, asset rasters only scale down.
    std::optional<BoxFit> fit = std::nullopt;
    // A tint; for SVGs it becomes a source-in filter when no colorFilter is given.
    std::optional<QColor> color = std::nullopt;
    std::optional<ImageColorFilter> colorFilter = std::nullopt;
    Qt::Alignment alignment = Qt::AlignCenter;
    bool allowDrawingOutsideViewBox = false;
    FilterQuality filterQuality = FilterQuality::medium;
    // Corner radius of the error element.
    double borderRadius = 24;
    // Builds the element shown in the error element instead of the error icon.
    std::function<QWidget*()> errorWidget = nullptr;
    // Fetches a web image; none shows one as failed.
    WebImageLoaderPtr webImageLoader = nullptr;
};

class QovaImageWidget : public QWidget {
    Q_OBJECT
public:
    enum class Source { none, assetVector, assetRaster, networkVector, networkRaster };
    enum class State { loading, vector, raster, emptyBox, error };

    explicit QovaImageWidget(const QString& imagePath, QovaImageOptions options = {},
                             QWidget* parent = nullptr);
    ~QovaImageWidget() override;

    const QString& imagePath() const { return m_imagePath; }
    Source source() const { return m_source; }
    State state() const { return m_state; }
    // True when a web image gave way to the Tor logo.
    bool showsTorLogo() const { return m_torLogo; }

    QSize sizeHint() const override;

signals:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadAssetVector(const QString& path);
    void loadAssetRaster();
    void loadNetwork();
    void onNetworkBytes(const std::optional<QByteArray>& bytes);
    void setState(State state);
    void paintVector(QPainter& painter);
    void paintRaster(QPainter& painter);
    std::optional<ImageColorFilter> svgFilter() const;

    QString m_imagePath;
    QovaImageOptions m_options;
    Source m_source = Source::none;
    State m_state = State::error;
    bool m_torLogo = false;
    std::unique_ptr<QSvgRenderer> m_svg;
    std::optional<QPicture> m_picture;
    QImage m_image;
    QWidget* m_loading = nullptr;
    QWidget* m_error = nullptr;
};

} // namespace qv::kit
