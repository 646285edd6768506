#pragma once
// Colours and text styles of the three themes, and the palette and application style sheet made from
// them. This file and its .cpp are the only place that names colours; widgets ask by role.

#include "settings/material_theme.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

namespace qv::kit {

// Colour roles of a theme's scheme, and the six extra roles the classic screens use beside it.
enum class ColorRole {
    primary,
    onPrimary,
    secondary,
    onSecondary,
    error,
    onError,
    surface,
    onSurface,
    primaryContainer,
    onPrimaryContainer,
    secondaryContainer,
    onSecondaryContainer,
    tertiary,
    onTertiary,
    tertiaryContainer,
    onTertiaryContainer,
    errorContainer,
    onErrorContainer,
    surfaceDim,
    surfaceContainerLowest,
    surfaceContainerLow,
    surfaceContainer,
    surfaceContainerHigh,
    surfaceContainerHighest,
    onSurfaceVariant,
    outline,
    outlineVariant,
    onInverseSurface,
    background,
    onBackground,
    backgroundGradientColor,
    cardGradientColorPrimary,
    cardGradientColorSecondary,
    toggleColorOffState,
    warningOutlineColor,
    warningContainerColor,
};
inline constexpr int kColorRoleCount = static_cast<int>(ColorRole::warningContainerColor) + 1;

// The role's name as the style sheet's property selectors use it ("surfaceContainer").
QString colorRoleName(ColorRole role);

// What the pointer or the keyboard is doing to a control; each shows as a layer of the control's ink
// (the colour drawn on its background) over that background.
enum class Interaction { normal, hovered, pressed };

// The extra colour set; all black themes share one.
struct CustomThemeColors {
    QColor backgroundGradientColor;
    QColor cardGradientColorPrimary;
    QColor cardGradientColorSecondary;
    QColor toggleColorOffState;
    QColor warningOutlineColor;
    QColor warningContainerColor;
};

enum class TextSlot {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};
inline constexpr int kTextSlotCount = static_cast<int>(TextSlot::labelSmall) + 1;
QString textSlotName(TextSlot slot);

struct TextStyle {
    int size = 14;    // logical pixels
    int weight = 400; // 100..900
    qreal letterSpacing = 0;
    QColor color;

    TextStyle withSize(int s) const {
        TextStyle t = *this;
        t.size = s;
        return t;
    }
    TextStyle withWeight(int w) const {
        TextStyle t = *this;
        t.weight = w;
        return t;
    }
    TextStyle withColor(QColor c) const {
        TextStyle t = *this;
        t.color = c;
        return t;
    }
    QFont font() const;
    // Declarations for a style sheet rule (font family, size, weight, letter spacing, colour).
    QString css() const;
};

class ThemeDefinition {
public:
    explicit ThemeDefinition(const MaterialTheme& theme);

    const MaterialTheme& theme() const { return m_theme; }
    QColor color(ColorRole role) const { return m_colors[static_cast<size_t>(role)]; }
    CustomThemeColors customColors() const;
    TextStyle textStyle(TextSlot slot) const;
    QPalette palette() const;
    // Shadow under the app bar with a shadow: RGB (132, 141, 198) at 11 %, the same in every theme.
    static QColor navBarShadowColor();
    // Background of the send confirmation sheet's tiles.
    QColor sendTileColor() const;
    // The colour drawn on a background of the role: its "on" partner, onSurface for the surfaces.
    QColor inkFor(ColorRole background) const;
    // A control's background under the interaction: the background with a layer of its ink, or, where
    // that would leave the ink under 4.5:1 (or under what it has at rest, when that is less), a layer
    // away from the ink, so that hovering or pressing never makes the text harder to read.
    static QColor interactionColor(const QColor& background, const QColor& ink, Interaction interaction);
    QColor interactionColor(ColorRole background, Interaction interaction) const;
    // The keyboard-focus frame drawn inside a control of the role: its ink at full strength, or, where
    // the ink stands out less than 3:1 from the background, the theme's text or surface colour,
    // whichever stands out more.
    QColor focusFrameColor(ColorRole background) const;
    // The contrast ratio of two colours (1 to 21), each composited over the surface first when it is
    // translucent.
    qreal contrast(const QColor& a, const QColor& b) const;
    static qreal contrastOfOpaque(const QColor& a, const QColor& b);
    // The thin scroll bars: track and handle (and the handle under the pointer).
    QColor scrollTrackColor() const { return color(ColorRole::surfaceContainerHigh); }
    QColor scrollHandleColor(Interaction interaction = Interaction::normal) const;
    // The application style sheet: kit widgets pick their rules through the properties "textStyle",
    // "backgroundRole" and "foregroundRole" and their class names.
    QString styleSheet() const;

    static constexpr int kScrollBarThickness = 8;

private:
    QString backButtonAndRowRules() const;
    QString scrollBarRules() const;

    MaterialTheme m_theme;
    std::array<QColor, kColorRoleCount> m_colors;
};

// rgba() text of a colour for style sheets.
QString cssColor(const QColor& color);

} // namespace qv::kit
