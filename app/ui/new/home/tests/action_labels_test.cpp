// The round action buttons' labels in the scripts whose typefaces stand taller than the Latin design
// (Arabic-script Urdu, Burmese, Thai): each label's laid-out line and its ink lie inside the room the
// button draws it in, every label of the row, whichever typeface draws it, stands on one baseline, and
// the row is as tall as its tallest button.

#include "ui/new/home/coin_action_row.h"

#include "home_test_support.h"
#include "l10n/texts.h"

#include <QGlyphRun>
#include <QTextLayout>

namespace qv::test {
namespace {

using newui::CoinActionButton;
using newui::CoinActionRow;

class ActionLabelsTest : public HomeTest, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override {
        l10n::TextTable::setCurrent(S::base());
        HomeTest::TearDown();
    }
};

// Lays `label` out as the button draws it (centred on the label room's width, from its top) and tells
// where its line and ink stand in the button.
struct DrawnLabel {
    QRectF line;
    QRectF ink;
    qreal baseline = 0;
};
DrawnLabel drawnLabel(const CoinActionButton& button) {
    const QRectF room = button.labelRect();
    QTextLayout layout(button.label(), CoinActionButton::labelFont());
    QTextOption option(Qt::AlignHCenter);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(room.width());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    DrawnLabel drawn;
    drawn.line = line.naturalTextRect().translated(room.topLeft());
    drawn.baseline = room.top() + line.ascent();
    for (const QGlyphRun& run : layout.glyphRuns())
        drawn.ink |= run.boundingRect();
    drawn.ink.translate(room.topLeft());
    return drawn;
}

TEST_P(ActionLabelsTest, EveryLabelLiesInsideItsButtonAndTheRowHoldsTheButtons) {
    const S* table = S::forCode(QString::fromLatin1(GetParam()));
    ASSERT_NE(table, nullptr);
    l10n::TextTable::setCurrent(*table);
    open(QStringLiteral("Wallet"), WalletType::bitcoin);
    HomeServices s = home();
    CoinActionRow* row = show<CoinActionRow>([s](QWidget* parent) { return new CoinActionRow(s, parent); });
    row->setState(false, true, WalletType::bitcoin);
    ASSERT_EQ(row->buttons().size(), 4u);
    const qreal baseline = drawnLabel(*row->buttons().front()).baseline;
    for (const CoinActionButton* button : row->buttons()) {
        SCOPED_TRACE(button->label().toStdString());
        ASSERT_EQ(button->label(), button->accessibleName());
        ASSERT_FALSE(button->label().isEmpty());
        const QRectF room = button->labelRect();
        const QRectF bounds(QPointF(0, 0), QSizeF(button->size()));
        EXPECT_TRUE(bounds.contains(room)) << room.bottom() << " " << bounds.bottom();
        const DrawnLabel drawn = drawnLabel(*button);
        EXPECT_LE(drawn.line.height(), room.height());
        EXPECT_GE(drawn.ink.top(), room.top());
        EXPECT_LE(drawn.ink.bottom(), room.bottom());
        EXPECT_NEAR(drawn.baseline, baseline, 0.01);
        EXPECT_LE(button->geometry().bottom(), row->height() - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(TallScripts, ActionLabelsTest, ::testing::Values("ur", "my", "th"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
} // namespace qv::test
