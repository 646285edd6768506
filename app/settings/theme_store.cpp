#include "settings/theme_store.h"

#include "core_services/print_v.h"
#include "settings/preferences_key.h"

#include <stdexcept>

namespace qv {

QString themeModeToString(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::system:
        return QStringLiteral("ThemeMode.system");
    case ThemeMode::light:
        return QStringLiteral("ThemeMode.light");
    case ThemeMode::dark:
        break;
    }
    return QStringLiteral("ThemeMode.dark");
}

namespace {
ThemeStore::BrightnessSource& brightnessSource() {
    static ThemeStore::BrightnessSource source;
    return source;
}
} // namespace

void setPlatformBrightnessSource(ThemeStore::BrightnessSource source) {
    brightnessSource() = std::move(source);
}

ThemeBrightness platformBrightness() {
    const ThemeStore::BrightnessSource& source = brightnessSource();
    return source ? source() : ThemeBrightness::light;
}

ThemeStore::ThemeStore(BrightnessSource platformBrightness)
    : m_platformBrightness(std::move(platformBrightness)) {}

qvprefs::Preferences& ThemeStore::prefs() const {
    if (!m_preferences)
        throw std::logic_error("ThemeStore used before loadThemePreferences");
    return *m_preferences;
}

std::optional<qint64> ThemeStore::storedInt(const QString& key) const {
    try {
        return prefs().getInt(key);
    } catch (const qvprefs::WrongTypeError&) {
        return std::nullopt;
    }
}

bool ThemeStore::hasCustomTheme() const {
    return storedInt(PreferencesKey::currentTheme).has_value();
}

std::optional<MaterialTheme> ThemeStore::savedCustomTheme() const {
    if (auto raw = storedInt(PreferencesKey::currentTheme))
        return ThemeList::deserialize(*raw);
    return std::nullopt;
}

std::optional<MaterialTheme> ThemeStore::savedDarkTheme() const {
    if (auto raw = storedInt(PreferencesKey::savedDarkTheme))
        return ThemeList::deserialize(*raw);
    return std::nullopt;
}

std::optional<MaterialTheme> ThemeStore::savedLightTheme() const {
    if (auto raw = storedInt(PreferencesKey::savedLightTheme))
        return ThemeList::deserialize(*raw);
    return std::nullopt;
}

bool ThemeStore::isCompatible(const MaterialTheme& theme, ThemeMode mode) {
    switch (mode) {
    case ThemeMode::system:
        return true;
    case ThemeMode::light:
        return theme.isLight();
    case ThemeMode::dark:
        break;
    }
    return theme.isDark();
}

void ThemeStore::setTheme(const MaterialTheme& theme) {
    if (theme == currentTheme.get())
        return;
    currentTheme.set(theme);
    auto& p = prefs();
    p.setInt(PreferencesKey::currentTheme, theme.raw());
    isOled.set(theme.isBlack() && theme.isOled());
    p.setBool(PreferencesKey::blackThemeOledEnabled, isOled.get());
    if (!theme.isLight())
        p.setInt(PreferencesKey::savedDarkTheme, theme.raw());
    else
        p.setInt(PreferencesKey::savedLightTheme, 0);
}

void ThemeStore::setThemeMode(ThemeMode mode) {
    if (mode == themeMode.get())
        return;
    themeMode.set(mode);
    prefs().setString(PreferencesKey::themeMode, themeModeToString(mode));
    if (mode == ThemeMode::system) {
        setTheme(getThemeFromSystem());
        return;
    }
    const auto saved = savedCustomTheme();
    if (saved && isCompatible(*saved, mode))
        setTheme(*saved);
}

MaterialTheme ThemeStore::getThemeFromSystem() const {
    const ThemeBrightness brightness = m_platformBrightness ? m_platformBrightness() : ThemeBrightness::light;
    if (brightness == ThemeBrightness::dark) {
        if (auto saved = savedDarkTheme())
            return *saved;
        const MaterialTheme& current = currentTheme.get();
        if (current.isBlack())
            return MaterialTheme::black(current.accentColor(), current.isOled());
        return ThemeList::darkTheme();
    }
    if (auto saved = savedLightTheme())
        return *saved;
    return ThemeList::lightTheme();
}

void ThemeStore::loadThemePreferences(qvprefs::Preferences& preferences) {
    m_preferences = &preferences;

    std::optional<QString> storedMode;
    try {
        storedMode = preferences.getString(PreferencesKey::themeMode);
    } catch (const qvprefs::WrongTypeError&) {
        storedMode = QString();
    }
    if (storedMode) {
        ThemeMode mode = ThemeMode::system;
        for (ThemeMode candidate : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
            if (themeModeToString(candidate) == *storedMode)
                mode = candidate;
        }
        themeMode.set(mode);
    }

    if (!storedMode && !hasCustomTheme()) {
        // A fresh install starts dark, and says so in the preferences.
        setTheme(ThemeList::darkTheme());
        setThemeMode(ThemeMode::dark);
    } else if (themeMode.get() == ThemeMode::system) {
        setTheme(getThemeFromSystem());
    } else {
        const ThemeMode mode = themeMode.get();
        std::optional<MaterialTheme> theme = savedCustomTheme();
        if (!theme || !isCompatible(*theme, mode))
            theme = mode == ThemeMode::light ? savedLightTheme() : savedDarkTheme();
        if (!theme || !isCompatible(*theme, mode))
            theme = mode == ThemeMode::light ? ThemeList::lightTheme() : ThemeList::darkTheme();
        setTheme(*theme);
    }

    m_themeReaction = reactive::reaction(
        [this] { return currentTheme.get().raw(); },
        [this](int raw) {
            try {
                prefs().setInt(PreferencesKey::currentTheme, raw);
            } catch (const std::exception& e) {
                printV(QStringLiteral("Could not store the theme: %1").arg(QString::fromUtf8(e.what())));
            }
        },
        reactive::ReactionOptions{.name = "ThemeStoreBase.currentTheme"});
}

void ThemeStore::applySystemThemeStep() {
    if (hasCustomTheme())
        return;
    const MaterialTheme theme = getThemeFromSystem();
    if (!(theme == currentTheme.get()))
        setTheme(theme);
}

void ThemeStore::loadSavedThemeSteps(bool isFromBackup) {
    std::optional<bool> oled;
    try {
        oled = prefs().getBool(PreferencesKey::blackThemeOledEnabled);
    } catch (const qvprefs::WrongTypeError&) {
        // A value of another type is no choice: off, below.
    }
    isOled.set(oled.value_or(false));

    const auto saved = savedCustomTheme();
    if (!hasCustomTheme() || !saved) {
        applySystemThemeStep();
        return;
    }
    // The stored OLED flag decides, not the +100 of the stored number.
    const MaterialTheme theme =
        saved->isBlack() ? MaterialTheme::black(saved->accentColor(), isOled.get()) : *saved;
    if (!(theme == currentTheme.get()))
        setTheme(theme);

    ThemeMode mode;
    if (!isFromBackup && themeMode.get() == ThemeMode::system)
        mode = ThemeMode::system;
    else
        mode = theme.isLight() ? ThemeMode::light : ThemeMode::dark;
    if (mode == ThemeMode::system) {
        applySystemThemeStep();
        return;
    }
    if (mode != themeMode.get())
        setThemeMode(mode);
}

void ThemeStore::loadSavedTheme(bool isFromBackup) {
    try {
        loadSavedThemeSteps(isFromBackup);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Could not restore the saved theme: %1").arg(QString::fromUtf8(e.what())));
        applySystemThemeStep();
    }
}

QString ThemeStore::toString() const {
    const auto text = [](const std::optional<MaterialTheme>& t) {
        return t ? t->toString() : QStringLiteral("null");
    };
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("currentTheme: ") + currentTheme.get().toString() +
           QStringLiteral(",\nthemeMode: ") + themeModeToString(themeMode.get()) +
           QStringLiteral(",\nisDarkMode: ") + flag(isDarkMode()) + QStringLiteral(",\nisOled: ") +
           flag(isOled.get()) + QStringLiteral(",\nhasCustomTheme: ") + flag(hasCustomTheme()) +
           QStringLiteral(",\nsavedCustomTheme: ") + text(savedCustomTheme()) +
           QStringLiteral(",\nsavedDarkTheme: ") + text(savedDarkTheme()) +
           QStringLiteral(",\nsavedLightTheme: ") + text(savedLightTheme()) + QStringLiteral("\n    ");
}

} // namespace qv
