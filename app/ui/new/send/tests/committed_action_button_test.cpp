// The committed screen's tiles: a tap acts unless the tile is loading, and loading shows as a spinner and in
// what a screen reader hears.
#include "ui/new/send/committed_action_button.h"

#include "settings/material_theme.h"
#include "ui/new/kit/kit_style.h"

#include "send_parts_test.h"

#include <QDir>
#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

class CommittedActionButtonTest : public SendPartsTest {};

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
    pictures(QStringLiteral("committed_tiles"), {360, 84}, kit::ColorRole::surface, [](QWidget& page) {
        auto* row = new QHBoxLayout(&page);
        row->addWidget(new TransactionCommittedScreenActionButton(
            QStringLiteral("Save Contact"), QStringLiteral("assets/new-ui/save_contact.svg"), {}, false,
            &page));
        row->addWidget(new TransactionCommittedScreenActionButton(
            QStringLiteral("Add a note"), QStringLiteral("assets/new-ui/add_note.svg"), {}, true, &page));
    });
}

} // namespace
} // namespace qv::test
