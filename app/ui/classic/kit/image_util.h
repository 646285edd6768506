#pragma once
// Images by asset path or web address. A web address is fetched only through the loader in the options,
// and never while it is blocked (the built-in Tor is on): the Tor logo stands in for it then.

#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/kit/web_image.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace qv::kit {

namespace ImageUtil {

struct Options {
    double borderRadius = 0;
    // A fit leaves both sizes to it; otherwise the given height and width (35 when none) apply.
    bool fit = false;
    std::optional<int> height = std::nullopt;
    std::optional<int> width = std::nullopt;
    std::optional<ColorRole> svgImageColor = std::nullopt;
    // Fetches a web image; none shows one as failed.
    WebImageLoaderPtr webImageLoader = nullptr;
};

// The path that will be drawn for a path: the Tor logo for a web address while the loader is blocked.
QString resolvedPath(const QString& path, const WebImageLoader* loader = nullptr);
QWidget* getImageFromPath(const QString& path, const Options& options = {}, QWidget* parent = nullptr);

// The image in one colour: the colour replaces the image's own wherever it paints, its alpha stays.
QImage tinted(const QImage& image, const QColor& color);

} // namespace ImageUtil

} // namespace qv::kit
