#pragma once
// Applies the theme store's current theme to the running application (palette, style sheet, font)
// and answers "which theme is in force" for widgets that paint by role. In the application's window a
// change of theme fades the old look into the new one.

#include "settings/theme_store.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace qv::kit {

class ThemeProvider : public QObject {
    Q_OBJECT
public:
    // Applies the current theme at once and again on every change of the theme or the mode.
    explicit ThemeProvider(ThemeStore& store, QObject* parent = nullptr);
    ~ThemeProvider() override;

    // The platform's appearance, read from the palette the application started with.
    static ThemeBrightness platformBrightness();

    // How long the old look takes to fade out after a change of theme.
    static constexpr int kAnimationMs = 200;

    // From now on, a change of theme fades the old look of `widget`'s window out over the new one while
    // the window is shown. Without it the new theme is simply there.
    void fadeChangesOver(QWidget* widget);

signals:
    void themeApplied();

private:
    void apply(const MaterialTheme& theme);

    bool m_applied = false;
    QPointer<QWidget> m_fadeOver;
    reactive::Disposer m_autorun;
};

// The theme in force: the provider's, or the light theme when no provider runs.
namespace ThemeX {
const ThemeDefinition& current();
inline const MaterialTheme& currentTheme() {
    return current().theme();
}
inline CustomThemeColors customColors() {
    return current().customColors();
}
inline QColor color(ColorRole role) {
    return current().color(role);
}
} // namespace ThemeX

} // namespace qv::kit
