#pragma once
// The send parts' tests: widgets in a theme with animations ended at once, and pictures of a page in the
// light and the dark theme, written into the folder that SHOTS_DIR names (send_<what>_<theme>.png).

#include "settings/material_theme.h"
#include "ui/new/kit/kit_style.h"

#include "kit_themed_test.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace qv::test {

class SendPartsTest : public ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        m_scale = newui::setAnimationScale(0);
    }
    void TearDown() override { newui::setAnimationScale(m_scale); }

    // `build` fills the page; `check` looks at it once it is shown.
    void pictures(const QString& name, QSize size, kit::ColorRole ground,
                  const std::function<void(QWidget&)>& build,
                  const std::function<void(QWidget&)>& check = {}) {
        const QString shots = qEnvironmentVariable("SHOTS_DIR");
        for (const auto& [theme, themeName] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                               std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
            useTheme(theme);
            QWidget page;
            page.setAutoFillBackground(true);
            QPalette palette = page.palette();
            palette.setColor(QPalette::Window, newui::themeColor(ground));
            page.setPalette(palette);
            page.resize(size);
            build(page);
            page.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
            QApplication::processEvents();
            if (check)
                check(page);
            const QImage image = page.grab().toImage();
            ASSERT_FALSE(image.isNull());
            if (!shots.isEmpty()) {
                EXPECT_TRUE(
                    image.save(QDir(shots).filePath(QStringLiteral("send_%1_%2.png").arg(name, themeName))));
            }
        }
    }
    // The widget is shown and lies wholly inside the page.
    static void inside(QWidget& page, QWidget* w, const QString& what) {
        ASSERT_TRUE(w) << what.toStdString();
        EXPECT_TRUE(w->isVisible()) << what.toStdString();
        const QRect box(w->mapTo(&page, QPoint(0, 0)), w->size());
        EXPECT_TRUE(page.rect().contains(box)) << what.toStdString();
    }

private:
    double m_scale = 1;
};

} // namespace qv::test
