#pragma once
// A test fixture whose widgets draw in a theme of the test's choosing, and a look at what a widget draws.

#include "settings/theme_store.h"
#include "ui/classic/kit/theme_provider.h"

#include <prefs/preferences.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {

// What the widget itself paints, on a transparent ground.
inline QImage painted(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

class ThemedTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.loadThemePreferences(*prefs);
        provider = std::make_unique<kit::ThemeProvider>(store);
        useTheme(ThemeList::lightTheme());
    }
    void useTheme(const MaterialTheme& theme) {
        store.setTheme(theme);
        QApplication::processEvents();
    }
    static QColor color(kit::ColorRole role) { return kit::ThemeX::color(role); }

    std::unique_ptr<qvprefs::Preferences> prefs = qvprefs::Preferences::inMemory();
    ThemeStore store{[] { return ThemeBrightness::light; }};
    std::unique_ptr<kit::ThemeProvider> provider;
};

} // namespace qv::test
