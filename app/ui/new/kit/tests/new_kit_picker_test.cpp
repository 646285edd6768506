#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/new_picker.h"

#include "kit_test_support.h"
#include "new_kit_test_support.h"

#include <QLabel>
#include <QPointer>
#include <QSlider>

#include <gtest/gtest.h>

namespace qv::newui {
namespace {

struct Choices {
    QList<QString> selected;
    QList<double> rates;
};

class NewPickerTest : public test::NewKitTest {
protected:
    // The picker as the first page of a navigator, as inside a sheet.
    NewPickerView* open(QList<PickerItem<QString>> items, int selectedIndex,
                        std::optional<double> rate = 7.9) {
        navigator = new Navigator([](const RouteSettings&) { return PageRoute{}; }, &window);
        navigator->resize(420, 700);
        navigator->setVisible(true);
        NewPickerView* picker = nullptr;
        navigator->push(handleRouteWithPlatformAwareness([&](QWidget* parent) {
            picker = makeNewPicker<QString>(
                QStringLiteral("Priority"), QStringLiteral("Custom fee"), QStringLiteral("Pick a fee"),
                QStringLiteral("sat/byte"), items, selectedIndex,
                [this](const QString& v) { choices.selected << v; }, rate, 100.0,
                [this](double r) { choices.rates << r; }, parent);
            return picker;
        }));
        return picker;
    }
    static QList<PickerItem<QString>> priorities(bool withCustom) {
        QList<PickerItem<QString>> items{
            {QStringLiteral("Fast"), QStringLiteral("4 sat/byte"), QStringLiteral("~ 10 min"),
             QStringLiteral("fast"), false},
            {QStringLiteral("Slow"), std::nullopt, std::nullopt, QStringLiteral("slow"), false}};
        if (withCustom)
            items.append(
                {QStringLiteral("Custom"), std::nullopt, std::nullopt, QStringLiteral("custom"), true});
        return items;
    }

    QPointer<Navigator> navigator;
    Choices choices;
};

TEST_F(NewPickerTest, RowsSeparatorsAndRoundedEnds) {
    NewPickerView* picker = open(priorities(true), 0);
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->entries().size(), 3);
    EXPECT_EQ(picker->separators().size(), 2);
    auto* first = qobject_cast<PickerRow*>(picker->entries()[0]);
    auto* middle = qobject_cast<PickerRow*>(picker->entries()[1]);
    ASSERT_TRUE(first && middle);
    EXPECT_TRUE(first->isFirst());
    EXPECT_FALSE(first->isLast());
    EXPECT_FALSE(middle->isFirst() || middle->isLast());
    EXPECT_NE(qobject_cast<PickerSliderButton*>(picker->entries()[2]), nullptr);
    picker->entries()[1]->click();
    EXPECT_EQ(choices.selected, QList<QString>{QStringLiteral("slow")});
}

TEST_F(NewPickerTest, WithoutACustomOptionNoPageOpens) {
    NewPickerView* picker = open(priorities(false), 0);
    for (QAbstractButton* entry : picker->entries())
        EXPECT_NE(qobject_cast<PickerRow*>(entry), nullptr);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(NewPickerTest, TheCustomLabelCutsAndTheSliderRoundsHalvesAway) {
    NewPickerView* picker = open(priorities(true), 0, 7.9);
    auto* custom = qobject_cast<PickerSliderButton*>(picker->entries()[2]);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->label()->text(), QStringLiteral("7 sat/byte"));
    // Opening the page selects nothing; only confirming does.
    custom->click();
    ASSERT_EQ(navigator->depth(), 2);
    EXPECT_TRUE(choices.selected.isEmpty());
    auto* page = qobject_cast<PickerSliderPage*>(navigator->currentPage());
    ASSERT_NE(page, nullptr);
    page->moveSliderTo(12.5);
    EXPECT_DOUBLE_EQ(page->sliderValue(), 13);
    EXPECT_EQ(page->numberLabel()->text(), QStringLiteral("13"));
    page->confirm();
    EXPECT_EQ(choices.rates, QList<double>{13.0});
    EXPECT_EQ(choices.selected, QList<QString>{QStringLiteral("custom")});
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 1; }));
    auto* relabelled = qobject_cast<PickerSliderButton*>(picker->entries()[2]);
    EXPECT_EQ(relabelled->label()->text(), QStringLiteral("13 sat/byte"));
}

TEST_F(NewPickerTest, LeavingThePageByItsBackArrowChangesNothing) {
    NewPickerView* picker = open(priorities(true), 0, 5);
    picker->entries()[2]->click();
    auto* page = qobject_cast<PickerSliderPage*>(navigator->currentPage());
    ASSERT_NE(page, nullptr);
    page->moveSliderTo(40);
    page->back();
    ASSERT_TRUE(test::waitUntil([&] { return navigator->depth() == 1; }));
    EXPECT_TRUE(choices.rates.isEmpty());
    EXPECT_EQ(picker->sliderCurrentValue(), 5);
}

} // namespace
} // namespace qv::newui
