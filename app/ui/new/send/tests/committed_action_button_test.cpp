// The committed screen's tiles: a tap acts unless the tile is loading, and loading shows as a spinner and in
// what a screen reader hears.
#include "ui/new/send/committed_action_button.h"

#include "settings/material_theme.h"
#include "ui/new/kit/kit_style.h"

#include "kit_themed_test.h"

#include <QDir>
#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

class CommittedActionButtonTest : public ThemedTest {};

TEST_F(CommittedActionButtonTest, ATapActsOnlyWhileNotLoading) {
    int taps = 0;
    TransactionCommittedScreenActionButton tile(
        QStringLiteral("Add a note"), QStringLiteral("assets/new-ui/add_note.svg"), [&] { ++taps; });
    tile.resize(180, 52);
    tile.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
    auto* spinner = tile.findChild<QWidget*>(QStringLiteral("committed_action_spinner"));
    ASSERT_TRUE(spinner);
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_EQ(tile.accessibleName(), QStringLiteral("Add a note"));
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    tile.setLoading(true);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_EQ(tile.accessibleDescription(), QStringLiteral("Loading"));
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_EQ(taps, 1) << "a second tap while loading does nothing";
    tile.setLoading(false);
    EXPECT_TRUE(tile.accessibleDescription().isEmpty());
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_EQ(taps, 2);
}

TEST_F(CommittedActionButtonTest, AsSeenInBothThemes) {
    const QString shots = qEnvironmentVariable("SHOTS_DIR");
    for (const auto& [theme, name] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                      std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        useTheme(theme);
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, themeColor(kit::ColorRole::surface));
        page.setPalette(palette);
        page.resize(360, 84);
        auto* row = new QHBoxLayout(&page);
        row->addWidget(new TransactionCommittedScreenActionButton(
            QStringLiteral("Save Contact"), QStringLiteral("assets/new-ui/save_contact.svg"), {}, false,
            &page));
        row->addWidget(new TransactionCommittedScreenActionButton(
            QStringLiteral("Add a note"), QStringLiteral("assets/new-ui/add_note.svg"), {}, true, &page));
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        const QImage image = page.grab().toImage();
        ASSERT_FALSE(image.isNull());
        if (!shots.isEmpty()) {
            EXPECT_TRUE(
                image.save(QDir(shots).filePath(QStringLiteral("send_committed_tiles_%1.png").arg(name))));
        }
    }
}

} // namespace
} // namespace qv::test
