#include "ui/classic/kit/standard_list.h"
#include "ui/classic/kit/standard_tiles.h"
#include "ui/classic/kit/theme_provider.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

using Kind = StandardListItemKind;

QList<Kind> shownKinds(const StandardListModel& model) {
    QList<Kind> kinds;
    for (int i = 0; i < model.rowCount(); ++i)
        kinds << kindOf(model.shownItem(i));
    return kinds;
}

SectionStandardList* listOf(QList<StandardListItem> rows) {
    auto shared = std::make_shared<QList<StandardListItem>>(std::move(rows));
    return new SectionStandardList([shared](int) { return int(shared->size()); },
                                   [shared](int, int row) { return (*shared)[row]; });
}

TEST(KitStandardList, EmptySectionShowsOnlyItsClosingSeparator) {
    std::unique_ptr<SectionStandardList> list(listOf({}));
    EXPECT_EQ(shownKinds(*list->listModel()), QList<Kind>{Kind::separator});
    const auto& closing = std::get<StandardListSeparator>(list->listModel()->shownItem(0));
    EXPECT_EQ(closing.insets.left(), 24);
    EXPECT_EQ(closing.height, 1);
}

TEST(KitStandardList, SeparatorsFollowTheKindsOfNeighbouringRows) {
    const ListRow row{QStringLiteral("Amount:"), QStringLiteral("1 BTC")};
    const StandardListStatusRow status{QStringLiteral("Status:"), QStringLiteral("Completed")};
    const TradeDetailsStandardListCard card{QStringLiteral("id"), std::nullopt, QStringLiteral("today"),
                                            QStringLiteral("BTC \u2192 XMR")};
    struct Case {
        const char* name;
        QList<StandardListItem> rows;
        QList<Kind> shown;
    };
    const QList<Case> cases = {
        {"status then label/value: no separator",
         {status, row},
         {Kind::statusRow, Kind::listRow, Kind::separator}},
        {"two label/value rows: one separator",
         {row, row},
         {Kind::listRow, Kind::separator, Kind::listRow, Kind::separator}},
        {"card then row: none", {card, row}, {Kind::tradeCard, Kind::listRow, Kind::separator}},
        {"row then header: none",
         {row, SectionHeaderListRow{}, row},
         {Kind::listRow, Kind::sectionHeader, Kind::listRow, Kind::separator}},
        {"row then separator: none",
         {row, StandardListSeparator{}},
         {Kind::listRow, Kind::separator, Kind::separator}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SectionStandardList> list(listOf(c.rows));
        EXPECT_EQ(shownKinds(*list->listModel()), c.shown) << c.name;
    }
    // The inserted gap between two label/value rows is transparent, 1 high and inset 24 from the left.
    std::unique_ptr<SectionStandardList> list(listOf({row, row}));
    const auto& gap = std::get<StandardListSeparator>(list->listModel()->shownItem(1));
    EXPECT_EQ(gap.insets, QMargins(24, 0, 0, 0));
    EXPECT_EQ(StandardListDelegate::heightOf(gap), 1);
    EXPECT_EQ(list->listModel()->data(list->listModel()->index(1), StandardListModel::KeptIndexRole).toInt(),
              -1);
}

TEST(KitStandardList, EveryBuildAsksTheFunctionsAgain) {
    int count = 2;
    int builds = 0;
    SectionStandardList list(
        [&count](int section) { return section == 0 ? count : 0; },
        [&builds](int section, int row) -> StandardListItem {
            ++builds;
            EXPECT_EQ(section, 0);
            return ListRow{QStringLiteral("Row %1:").arg(row), QString(), std::nullopt, std::nullopt, {}, {},
                           QStringLiteral("row_%1").arg(row)};
        });
    EXPECT_EQ(list.listModel()->keptRows().size(), 3);
    count = 4;
    list.build();
    EXPECT_EQ(list.listModel()->keptRows().size(), 5);
    EXPECT_EQ(builds, 6);
    const QModelIndex third = list.listModel()->indexOfKey(QStringLiteral("row_3"));
    ASSERT_TRUE(third.isValid());
    EXPECT_EQ(list.listModel()->data(third, StandardListModel::KeptIndexRole).toInt(), 3);
    EXPECT_FALSE(list.listModel()->indexOfKey(QStringLiteral("row_9")).isValid());
}

TEST(KitStandardList, RowsWithPageWidgetsGetTheirOwnWidget) {
    ListRow withWidget{QStringLiteral("Address:"), QStringLiteral("not shown")};
    withWidget.key = QStringLiteral("address_row");
    withWidget.textWidget = [](QWidget* parent) {
        auto* label = new QLabel(QStringLiteral("custom"), parent);
        label->setObjectName(QStringLiteral("custom_value"));
        return label;
    };
    StandardListWidgetRow own{[](QWidget* parent) { return new QLabel(QStringLiteral("cell"), parent); },
                              QStringLiteral("settings_cell")};
    std::unique_ptr<SectionStandardList> list(
        listOf({withWidget, own, ListRow{QStringLiteral("Fee:"), QStringLiteral("1 sat")}}));
    list->resize(400, 600);
    list->show();
    const StandardListModel* model = list->listModel();
    QWidget* rowWidget = list->rowWidget(model->indexOfKey(QStringLiteral("address_row")).row());
    ASSERT_NE(rowWidget, nullptr);
    EXPECT_EQ(rowWidget->objectName(), QStringLiteral("address_row"));
    EXPECT_NE(rowWidget->findChild<QLabel*>(QStringLiteral("custom_value")), nullptr);
    EXPECT_EQ(rowWidget->findChild<QLabel*>(QStringLiteral("list_row_value")), nullptr);
    EXPECT_NE(list->rowWidget(model->indexOfKey(QStringLiteral("settings_cell")).row()), nullptr);
    // The plain label/value row is painted, not a widget.
    EXPECT_EQ(list->rowWidget(model->rowCount() - 2), nullptr);
}

TEST(KitStandardList, TradeCardDropsAnEmptyExtraIdAndReportsTaps) {
    QWidget* tappedWith = nullptr;
    TradeDetailsStandardListCard card{QStringLiteral("Trade ID: 42"), QString(), QStringLiteral("May 1"),
                                      QStringLiteral("BTC \u2192 XMR"),
                                      [&tappedWith](QWidget* context) { tappedWith = context; }};
    TradeDetailsStandardListCard withExtra = card;
    withExtra.extraId = QStringLiteral("Extra ID: 7");
    const int threeLines = StandardListDelegate::heightOf(card);
    const int fourLines = StandardListDelegate::heightOf(withExtra);
    EXPECT_GT(fourLines, threeLines);
    TradeDetailsStandardListCard noExtra = card;
    noExtra.extraId = std::nullopt;
    EXPECT_EQ(StandardListDelegate::heightOf(noExtra), threeLines);

    std::unique_ptr<SectionStandardList> list(listOf({card}));
    list->resize(400, 600);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    const QRect r = list->visualRect(list->listModel()->index(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_EQ(tappedWith, list.get());
}

TEST(KitStandardList, StatusDotColours) {
    EXPECT_EQ(statusDotColor(QStringLiteral("Completed")), QColor::fromRgba(0xFF12A439));
    EXPECT_EQ(statusDotColor(QStringLiteral("SUCCESS")), QColor::fromRgba(0xFF12A439));
    EXPECT_EQ(statusDotColor(QStringLiteral("pending")), ThemeX::color(ColorRole::errorContainer));
    EXPECT_EQ(statusDotColor(QStringLiteral("Action required")), ThemeX::color(ColorRole::surfaceContainer));
}

TEST(KitStandardList, StatusRowPaintsTheDotOfItsStatus) {
    const StandardListStatusRow row{QStringLiteral("Status:"), QStringLiteral("Done here"),
                                    QStringLiteral("completed")};
    const int h = StandardListDelegate::heightOf(row);
    QImage image(400, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    StandardListDelegate::paintItem(p, image.rect(), row);
    p.end();
    // The dot sits 12 into the pill, which starts at the row's left inset.
    bool green = false;
    for (int y = 0; y < h && !green; ++y)
        green = image.pixelColor(24 + 12 + 3, y) == QColor::fromRgba(0xFF12A439);
    EXPECT_TRUE(green);
}

TEST(KitStandardList, RecipientNetworkRowTintsOnlySymbolIcons) {
    RecipientNetworkItem network{
        1, QStringLiteral("Ethereum"), QStringLiteral("assets/images/eth_icon.png"), {}};
    RecipientNetworkListRow plain(network);
    EXPECT_FALSE(plain.isIconTinted());
    EXPECT_EQ(plain.shownIconPath(), network.iconPath);
    EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("recipient_network_name"))->text(), network.name);
    RecipientNetworkListRow symbol(network, QStringLiteral("assets/new-ui/symbol_icons/eth.svg"),
                                   QStringLiteral("Fast"));
    EXPECT_TRUE(symbol.isIconTinted());
    EXPECT_EQ(symbol.findChild<QLabel*>(QStringLiteral("recipient_network_subtitle"))->text(),
              QStringLiteral("Fast"));
    int taps = 0;
    RecipientNetworkListRow tappable(network, std::nullopt, std::nullopt, [&taps] { ++taps; });
    tappable.click();
    EXPECT_EQ(taps, 1);
}

TEST(KitStandardList, ExpandableListOpensOnTap) {
    StandardExpandableList* list = StandardExpandableList::of(QStringLiteral("Inputs"), QList<int>{1, 2, 3},
                                                              [](int v) { return QString::number(v); });
    std::unique_ptr<StandardExpandableList> owner(list);
    EXPECT_FALSE(list->isExpanded());
    EXPECT_EQ(list->findChildren<QLabel*>(QStringLiteral("standard_expandable_list_item")).size(), 3);
    list->findChild<QPushButton*>(QStringLiteral("standard_expandable_list_header"))->click();
    EXPECT_TRUE(list->isExpanded());
}

class CountingRow : public StandardListRow {
public:
    using StandardListRow::StandardListRow;
    QWidget* buildTrailing(QWidget*) override {
        auto* label = new QLabel(QStringLiteral(">"));
        label->setObjectName(QStringLiteral("trailing"));
        return label;
    }
};

TEST(KitStandardList, SettingsRowTakesItsPartsFromTheOverrides) {
    QWidget* context = nullptr;
    CountingRow row(QStringLiteral("Nodes"), [&context](QWidget* c) { context = c; });
    row.ensureBuilt();
    EXPECT_NE(row.findChild<QLabel*>(QStringLiteral("trailing")), nullptr);
    EXPECT_EQ(row.findChild<QLabel*>(QStringLiteral("standard_list_row_title"))->text(),
              QStringLiteral("Nodes"));
    EXPECT_EQ(row.height(), 56);
    row.click();
    EXPECT_EQ(context, &row);
    // Without onTap a press does nothing.
    StandardListRow silent(QStringLiteral("Silent"));
    silent.click();
}

TEST(KitStandardTiles, AddressTileLines) {
    AddressTile::Options o;
    o.title = QStringLiteral("To");
    o.amount = QStringLiteral("1 BTC");
    o.showCopyButton = true;
    {
        AddressTile empty(o);
        EXPECT_EQ(empty.findChild<QWidget*>(QStringLiteral("tile_address")), nullptr);
        EXPECT_NE(empty.findChild<QLabel*>(QStringLiteral("tile_amount")), nullptr);
        EXPECT_EQ(empty.findChild<QWidget*>(QStringLiteral("copy_button")), nullptr);
    }
    o.address = QStringLiteral("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh");
    {
        AddressTile plain(o);
        EXPECT_NE(plain.findChild<QWidget*>(QStringLiteral("copy_button")), nullptr);
    }
    o.isSegmented = true;
    o.walletType = WalletType::bitcoin;
    AddressTile segmented(o);
    EXPECT_NE(segmented.findChild<QWidget*>(QStringLiteral("tile_address")), nullptr);
    EXPECT_EQ(segmented.findChild<QWidget*>(QStringLiteral("copy_button")), nullptr);
}

TEST(KitStandardTiles, ExpansionAddressTileHeaderFollowsCompactness) {
    ExpansionAddressTile::Options o{.name = QStringLiteral("Alice"),
                                    .label = QStringLiteral("Change"),
                                    .address = QStringLiteral("addr1"),
                                    .amount = QStringLiteral("0.5 LTC")};
    o.isCompact = true;
    ExpansionAddressTile compact(o);
    EXPECT_EQ(compact.headerLeft(), QStringLiteral("Change"));
    EXPECT_EQ(compact.headerRight(), QStringLiteral("0.5 LTC"));
    EXPECT_FALSE(compact.isExpanded());
    o.isCompact = false;
    ExpansionAddressTile named(o);
    EXPECT_EQ(named.headerLeft(), QStringLiteral("Alice"));
    EXPECT_EQ(named.headerRight(), QStringLiteral("Change"));
    named.findChild<QPushButton*>(QStringLiteral("expansion_address_tile_header"))->click();
    EXPECT_TRUE(named.isExpanded());
}

TEST(KitStandardTiles, ValueTileCopyButtonCallsItsAction) {
    int copies = 0;
    StandardValueTile::Options o;
    o.title = QStringLiteral("Payment ID");
    o.value = QStringLiteral("abc");
    o.showCopyButton = true;
    o.onCopy = [&copies] { ++copies; };
    StandardValueTile tile(o);
    EXPECT_EQ(tile.accessibleName(), QStringLiteral("Payment ID"));
    tile.findChild<QPushButton*>(QStringLiteral("copy_button"))->click();
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(tile.findChild<QLabel*>(QStringLiteral("tile_value"))->text(), QStringLiteral("abc"));
    EXPECT_EQ(tile.findChild<QLabel*>(QStringLiteral("tile_sub_value")), nullptr);
    // Without an action the copy button does nothing; a sub-value goes under the value.
    o.onCopy = {};
    o.subValue = QStringLiteral("0.5 XMR");
    StandardValueTile withoutAction(o);
    withoutAction.findChild<QPushButton*>(QStringLiteral("copy_button"))->click();
    EXPECT_EQ(copies, 1);
    auto* subValue = withoutAction.findChild<QLabel*>(QStringLiteral("tile_sub_value"));
    ASSERT_NE(subValue, nullptr);
    EXPECT_EQ(subValue->text(), QStringLiteral("0.5 XMR"));
}

TEST(KitStandardTiles, OptionTilePressCallsItsAction) {
    int presses = 0;
    OptionTile tile(nullptr, QStringLiteral("Restore from seed"), QStringLiteral("Type your words"),
                    [&presses] { ++presses; });
    tile.click();
    EXPECT_EQ(presses, 1);
    EXPECT_LE(tile.findChild<QLabel*>(QStringLiteral("option_tile_title"))->maximumWidth(), 220);
}

} // namespace
} // namespace qv::kit
