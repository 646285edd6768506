// The collapsible group of a DEX page: its header with the count, rows made only while it is open and
// removed when it closes, and its state kept per key when the page builds its groups again.

#include "ui/classic/corvane/dex_page_base.h"

#include "kit_themed_test.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

class DexGroupTileTest : public test::ThemedTest {
protected:
    std::unique_ptr<DexGroupTile> tile(bool initiallyExpanded) {
        auto built = std::make_unique<DexGroupTile>(
            DexGroup<QWidget*>(storage, QStringLiteral("dex_open_orders"), QStringLiteral("Open orders"), 2,
                               initiallyExpanded,
                               [this] {
                                   ++made;
                                   return std::vector<QWidget*>{new QLabel(QStringLiteral("row 1")),
                                                                new QLabel(QStringLiteral("row 2"))};
                               }),
            corvaneTheme(CorvaneColors::Brightness::light));
        built->show();
        return built;
    }
    static int rows(const DexGroupTile& t) { return static_cast<int>(t.findChildren<QLabel*>().size()); }

    std::shared_ptr<DexGroupStorage> storage = std::make_shared<DexGroupStorage>();
    int made = 0;
};

TEST_F(DexGroupTileTest, OpensAndClosesAndKeepsItsStateForTheNextBuild) {
    auto first = tile(true);
    EXPECT_EQ(first->header()->accessibleName(), QStringLiteral("Open orders (2)"));
    EXPECT_TRUE(first->header()->text().endsWith(QStringLiteral("Open orders (2)")));
    EXPECT_EQ(rows(*first), 2);
    EXPECT_EQ(made, 1);

    first->header()->click();
    EXPECT_FALSE(first->expanded());
    EXPECT_EQ(rows(*first), 0) << "a closed group holds no rows";
    EXPECT_EQ(made, 1);
    first.reset();

    auto again = tile(true);
    EXPECT_FALSE(again->expanded()) << "closed by the user, it stays closed when built again";
    EXPECT_EQ(rows(*again), 0);
    again->header()->click();
    EXPECT_EQ(rows(*again), 2);
    EXPECT_EQ(made, 2);
}

TEST_F(DexGroupTileTest, StartsClosedWhenAsked) {
    auto closed = tile(false);
    EXPECT_FALSE(closed->expanded());
    EXPECT_EQ(rows(*closed), 0);
    EXPECT_EQ(made, 0);
}

} // namespace
} // namespace qv
