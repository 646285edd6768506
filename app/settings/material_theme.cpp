#include "settings/material_theme.h"

namespace qv {

namespace {

struct AccentInfo {
    const char* member;
    const char* displayName;
    quint32 argb;
};

const AccentInfo& infoOf(BlackThemeAccentColor accent) {
    static const std::array<AccentInfo, 6> infos = {{
        {"qovaPrimary", "Corvane Primary", 0xFF52B6F0},
        {"bchGreen", "BCH Green", 0xFF44BA52},
        {"bitcoinYellow", "Bitcoin Yellow", 0xFFFFC107},
        {"moneroOrange", "Monero Orange", 0xFFFF6600},
        {"tronRed", "Tron Red", 0xFFFF4242},
        {"frostingPurple", "Frosting Purple", 0xFFBABAF3},
    }};
    return infos[static_cast<size_t>(accentPosition(accent))];
}

} // namespace

int accentPosition(BlackThemeAccentColor accent) {
    return static_cast<int>(accent);
}

quint32 accentArgb(BlackThemeAccentColor accent) {
    return infoOf(accent).argb;
}

QString accentDisplayName(BlackThemeAccentColor accent) {
    return QString::fromUtf8(infoOf(accent).displayName);
}

QString accentToString(BlackThemeAccentColor accent) {
    return QStringLiteral("BlackThemeAccentColor.") + QString::fromUtf8(infoOf(accent).member);
}

int MaterialTheme::raw() const {
    switch (m_kind) {
    case Kind::light:
        return 0;
    case Kind::dark:
        return 1;
    case Kind::black:
        break;
    }
    return 12 + accentPosition(m_accent) + (m_isOled ? 100 : 0);
}

std::optional<QString> MaterialTheme::themeFamily() const {
    if (isBlack())
        return QStringLiteral("BlackTheme");
    return std::nullopt;
}

QString MaterialTheme::toString() const {
    switch (m_kind) {
    case Kind::light:
        return QStringLiteral("LightTheme");
    case Kind::dark:
        return QStringLiteral("DarkTheme");
    case Kind::black:
        break;
    }
    return QStringLiteral("BlackTheme(%1, isOled: %2)")
        .arg(accentToString(m_accent), m_isOled ? QStringLiteral("true") : QStringLiteral("false"));
}

namespace ThemeList {

std::array<MaterialTheme, 8> all() {
    return {darkTheme(),
            lightTheme(),
            MaterialTheme::black(BlackThemeAccentColor::qovaPrimary, false),
            MaterialTheme::black(BlackThemeAccentColor::bchGreen, false),
            MaterialTheme::black(BlackThemeAccentColor::bitcoinYellow, false),
            MaterialTheme::black(BlackThemeAccentColor::moneroOrange, false),
            MaterialTheme::black(BlackThemeAccentColor::tronRed, false),
            MaterialTheme::black(BlackThemeAccentColor::frostingPurple, false)};
}

MaterialTheme deserialize(qint64 raw) {
    switch (raw) {
    case 0:
    case 2:
    case 4:
    case 5:
    case 7:
    case 10:
    case 11:
        return lightTheme();
    case 1:
    case 3:
    case 6:
    case 8:
    case 9:
        return darkTheme();
    default:
        break;
    }
    if (raw >= 12 && raw <= 17)
        return MaterialTheme::black(kBlackThemeAccentColors[static_cast<size_t>(raw - 12)], false);
    if (raw >= 112 && raw <= 117)
        return MaterialTheme::black(kBlackThemeAccentColors[static_cast<size_t>(raw - 112)], true);
    return MaterialTheme::black(BlackThemeAccentColor::qovaPrimary, false);
}

} // namespace ThemeList

} // namespace qv
