#pragma once
// The frame of the first-run screens and their artwork, in the product's own palette: an app bar with
// the product mark (and, where the screen has them, a back key and a help key that opens the help
// sheet), a glowing background, and a centred column at most 480 wide with the hero at the top and the
// actions at the foot, scrolling as a whole when the window is short. The artwork follows the body's
// height: the brand emblem, the badges, the glyphs and the coin marks.

#include "ui/classic/auth/corvane_kit.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>


class QPainter;
class QScrollArea;

namespace qv {

// Whether the product's screens speak Russian: the application's language setting names Russian (its
// deprecated codes resolved), whatever the system's locale.
bool corvaneUsesRussian();
// A text of these screens in the user's language: the Russian one when the setting names Russian.
QString onboardingText(const QString& english, const QString& russian);

class OnboardingFrame : public QWidget {
    Q_OBJECT
public:
    static QString backKey() { return QStringLiteral("corvane_onboarding_back"); }
    static QString helpKey() { return QStringLiteral("corvane_onboarding_help"); }
    static QString helpSheetKey() { return QStringLiteral("corvane_onboarding_help_sheet"); }

    // onHeight is told the body's height whenever it changes, for artwork sized by it.
    OnboardingFrame(QWidget* hero, QWidget* actions, std::function<void()> onBack, bool showHelp,
                    std::function<void(int bodyHeight)> onHeight, QWidget* parent = nullptr);

    // The help sheet: what creating and restoring mean, and "Got it".
    static void showHelp(QWidget* context);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CorvaneColors m_colors;
    QScrollArea* m_scroll;
    QWidget* m_column;
    std::function<void(int)> m_onHeight;
};

// The kit's styles as these screens use them: headline large at a size (the kit's heading, with a
// letter spacing), body large (15, lines 1.65 apart, in muted) and the kit's body small.
CorvaneTextStyle corvaneHeadline(const CorvaneColors& colors, int size, qreal letterSpacing = 0);
CorvaneTextStyle corvaneBodyLarge(const CorvaneColors& colors);
CorvaneTextStyle corvaneBodySmall(const CorvaneColors& colors);
// A label in a style; its line height is the font's own.
QLabel* corvaneLabel(const QString& text, const CorvaneTextStyle& style,
                     Qt::Alignment alignment = Qt::AlignCenter);

// A wrapped text whose lines stand the style's line height times its size apart (a style without
// one: 1.2), each line's text centred in its slot. Its text stays plain.
class CorvaneParagraph : public QLabel {
    Q_OBJECT
public:
    CorvaneParagraph(const QString& text, const CorvaneTextStyle& style,
                     Qt::Alignment alignment = Qt::AlignCenter, QWidget* parent = nullptr);

    const CorvaneTextStyle& textStyle() const { return m_style; }
    // The distance from one line's top to the next one's.
    qreal lineStep() const;
    int lineCountFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out `width` wide and answers its line count; draws it when given a painter.
    int layOut(qreal width, QPainter* painter) const;

    CorvaneTextStyle m_style;
};

// The product's buttons: filled in the accent, outlined in the line colour with accent text, or a plain
// text button in the accent. The label stays centred while an optional glyph sits at the end.
class CorvaneButton : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { filled, outlined, text };
    static constexpr qreal kRadius = 14;

    CorvaneButton(Kind kind, const QString& label, const QString& glyph = QString(),
                  QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    QSize sizeHint() const override;
    // Fill (none for the outlined and text kinds), text colour and outline (none but for the outlined
    // kind) as drawn now.
    QColor fillColor() const;
    QColor textColor() const;
    QColor outlineColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    QString m_glyph;
    QFont m_font;
    CorvaneColors m_colors;
};

// The welcome screen's emblem: a glow, two rings, the product mark on a tilted tile, the USDT and BNB
// marks and a key.
class BrandOrbit : public QWidget {
    Q_OBJECT
public:
    explicit BrandOrbit(QWidget* parent = nullptr);
    // The side for a body height: 0.32 of it, within 170 and 260.
    static int sideFor(int bodyHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The kit's vector marks drawn into a box (BNB's on its dark tile).
void paintCorvaneAsset(QPainter& painter, CorvaneAsset asset, const QRectF& box);

// A line glyph of these screens ("key", "apps", "add", "restore", "arrow_forward", "help", "check",
// "shield", "dialpad") in a colour.
QWidget* onboardingGlyph(const QString& name, int size, const QColor& color);
void paintOnboardingGlyph(QPainter& painter, const QString& name, const QRectF& box, const QColor& color);
// A glyph on a rounded square of its colour at 10 %, the glyph at 52 % of the side.
QWidget* corvaneGlyph(const QString& name, int size, const QColor& color);

// A small chip: a glyph and a label in the colour (the accent unless given), on the colour at 9 %.
QWidget* corvaneBadge(const QString& text, const QString& glyph, const QColor& color = QColor());

// A clamp of `fraction` of the body height within [low, high], as the artwork is sized.
int onboardingSize(int bodyHeight, double fraction, int low, int high);

} // namespace qv
