#pragma once
// The app-wide holder of the look: the current theme, whether the platform's appearance is followed,
// and the OLED flag of the black theme, persisted in the preferences store.

#include "settings/material_theme.h"

#include <prefs/preferences.h>
#include <qvreactive/reactive.h>

#include <QString>

#include <functional>
#include <optional>

namespace qv {

enum class ThemeMode { system, light, dark };

// "ThemeMode.<member>", the stored form.
QString themeModeToString(ThemeMode mode);

class ThemeStore {
public:
    // Reports the platform's current appearance; the widgets side supplies it.
    using BrightnessSource = std::function<ThemeBrightness()>;

    explicit ThemeStore(BrightnessSource platformBrightness);
    ThemeStore(const ThemeStore&) = delete;
    ThemeStore& operator=(const ThemeStore&) = delete;

    reactive::Observable<MaterialTheme> currentTheme{ThemeList::lightTheme()};
    reactive::Observable<ThemeMode> themeMode{ThemeMode::system};
    reactive::Observable<bool> isOled{false};

    // Loads the stored mode and theme at start and installs the reaction that persists theme changes.
    // Called once, before the store is handed out. A fresh install starts dark; a stored choice is
    // restored, never overwritten.
    void loadThemePreferences(qvprefs::Preferences& preferences);

    // Each write goes to the preferences store before the next step; a failed write throws
    // qvprefs::StorageError and leaves the observable values already set.
    void setTheme(const MaterialTheme& theme);
    void setThemeMode(ThemeMode mode);
    MaterialTheme getThemeFromSystem() const;
    // Re-applies the stored theme and mode, after a backup restore rewrote the preferences.
    void loadSavedTheme(bool isFromBackup = false);

    bool isDarkMode() const { return m_isDarkMode.get(); }
    bool hasCustomTheme() const;
    std::optional<MaterialTheme> savedCustomTheme() const;
    std::optional<MaterialTheme> savedDarkTheme() const;
    std::optional<MaterialTheme> savedLightTheme() const;

    QString toString() const;

private:
    qvprefs::Preferences& prefs() const;
    std::optional<qint64> storedInt(const QString& key) const;
    static bool isCompatible(const MaterialTheme& theme, ThemeMode mode);
    void applySystemThemeStep();
    void loadSavedThemeSteps(bool isFromBackup);

    BrightnessSource m_platformBrightness;
    qvprefs::Preferences* m_preferences = nullptr;
    reactive::Computed<bool> m_isDarkMode{[this] { return !currentTheme.get().isLight(); }};
    reactive::Disposer m_themeReaction;
};

// The platform's appearance as the widgets side reports it; light until it installs its source, so
// that headless runs need none.
void setPlatformBrightnessSource(ThemeStore::BrightnessSource source);
ThemeBrightness platformBrightness();

} // namespace qv
