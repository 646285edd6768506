#pragma once
// What the newer interface's widgets share: animation durations that tests can shorten to nothing, text
// in a size and weight, theme colours with their fallbacks, and the few icons drawn in code.

#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace qv::newui {

// A duration of the design scaled by the process-wide factor: 1 in the application, 0 in most tests and
// in the gallery, which show where every animation ends.
int animationMs(int ms);
// The previous factor.
double setAnimationScale(double scale);

QFont kitFont(qreal size, int weight, qreal letterSpacing = 0);
QColor themeColor(kit::ColorRole role);
// The role's colour, or the surface colour when the theme has none for it.
QColor roleOrSurface(kit::ColorRole role);
// A colour with its alpha replaced (0..255).
QColor withAlpha(QColor color, int alpha);

// A label in a size, weight and colour; the style stays fixed once made.
QLabel* kitLabel(const QString& text, qreal size, int weight, const QColor& color, const QString& name,
                 QWidget* parent = nullptr);

// An icon drawn in code, named for the keys of the buttons that show it.
struct KitIcon {
    QString name;
    std::function<void(QPainter& painter, const QRectF& box, const QColor& color)> paint;

    bool isNull() const { return !paint; }
    static KitIcon close();
    static KitIcon backIos();
    static KitIcon arrowForward();
    static KitIcon check();
    static KitIcon checkCircle();
};

// The widgets draw their focus ring only while the keyboard (Tab, Backtab, a shortcut) gave them the
// focus, not after a click or the window's activation, as the classic kit's controls do.
using kit::hasKeyboardFocus;
using kit::trackKeyboardFocus;

// Paints an asset SVG into the box, fitted and tinted (source-in).
void paintTintedSvg(QPainter& painter, const QString& assetPath, const QRectF& box, const QColor& tint);

// An asset icon in a fixed square that lets clicks through: tinted, or in its own colours when `tint` is
// invalid (a coin or a logo).
QWidget* assetIcon(const QString& assetPath, int size, const QColor& tint, QWidget* parent = nullptr);

} // namespace qv::newui
