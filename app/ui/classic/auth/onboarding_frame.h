#pragma once
// The frame of the first-run screens and their artwork: an app bar with the product mark (and, where the
// screen has them, a back key and a help key that opens the help sheet), a glowing background, and a
// centred column at most 480 wide with the hero at the top and the actions at the foot, scrolling as a
// whole when the window is short. The artwork follows the body's height: the brand emblem, the badges.
// The kit's theme roles stand in for the product theme's colours (accent: primary, muted:
// onSurfaceVariant, edge: outlineVariant).

#include "ui/classic/kit/theme_definitions.h"

#include <QWidget>

#include <functional>

class QScrollArea;

namespace qv {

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
    QScrollArea* m_scroll;
    QWidget* m_column;
    std::function<void(int)> m_onHeight;
};

// The welcome screen's emblem: a glow, two rings, the product mark on a tilted tile, two coin marks and
// a key.
class BrandOrbit : public QWidget {
    Q_OBJECT
public:
    explicit BrandOrbit(QWidget* parent = nullptr);
    // The side for a body height: 0.32 of it, within 170 and 260.
    static int sideFor(int bodyHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A line glyph of these screens ("key", "apps", "add", "restore", "arrow_forward", "help") in a role's
// colour.
QWidget* onboardingGlyph(const QString& name, int size, kit::ColorRole role);

// A small pill with a glyph and a label.
QWidget* corvaneBadge(const QString& text, const QString& glyph);

// A clamp of `fraction` of the body height within [low, high], as the artwork is sized.
int onboardingSize(int bodyHeight, double fraction, int low, int high);

} // namespace qv
