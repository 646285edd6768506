#include "ui/classic/kit/filter_popups.h"
#include "ui/classic/kit/standard_list.h"

#include "kit_test_support.h"
#include "kit_window_test.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

using KitFilterTest = test::KitWindowTest;

struct OrderResult {
    int calls = 0;
    bool ascending = false;
    FilterListOrderType type = FilterListOrderType::CreationDate;
};

FilterListWidget* orderPopUp(QWidget* window, FilterListOrderType type, bool ascending, OrderResult* result) {
    return new FilterListWidget(window, type, ascending, [result](bool asc, FilterListOrderType t) {
        ++result->calls;
        result->ascending = asc;
        result->type = t;
    });
}

TEST_F(KitFilterTest, CustomOrderHidesTheDirectionRow) {
    OrderResult result;
    std::unique_ptr<FilterListWidget> popUp(orderPopUp(&window, FilterListOrderType::Custom, false, &result));
    popUp->show();
    EXPECT_FALSE(popUp->modeRow()->isVisible());
    popUp->findChild<QRadioButton*>(QStringLiteral("order_type_Alphabetical"))->click();
    EXPECT_EQ(popUp->type(), FilterListOrderType::Alphabetical);
    EXPECT_TRUE(popUp->modeRow()->isVisible());
    // The direction passed in is the one shown.
    EXPECT_TRUE(popUp->findChild<QPushButton*>(QStringLiteral("order_mode_descending"))->isChecked());
    EXPECT_FALSE(popUp->findChild<QPushButton*>(QStringLiteral("order_mode_ascending"))->isChecked());
    EXPECT_EQ(result.calls, 0);
}

TEST_F(KitFilterTest, CloseButtonHandsBackBothChoicesOnce) {
    OrderResult result;
    QPointer<FilterListWidget> popUp(orderPopUp(&window, FilterListOrderType::CreationDate, true, &result));
    popUp->show();
    const QStringList texts = [&] {
        QStringList out;
        for (auto* radio : popUp->findChildren<QRadioButton*>())
            out << radio->text();
        return out;
    }();
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("Creation Date"), QStringLiteral("Alphabetical"),
                           QStringLiteral("Group by type"), QStringLiteral("Custom (Hold and Drag)")}));
    popUp->findChild<QRadioButton*>(QStringLiteral("order_type_GroupByType"))->click();
    popUp->findChild<QPushButton*>(QStringLiteral("order_mode_descending"))->click();
    EXPECT_FALSE(popUp->ascending());
    popUp->findChild<QPushButton*>(QStringLiteral("picker_wrapper_close_button_key"))->click();
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.ascending);
    EXPECT_EQ(result.type, FilterListOrderType::GroupByType);
    EXPECT_FALSE(popUp->isVisible());
    delete popUp;
}

// The ordering pop-up, heading and choices, shows its texts from the text table of the moment.
TEST_F(KitFilterTest, TheOrderingPopUpShowsTheTextsOfTheCurrentLanguage) {
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    OrderResult result;
    QPointer<FilterListWidget> popUp(orderPopUp(&window, FilterListOrderType::CreationDate, true, &result));
    popUp->show();
    EXPECT_EQ(l10n::englishTextsShownIn(*popUp), QStringList());
    EXPECT_EQ(popUp->findChild<QRadioButton*>(QStringLiteral("order_type_Custom"))->text(),
              l10n::pseudoTable().custom_drag());
    popUp->close();
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(KitFilterTest, ClosingAnyOtherWayDropsTheChoice) {
    OrderResult result;
    std::unique_ptr<FilterListWidget> popUp(
        orderPopUp(&window, FilterListOrderType::Alphabetical, true, &result));
    popUp->show();
    popUp->setSelectedOrderType(FilterListOrderType::Custom);
    EXPECT_TRUE(popUp->findChild<QRadioButton*>(QStringLiteral("order_type_Custom"))->isChecked());
    QTest::keyClick(popUp.get(), Qt::Key_Escape);
    EXPECT_FALSE(popUp->isVisible());
    EXPECT_EQ(result.calls, 0);
}

TEST_F(KitFilterTest, FilterSheetSectionsTicksAndDividers) {
    reactive::Observable<bool> incoming{true};
    reactive::Observable<bool> outgoing{false};
    int flips = 0;
    const auto item = [](QString caption, std::function<bool()> value, std::function<void()> onChanged) {
        FilterItem made;
        made.caption = std::move(caption);
        made.value = std::move(value);
        made.onChanged = std::move(onChanged);
        return made;
    };
    FilterItem provider = item(
        QString(), [] { return true; }, [] {});
    provider.provider = &ExchangeProviderDescription::sideShift();
    FilterWidget::FilterSections sections = {
        {QStringLiteral("Transactions"),
         {item(
              QStringLiteral("Incoming"), [&] { return incoming.get(); },
              [&] {
                  ++flips;
                  incoming.set(!incoming.get());
              }),
          item(
              QStringLiteral("Outgoing"), [&] { return outgoing.get(); }, [&] { outgoing.set(true); })}},
        {QStringLiteral("Providers"), {provider}},
    };
    FilterWidget sheet(&window, sections);
    sheet.show();
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("filter_heading"))->text(),
              QStringLiteral("Filter by"));
    // One divider under the heading and one between the two sections, none after the last.
    EXPECT_EQ(sheet.findChildren<HorizontalSectionDivider*>().size(), 2);
    const QList<FilterCheckbox*> boxes = sheet.checkboxes();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[2]->caption(), QStringLiteral("SideShift")); // a provider shows its title
    EXPECT_TRUE(boxes[0]->isChecked());
    EXPECT_FALSE(boxes[1]->isChecked());

    QTest::mouseClick(boxes[0], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(flips, 1);
    EXPECT_FALSE(boxes[0]->isChecked());
    // The box follows its owner's state, whoever changes it.
    outgoing.set(true);
    EXPECT_TRUE(boxes[1]->isChecked());

    // Outside taps do not close; the close button does.
    QTest::mouseClick(&sheet, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(sheet.isVisible());
    auto* close = sheet.findChild<QPushButton*>(QStringLiteral("filter_wrapper_close_button_key"));
    ASSERT_NE(close, nullptr);
    EXPECT_GT(close->geometry().top(), sheet.card()->geometry().bottom());
    close->click();
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(KitFilterTest, FilterCardKeepsWithinSeventyPercent) {
    QList<FilterItem> many;
    for (int i = 0; i < 60; ++i) {
        FilterItem vendor;
        vendor.caption = QStringLiteral("Vendor %1").arg(i);
        vendor.value = [] { return false; };
        vendor.onChanged = [] {};
        many.append(vendor);
    }
    FilterWidget sheet(&window, {{QStringLiteral("Vendors"), many}});
    sheet.show();
    EXPECT_LE(sheet.card()->height(), int(sheet.height() * 0.7));
    EXPECT_EQ(sheet.card()->geometry().left(), 24);
}

TEST(KitFilterDropdown, EntriesCarryTheCaption) {
    QStringList chosen;
    DropdownFilterList dropdown({QStringLiteral("25"), QStringLiteral("50")}, QStringLiteral("50"),
                                QStringLiteral("USD"), [&chosen](const QString& item) { chosen << item; });
    ASSERT_EQ(dropdown.count(), 2);
    EXPECT_EQ(dropdown.itemText(0), QStringLiteral("USD 25"));
    EXPECT_EQ(dropdown.itemText(1), QStringLiteral("USD 50"));
    EXPECT_EQ(dropdown.currentText(), QStringLiteral("USD 50"));
    emit dropdown.activated(0);
    EXPECT_EQ(chosen, QStringList{QStringLiteral("25")});
}

} // namespace
} // namespace qv::kit
