#include "ui/classic/wallet_tiles/grouped_wallet_expansion_tile.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

const std::vector<WalletListItem> kChildren = {
    {QStringLiteral("Main"), WalletType::bitcoin, QStringLiteral("bitcoin_Main"), false, false},
    {QStringLiteral("Doge"), WalletType::dogecoin, QStringLiteral("dogecoin_Doge"), true, false},
};

void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(2, 2));
}

std::unique_ptr<GroupedWalletExpansionTile> shown(GroupedWalletExpansionTile::Options options) {
    auto tile = std::make_unique<GroupedWalletExpansionTile>(std::move(options));
    tile->resize(400, 300);
    tile->show();
    return tile;
}

TEST(GroupedWalletExpansionTile, StartsExpandedOnlyWhenItMarksItsCurrentChild) {
    struct Case {
        bool showPointer;
        std::vector<WalletListItem> children;
        bool expanded;
    };
    const std::vector<WalletListItem> noneCurrent = {kChildren[0]};
    for (const Case& c :
         {Case{true, kChildren, true}, Case{false, kChildren, false}, Case{true, noneCurrent, false}}) {
        auto tile = shown({.title = QStringLiteral("Wallet Group 1"),
                           .childWallets = c.children,
                           .shouldShowCurrentWalletPointer = c.showPointer});
        EXPECT_EQ(tile->isExpanded(), c.expanded);
        const auto pointers = tile->findChildren<QWidget*>(GroupedWalletExpansionTile::pointerName());
        // The bar is drawn for the current child only, and only when asked for.
        if (c.showPointer && c.children.size() == 2) {
            ASSERT_EQ(pointers.size(), 1);
            EXPECT_TRUE(tile->childRow(QStringLiteral("Doge"))->isAncestorOf(pointers.front()));
        } else {
            EXPECT_TRUE(pointers.isEmpty());
        }
    }
}

TEST(GroupedWalletExpansionTile, TapsReachTheirActions) {
    int titleTaps = 0;
    std::vector<QString> childTaps;
    std::vector<bool> expansions;
    auto* leading = new QLabel(QStringLiteral("icon"));
    auto tile =
        shown({.leadingWidget = leading,
               .title = QStringLiteral("Savings"),
               .tileKey = QStringLiteral("group_wallets_expansion_tile_widget_0"),
               .onTitleTapped = [&] { ++titleTaps; },
               .childWallets = kChildren,
               .onChildItemTapped = [&](const WalletListItem& item) { childTaps.push_back(item.name); },
               .childTrailingWidget =
                   [](const WalletListItem& item) {
                       auto* edit = new QToolButton;
                       edit->setObjectName(QStringLiteral("wallet_list_edit_") + item.name + "_button_key");
                       return edit;
                   },
               .onExpansionChanged = [&](bool expanded) { expansions.push_back(expanded); }});
    EXPECT_EQ(tile->objectName(), QStringLiteral("group_wallets_expansion_tile_widget_0"));
    EXPECT_FALSE(tile->isExpanded());

    tap(tile->findChild<QWidget*>(GroupedWalletExpansionTile::titleName()));
    EXPECT_EQ(titleTaps, 1);
    // With children the leading element is not a tap target of the title.
    tap(leading);
    EXPECT_EQ(titleTaps, 1);
    EXPECT_FALSE(tile->isExpanded());

    tap(tile->findChild<QToolButton*>(GroupedWalletExpansionTile::arrowName()));
    EXPECT_TRUE(tile->isExpanded());
    tap(tile->childRow(QStringLiteral("Doge")));
    tap(tile->childRow(QStringLiteral("Main")));
    EXPECT_EQ(childTaps, (std::vector<QString>{QStringLiteral("Doge"), QStringLiteral("Main")}));
    EXPECT_NE(
        tile->childRow(QStringLiteral("Main"))->findChild<QToolButton*>("wallet_list_edit_Main_button_key"),
        nullptr);
    tap(tile->findChild<QToolButton*>(GroupedWalletExpansionTile::arrowName()));
    EXPECT_EQ(expansions, (std::vector<bool>{true, false}));
    EXPECT_FALSE(tile->childRow(QStringLiteral("Main"))->isVisibleTo(tile.get()));
}

TEST(GroupedWalletExpansionTile, ASingleWalletTileTakesTapsOnItsLeadingElementAndShowsNoArrow) {
    int titleTaps = 0;
    auto* leading = new QLabel(QStringLiteral("icon"));
    auto tile = shown({.isSelected = true,
                       .leadingWidget = leading,
                       .title = QStringLiteral("Main"),
                       .isCurrentlySelectedWallet = true,
                       .onTitleTapped = [&] { ++titleTaps; }});
    tap(leading);
    tap(tile->findChild<QWidget*>(GroupedWalletExpansionTile::titleName()));
    EXPECT_EQ(titleTaps, 2);
    EXPECT_EQ(tile->findChild<QToolButton*>(GroupedWalletExpansionTile::arrowName()), nullptr);
    EXPECT_EQ(tile->property("backgroundRole").toString(), QStringLiteral("primary"));
    // The current wallet's tile has no inner padding.
    EXPECT_EQ(leading->parentWidget()->mapTo(tile.get(), QPoint()).x(), 0);
}

TEST(GroupedWalletExpansionTile, ATrailingWidgetTakesThePlaceOfTheArrow) {
    auto* trailing = new QToolButton;
    auto tile = shown(
        {.title = QStringLiteral("Wallet Group 2"), .trailingWidget = trailing, .childWallets = kChildren});
    EXPECT_EQ(tile->findChild<QToolButton*>(GroupedWalletExpansionTile::arrowName()), nullptr);
    EXPECT_TRUE(tile->isAncestorOf(trailing));
    // Without an action the title opens and closes the tile.
    tap(tile->findChild<QWidget*>(GroupedWalletExpansionTile::titleName()));
    EXPECT_TRUE(tile->isExpanded());
}

} // namespace
} // namespace qv
