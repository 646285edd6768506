#pragma once
// The identity of a theme: which of the three themes, and for the black one its accent and OLED flag.
// Colours, palettes and style sheets live with the widgets; this is what the theme store stores.

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace qv {

enum class ThemeBrightness { light, dark };

enum class BlackThemeAccentColor {
    qovaPrimary,
    bchGreen,
    bitcoinYellow,
    moneroOrange,
    tronRed,
    frostingPurple
};

inline constexpr std::array<BlackThemeAccentColor, 6> kBlackThemeAccentColors = {
    BlackThemeAccentColor::qovaPrimary,   BlackThemeAccentColor::bchGreen,
    BlackThemeAccentColor::bitcoinYellow, BlackThemeAccentColor::moneroOrange,
    BlackThemeAccentColor::tronRed,       BlackThemeAccentColor::frostingPurple};

// Position of the accent in its list (the stored theme numbers are built from it).
int accentPosition(BlackThemeAccentColor accent);
// ARGB colour of the accent: the black theme's primary colour.
quint32 accentArgb(BlackThemeAccentColor accent);
QString accentDisplayName(BlackThemeAccentColor accent);
// "BlackThemeAccentColor.<member>".
QString accentToString(BlackThemeAccentColor accent);

class MaterialTheme {
public:
    enum class Kind { light, dark, black };

    static MaterialTheme light() {
        return MaterialTheme(Kind::light, BlackThemeAccentColor::qovaPrimary, false);
    }
    static MaterialTheme dark() {
        return MaterialTheme(Kind::dark, BlackThemeAccentColor::qovaPrimary, false);
    }
    static MaterialTheme black(BlackThemeAccentColor accent, bool isOled) {
        return MaterialTheme(Kind::black, accent, isOled);
    }

    Kind kind() const { return m_kind; }
    bool isLight() const { return m_kind == Kind::light; }
    bool isBlack() const { return m_kind == Kind::black; }
    // The stored number: light 0, dark 1, black 12 + accent position, plus 100 when OLED.
    int raw() const;
    ThemeBrightness brightness() const { return isLight() ? ThemeBrightness::light : ThemeBrightness::dark; }
    bool isDark() const { return !isLight(); }
    bool hasAccentColors() const { return isBlack(); }
    // "BlackTheme" for every black theme, none otherwise.
    std::optional<QString> themeFamily() const;
    // Meaningful for black themes only; light and dark carry the first accent and no OLED.
    BlackThemeAccentColor accentColor() const { return m_accent; }
    bool isOled() const { return m_isOled; }
    QString toString() const;

    // Light and dark exist once each; black themes are equal when accent and OLED flag are.
    bool operator==(const MaterialTheme& other) const {
        return m_kind == other.m_kind &&
               (m_kind != Kind::black || (m_accent == other.m_accent && m_isOled == other.m_isOled));
    }

private:
    MaterialTheme(Kind kind, BlackThemeAccentColor accent, bool isOled)
        : m_kind(kind), m_accent(accent), m_isOled(isOled) {}

    Kind m_kind;
    BlackThemeAccentColor m_accent;
    bool m_isOled;
};

namespace ThemeList {
inline MaterialTheme lightTheme() {
    return MaterialTheme::light();
}
inline MaterialTheme darkTheme() {
    return MaterialTheme::dark();
}
// darkTheme, lightTheme, then the six non-OLED black themes in accent order.
std::array<MaterialTheme, 8> all();
// Maps a stored number to its theme; numbers no theme owns give the black theme with the first accent.
MaterialTheme deserialize(qint64 raw);
} // namespace ThemeList

} // namespace qv
