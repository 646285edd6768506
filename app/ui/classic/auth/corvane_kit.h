#pragma once
// The product's design kit: the theme of its pages (text styles and component settings per brightness)
// and its building blocks (theme scope, panel, glyph, grid, metric, badge, asset icon). It holds no state
// and reads no settings: every piece takes its colours from the brightness in force when it is built.

#include "ui/classic/auth/corvane_colors.h"

#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QVBoxLayout;

namespace qv {

// A text in the product's look: pixel size, weight, letter spacing, colour, line height (0: the
// font's own) and families.
struct CorvaneTextStyle {
    CorvaneTextStyle(int size = 13, int weight = 400, qreal letterSpacing = 0, QColor color = QColor(),
                     qreal lineHeight = 0, QStringList families = QStringList())
        : size(size), weight(weight), letterSpacing(letterSpacing), color(std::move(color)),
          lineHeight(lineHeight), families(std::move(families)) {}
    int size;
    int weight;
    qreal letterSpacing;
    QColor color;
    qreal lineHeight;
    QStringList families;
};

// The three families of the kit, each with the Cyrillic family behind it. The product's typefaces
// are not installed here; Inter stands in after them.
enum class CorvaneFont { body, heading, cyrillic };
QStringList corvaneFontFamilies(CorvaneFont font);
QFont corvaneFont(const CorvaneTextStyle& style);

// The theme of the product's pages for one brightness.
struct CorvaneThemeData {
    CorvaneColors colors;
    CorvaneTextStyle headlineLarge, headlineMedium, titleLarge, titleMedium;
    CorvaneTextStyle bodyMedium, bodySmall, labelLarge, appBarTitle;
    // Component settings as a style sheet for a page's subtree (buttons by their "corvaneKind"
    // property "filled", "outlined" or "text"; fields, dividers, chips, dialogs, progress bars).
    QString styleSheet;
};
CorvaneThemeData corvaneTheme(CorvaneColors::Brightness brightness);
// A heading of the kit: weight 600, line height 1.2, in the heading family and ink.
CorvaneTextStyle corvaneHeading(const CorvaneColors& colors, int size);

// Wraps a page's whole content: builds it with the kit's theme of the brightness in force and builds
// it again when a theme change turns the brightness.
class CorvaneTheme : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(const CorvaneThemeData& theme)>;
    explicit CorvaneTheme(Builder builder, QWidget* parent = nullptr);

    CorvaneColors::Brightness brightness() const { return m_brightness; }
    QWidget* content() const { return m_content; }

protected:
    bool event(QEvent* event) override;

private:
    void build();

    Builder m_builder;
    CorvaneColors::Brightness m_brightness;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
    bool m_rebuildQueued = false;
};

// The card of the product's pages: 8 of margin above and below, padding 20, the surface with a
// hairline accent border, radius 22 and a soft accent shadow; highlighted, a glow from the top right.
class CorvanePanel : public QWidget {
    Q_OBJECT
public:
    explicit CorvanePanel(bool highlighted = false, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }
    bool highlighted() const { return m_highlighted; }
    // The box as drawn, inside the outer margins.
    QRectF box() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_highlighted;
    CorvaneColors m_colors;
    QVBoxLayout* m_column;
};

// A line glyph on a square of its colour at 10 % (radius 12), the glyph at 52 % of the side.
class CorvaneGlyph : public QWidget {
    Q_OBJECT
public:
    CorvaneGlyph(const QString& icon, const QColor& color = QColor(), int size = 34,
                 QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    int glyphSide() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QColor m_color;
};

// Tiles in rows, 12 apart both ways: n columns when each would be at least 130 times the text scale
// wide, else one; laid out again whenever the width changes.
class CorvaneGrid : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneGrid(std::vector<QWidget*> tiles, int columns = 2, QWidget* parent = nullptr);

    static constexpr int kGap = 12;
    static constexpr int kMinimumTile = 130;
    static int columnsFor(int width, int columns, qreal textScale);
    static qreal tileWidthFor(int width, int columns);

    // The user's text scale: 1 unless the page says otherwise.
    void setTextScale(qreal scale);
    int columnsInUse() const { return columnsFor(width(), m_columns, m_textScale); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int place(int width, bool move) const;

    std::vector<QPointer<QWidget>> m_tiles;
    int m_columns;
    qreal m_textScale = 1;
};

// A figure tile: a glyph (34), the value in the headline-medium style at 24 and the label in body small.
class CorvaneMetric : public QFrame {
    Q_OBJECT
public:
    CorvaneMetric(const QString& label, const QString& value, const QString& icon,
                  const QColor& color = QColor(), QWidget* parent = nullptr);
};

// The kit's vector icons: the product's mark, USDT's and BNB's.
enum class CorvaneAsset { bnb, corvane, usdt };
QString corvaneAssetPath(CorvaneAsset asset);
// The stand-alone brand mark of the launch screen and the wallet set-up illustration (resource paths).
QString corvaneBrandMarkPath();
QString corvaneWalletIllustrationPath();

// A text of the product's pages in the user's language: the Russian one when the application's
// language setting names Russian (its deprecated codes resolved), else the English one.
QString corvaneText(const QString& english, const QString& russian);

// An asset's icon at size × size; BNB's alone on a dark tile (radius 0.28 of the side, padding 2
// below 28, else 7). Decoration only: it carries no accessible text and takes no input.
class CorvaneAssetIcon : public QWidget {
    Q_OBJECT
public:
    CorvaneAssetIcon(CorvaneAsset asset, int size, QWidget* parent = nullptr);

    CorvaneAsset asset() const { return m_asset; }
    static bool hasTile(CorvaneAsset asset) { return asset == CorvaneAsset::bnb; }
    static qreal tilePadding(qreal size) { return size < 28 ? 2 : 7; }
    static qreal tileRadius(qreal size) { return 0.28 * size; }
    static void paint(QPainter& painter, CorvaneAsset asset, const QRectF& box);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CorvaneAsset m_asset;
};

// A compact chip: a leading asset icon, else the icon at 14 in the colour, then the text at 11, weight
// 600, in the colour (the accent unless given), on the colour at 9 %.
class CorvaneBadge : public QFrame {
    Q_OBJECT
public:
    CorvaneBadge(const QString& text, const QString& icon = QString(), const QColor& color = QColor(),
                 std::optional<CorvaneAsset> leading = std::nullopt, QWidget* parent = nullptr);
};

} // namespace qv
