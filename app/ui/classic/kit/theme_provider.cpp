#include "ui/classic/kit/theme_provider.h"

#include "ui/classic/kit/typography.h"

#include <QApplication>
#include <QFont>

#include <optional>

namespace qv::kit {

namespace {

std::optional<ThemeDefinition>& currentDefinition() {
    static std::optional<ThemeDefinition> definition;
    return definition;
}

std::optional<ThemeBrightness>& startBrightness() {
    static std::optional<ThemeBrightness> brightness;
    return brightness;
}

} // namespace

const ThemeDefinition& ThemeX::current() {
    auto& definition = currentDefinition();
    if (!definition)
        definition.emplace(ThemeList::lightTheme());
    return *definition;
}

ThemeBrightness ThemeProvider::platformBrightness() {
    // Qt 6.4 has no colour-scheme query; the palette the platform gave before any theme was applied
    // tells light from dark.
    auto& brightness = startBrightness();
    if (!brightness) {
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        brightness = window.lightness() < 128 ? ThemeBrightness::dark : ThemeBrightness::light;
    }
    return *brightness;
}

ThemeProvider::ThemeProvider(ThemeStore& store, QObject* parent) : QObject(parent) {
    platformBrightness();
    m_autorun = reactive::autorun(
        [this, &store] {
            const MaterialTheme theme = store.currentTheme.get();
            store.themeMode.get();
            apply(theme);
        },
        {.name = "ThemeProvider"});
}

ThemeProvider::~ThemeProvider() = default;

void ThemeProvider::apply(const MaterialTheme& theme) {
    currentDefinition().emplace(theme);
    const ThemeDefinition& definition = *currentDefinition();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QFont font = app->font();
        font.setFamilies(fontFamilies());
        app->setFont(font);
        app->setPalette(definition.palette());
        app->setStyleSheet(definition.styleSheet());
    }
    emit themeApplied();
}

} // namespace qv::kit
