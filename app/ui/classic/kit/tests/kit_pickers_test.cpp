#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/pickers.h"

#include "alert_language_test_support.h"
#include "kit_test_support.h"
#include "kit_window_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

TEST(KitPickers, CloseButtonRisesWithTheKeyboard) {
    struct Case {
        qreal screen, keyboard;
        bool hasTitle;
        qreal bottom;
    };
    for (const Case& c : {Case{800, 0, false, 60}, Case{800, 0, true, 60}, Case{800, 300, false, 21.5},
                          Case{800, 300, true, 13.5}, Case{1000, 400, false, 9}}) {
        EXPECT_DOUBLE_EQ(PickerWrapperWidget::closeButtonBottom(c.screen, c.keyboard, c.hasTitle), c.bottom)
            << c.screen << " " << c.keyboard << " " << c.hasTitle;
    }
}

using KitPickerWindowTest = test::KitWindowTest;

TEST_F(KitPickerWindowTest, FrameCloseButtonClosesOrCallsItsAction) {
    PickerWrapperWidget plain(&window, {new QLabel(QStringLiteral("content"))});
    plain.show();
    auto* close = plain.findChild<QPushButton*>(QStringLiteral("picker_wrapper_close_button_key"));
    ASSERT_NE(close, nullptr);
    // The frame does not close on taps outside its content.
    QTest::mouseClick(&plain, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(plain.isVisible());
    EXPECT_EQ(close->geometry().bottom() + 1, plain.height() - 60);
    close->click();
    EXPECT_FALSE(plain.isVisible());

    int closes = 0;
    PickerWrapperWidget custom(&window, {}, true, [&closes] { ++closes; });
    custom.show();
    custom.findChild<QPushButton*>(QStringLiteral("picker_wrapper_close_button_key"))->click();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(custom.isVisible());
    custom.setKeyboardHeight(300);
    const int visible = custom.height() - 300;
    const qreal bottom = PickerWrapperWidget::closeButtonBottom(custom.height(), 300, true);
    EXPECT_EQ(custom.closeButton()->geometry().bottom() + 1, int(visible - bottom));
}

TEST(KitPickers, SearchBarCarriesItsKeyAndHint) {
    SearchBarWidget plain;
    auto* field = plain.findChild<BaseTextFormField*>(QStringLiteral("search_bar_widget_key"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(plain.searchController()->placeholderText(), QStringLiteral("Search"));
    SearchBarWidget hinted(QStringLiteral("Search currency"));
    EXPECT_EQ(hinted.searchController()->placeholderText(), QStringLiteral("Search currency"));
}

Picker<QString> fruitPicker(QStringList* chosen) {
    Picker<QString> picker;
    picker.items = {QStringLiteral("Apple"), QStringLiteral("Banana"), QStringLiteral("Cherry"),
                    QStringLiteral("Blueberry")};
    picker.onItemSelected = [chosen](const QString& item) { *chosen << item; };
    picker.options.selectedAtIndex = 1;
    picker.options.hintText = QStringLiteral("Find");
    picker.matchingCriteria = [](const QString& item, const QString& text) {
        return item.contains(text, Qt::CaseInsensitive);
    };
    return picker;
}

TEST(KitPickers, SelectedItemStandsApartAndSearchNarrowsTheRest) {
    QStringList chosen;
    std::unique_ptr<PickerView> view(fruitPicker(&chosen).build());
    EXPECT_EQ(view->selectedItemLabel()->text(), QStringLiteral("Banana"));
    EXPECT_EQ(view->shownIndexes(), (QList<int>{0, 2, 3}));
    QLineEdit* search = view->searchBar()->searchController();
    QTest::keyClicks(search, QStringLiteral("b"));
    // Banana matches too but stays apart as the selected item.
    EXPECT_EQ(view->shownIndexes(), (QList<int>{3}));
    search->clear();
    EXPECT_EQ(view->shownIndexes(), (QList<int>{0, 2, 3}));
    QSignalSpy closes(view.get(), &PickerView::closeRequested);
    view->chooseRow(1);
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Cherry")});
    EXPECT_EQ(closes.count(), 1);
}

TEST(KitPickers, PickerThatStaysOpenMovesItsSelection) {
    QStringList chosen;
    Picker<QString> picker = fruitPicker(&chosen);
    picker.options.closeOnItemSelected = false;
    picker.options.hintText.reset();
    std::unique_ptr<PickerView> view(picker.build());
    EXPECT_EQ(view->searchBar(), nullptr);
    QSignalSpy closes(view.get(), &PickerView::closeRequested);
    view->chooseRow(0);
    EXPECT_EQ(closes.count(), 0);
    EXPECT_EQ(view->selectedItemLabel()->text(), QStringLiteral("Apple"));
    EXPECT_EQ(view->shownIndexes(), (QList<int>{1, 2, 3}));
}

TEST_F(KitPickerWindowTest, FrameClosesWhenItsPickerAsks) {
    QStringList chosen;
    QPointer<PickerWrapperWidget> frame = new PickerWrapperWidget(&window, {fruitPicker(&chosen).build()});
    frame->show();
    frame->findChild<PickerView*>()->chooseRow(0);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Apple")});
    delete frame;
}

struct Priority {
    QString name;
    QString toString() const { return name; }
};

TEST(KitPickers, StandardPickerListFollowsChoicesAndSlider) {
    QList<std::pair<QString, double>> selections;
    std::unique_ptr<StandardPickerList> list(StandardPickerList::of<Priority>(
        QStringLiteral("Fee"), QStringLiteral("1 sat/vB"),
        {Priority{QStringLiteral("Fast")}, Priority{QStringLiteral("Slow")},
         Priority{QStringLiteral("Custom")}},
        1, 2, 500, 100, [](const Priority& p, double v) { return p.name + QStringLiteral(" %1").arg(v); },
        [&selections](const Priority& p, double v) {
            selections.append({p.name, v});
            return p.name + QStringLiteral(" fee");
        },
        [](double v) { return QStringLiteral("%1 sat/vB").arg(v); }));
    auto* title = list->findChild<QLabel*>(QStringLiteral("list_row_title"));
    EXPECT_EQ(title->text(), QStringLiteral("Fee:"));
    EXPECT_EQ(list->value(), QStringLiteral("1 sat/vB"));
    // The slider value is lowered to the maximum.
    EXPECT_EQ(list->picker()->selectedItemLabel()->text(), QStringLiteral("Slow 100"));
    list->picker()->chooseRow(list->picker()->model()->rowOfSource(2));
    EXPECT_EQ(list->selectedIdx(), 2);
    EXPECT_EQ(list->value(), QStringLiteral("Custom fee"));
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections.front().first, QStringLiteral("Custom"));
    ASSERT_NE(list->picker()->slider(), nullptr);
    EXPECT_TRUE(list->picker()->slider()->isEnabled());
    // A hundred steps from 1 to the maximum.
    list->picker()->slider()->setValue(50);
    EXPECT_DOUBLE_EQ(list->customValue(), 50.5);
    EXPECT_EQ(list->value(), QStringLiteral("50.5 sat/vB"));
    EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("list_row_value"))->text(),
              QStringLiteral("50.5 sat/vB"));
}

TEST(KitPickers, FeeBumpRowCarriesItsKey) {
    StandardPickerListItem item;
    item.title = QStringLiteral("Priority");
    item.value = QStringLiteral("Medium");
    item.itemCount = 2;
    item.selectedIdx = 0;
    item.displayItem = [](int i, double) { return i == 0 ? QStringLiteral("Fast") : QStringLiteral("Slow"); };
    item.onItemSelected = [](int i, double) { return QStringLiteral("fee %1").arg(i); };
    StandardPickerList list(item);
    EXPECT_EQ(list.objectName(), QStringLiteral("standard_picker_list_item_transaction_priorities_key"));
    // Without the header every item stands in its place, the current one in its header form.
    EXPECT_EQ(list.picker()->shownIndexes(), (QList<int>{0, 1}));
    // No slider without a custom item.
    EXPECT_EQ(list.picker()->slider(), nullptr);
    list.picker()->chooseRow(0);
    EXPECT_EQ(list.value(), QStringLiteral("Medium"));
    list.picker()->chooseRow(1);
    EXPECT_EQ(list.value(), QStringLiteral("fee 1"));
}

// ---- the list picker's rows, keys and filter ----

template <class T> std::unique_ptr<PickerView> built(const Picker<T>& picker) {
    return std::unique_ptr<PickerView>(picker.build());
}

TEST(KitListPicker, ElementKeysHeaderAndScrollBar) {
    for (int count : {4, 5}) {
        Picker<QString> picker;
        for (int i = 0; i < count; ++i)
            picker.items << QStringLiteral("Item%1").arg(i);
        picker.options.selectedAtIndex = 0;
        picker.options.title = QStringLiteral("Pick one");
        picker.options.hintText = QStringLiteral("Search");
        auto view = built(picker);
        EXPECT_NE(view->findChild<QLabel*>(QStringLiteral("picker_title_text_key")), nullptr);
        EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("picker_search_bar_key")), nullptr);
        EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("picker_items_list_view_key")), nullptr);
        EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("picker_selected_item_row_key")), nullptr);
        EXPECT_NE(
            view->findChild<QWidget*>(QStringLiteral("picker_items_index_Item0_selected_item_button_key")),
            nullptr);
        EXPECT_NE(view->findChild<QLabel*>(QStringLiteral("picker_items_index_Item0_selected_item_text_key")),
                  nullptr);
        EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("picker_items_index_Item1_button_key")), nullptr);
        EXPECT_NE(view->findChild<QLabel*>(QStringLiteral("picker_items_index_Item1_text_key")), nullptr);
        EXPECT_EQ(view->scrollBar()->objectName(), QStringLiteral("picker_scrollbar_key"));
        // Three filtered items have no scrollbar, four have one.
        EXPECT_EQ(view->showsScrollBar(), count - 1 > 3) << count;
    }
    Picker<QString> grid;
    grid.items = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    grid.options.isGridView = true;
    auto view = built(grid);
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("picker_items_grid_view_key")), nullptr);
    EXPECT_EQ(view->shownIndexes(), (QList<int>{0, 1, 2}));
}

// Tab goes from row to row: the list's scroll area is no stop of its own, with a scroll bar or without.
TEST_F(KitPickerWindowTest, TabReachesTheRowsWithoutStoppingOnTheirScrollArea) {
    for (int count : {3, 6}) {
        Picker<QString> picker;
        for (int i = 0; i < count; ++i)
            picker.items << QStringLiteral("Item%1").arg(i);
        picker.options.selectedAtIndex = 0;
        auto view = built(picker);
        view->setParent(&window);
        view->resize(400, 600);
        view->show();
        QWidget* area = view->findChild<QWidget*>(QStringLiteral("picker_items_list_view_key"));
        ASSERT_NE(area, nullptr);
        QSet<QWidget*> stops;
        for (int press = 0; press < 2 * count + 4; ++press) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
            if (QWidget* focused = QApplication::focusWidget())
                stops.insert(focused);
        }
        EXPECT_FALSE(stops.contains(area)) << count;
        EXPECT_TRUE(
            stops.contains(view->findChild<QWidget*>(QStringLiteral("picker_items_index_Item1_button_key"))))
            << count;
        view->setParent(nullptr);
    }
}

TEST(KitListPicker, CriterionIsAskedOnlyAfterTheFirstChangeAndWithTheEmptyText) {
    Picker<QString> picker;
    picker.items = {QStringLiteral("Apple"), QStringLiteral("Banana"), QStringLiteral("Apple")};
    picker.options.selectedAtIndex = 0;
    picker.options.hintText = QStringLiteral("Find");
    QStringList asked;
    picker.matchingCriteria = [&asked](const QString& item, const QString& text) {
        asked << text;
        return !text.isEmpty() && item.contains(text);
    };
    auto view = built(picker);
    // Before any change every item but the current one is listed, and the second Apple is the
    // current one too: equal items take the first one's position.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(view->shownIndexes(), QList<int>{1});
    QLineEdit* search = view->searchBar()->searchController();
    QTest::keyClicks(search, QStringLiteral("B"));
    EXPECT_EQ(view->shownIndexes(), QList<int>{1});
    search->clear();
    EXPECT_TRUE(asked.contains(QString()));
    EXPECT_TRUE(view->shownIndexes().isEmpty());
}

TEST(KitListPicker, CurrencyRowsBadgesAndInitials) {
    CryptoCurrency::Fields one;
    one.title = QStringLiteral("X");
    one.name = QStringLiteral("x");
    one.tag = QStringLiteral("ETH");
    CryptoCurrency::Fields two;
    two.title = QStringLiteral("TOK");
    two.name = QStringLiteral("token");
    const CryptoCurrency::Ptr lightning = CryptoCurrency::deserialize(currency_raw::btcln);
    const auto shortName = std::make_shared<CryptoCurrency>(one);
    const auto longName = std::make_shared<CryptoCurrency>(two);
    Picker<CryptoCurrency::Ptr> picker;
    picker.items = {lightning, shortName, longName};
    picker.options.selectedAtIndex = -1;
    auto list = built(picker);
    const QString ln = lightning->name();
    EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("picker_items_index_%1_text_key").arg(ln))->text(),
              QStringLiteral("BTC (LN)"));
    // No badge for Lightning in a row; the token's tag at its row position.
    EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("picker_items_index_0_tag_key")), nullptr);
    EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("picker_items_index_1_tag_key"))->text(),
              QStringLiteral("ETH"));
    QStringList initials;
    for (QWidget* w : list->findChildren<QWidget*>(QStringLiteral("picker_item_initials")))
        initials << w->property("initials").toString();
    // Lightning has an icon; a one-letter name shows its letter, a longer one its first two, upper-cased.
    EXPECT_EQ(initials, (QStringList{"X", "TO"}));

    picker.options.selectedAtIndex = 0;
    auto header = built(picker);
    auto* headerText =
        header->findChild<QLabel*>(QStringLiteral("picker_items_index_%1_selected_item_text_key").arg(ln));
    ASSERT_NE(headerText, nullptr);
    EXPECT_EQ(headerText->text(), QStringLiteral("BTC"));
    auto* row =
        header->findChild<QWidget*>(QStringLiteral("picker_items_index_%1_selected_item_button_key").arg(ln));
    bool badge = false;
    for (QLabel* l : row->findChildren<QLabel*>())
        badge = badge || l->text() == QStringLiteral("LN");
    EXPECT_TRUE(badge);
}

TEST(KitListPicker, SliderClampsItsValueAndRange) {
    struct Case {
        double value;
        std::optional<double> max;
        double shown, maximum;
    };
    // A value above the maximum takes the maximum at construction, so 50 over a maximum of 0 shows 1.
    for (const Case& c :
         {Case{0.5, std::nullopt, 1, 100}, Case{50, 0.0, 1, 100}, Case{150, 120.0, 120, 120}}) {
        Picker<QString> picker;
        picker.items = {QStringLiteral("Slow"), QStringLiteral("Custom")};
        picker.options.selectedAtIndex = 1;
        picker.options.headerEnabled = false;
        picker.options.customItemIndex = 1;
        picker.options.sliderValue = c.value;
        picker.options.maxValue = c.max;
        auto view = built(picker);
        EXPECT_DOUBLE_EQ(view->shownSliderValue(), c.shown) << c.value;
        EXPECT_DOUBLE_EQ(view->sliderMaximum(), c.maximum);
        ASSERT_NE(view->slider(), nullptr);
        EXPECT_TRUE(view->slider()->isEnabled());
    }
    // Not the current choice: the slider is shown but disabled.
    Picker<QString> other;
    other.items = {QStringLiteral("Slow"), QStringLiteral("Custom")};
    other.options.selectedAtIndex = 0;
    other.options.headerEnabled = false;
    other.options.customItemIndex = 1;
    auto view = built(other);
    ASSERT_NE(view->slider(), nullptr);
    EXPECT_FALSE(view->slider()->isEnabled());
}

TEST(KitListPicker, TapClosesFirstAndTheHeaderNeverSelects) {
    QStringList events;
    Picker<QString> picker;
    picker.items = {QStringLiteral("A"), QStringLiteral("B")};
    picker.options.selectedAtIndex = 0;
    picker.onItemSelected = [&events](const QString& item) { events << QStringLiteral("selected ") + item; };
    auto view = built(picker);
    QObject::connect(view.get(), &PickerView::closeRequested,
                     [&events] { events << QStringLiteral("close"); });
    view->findChild<QAbstractButton*>(QStringLiteral("picker_items_index_B_button_key"))->click();
    view->findChild<QAbstractButton*>(QStringLiteral("picker_items_index_A_selected_item_button_key"))
        ->click();
    EXPECT_EQ(events, (QStringList{"close", "selected B", "close"}));
}

QList<CheckBoxItem> checkItems(int n) {
    QList<CheckBoxItem> items;
    for (int i = 0; i < n; ++i)
        items.append(CheckBoxItem{QStringLiteral("Item %1").arg(i), i == 0, i == 2});
    return items;
}

TEST(KitPickers, CheckBoxPickerScrollBarFromFourItems) {
    CheckBoxPicker three(checkItems(3), QString(), {});
    EXPECT_FALSE(three.hasScrollBar());
    EXPECT_EQ(three.findChild<QLabel*>(QStringLiteral("checkbox_picker_title")), nullptr);
    CheckBoxPicker four(checkItems(4), QStringLiteral("Providers"), {});
    EXPECT_TRUE(four.hasScrollBar());
    EXPECT_EQ(four.findChild<QLabel*>(QStringLiteral("checkbox_picker_title"))->text(),
              QStringLiteral("Providers"));
}

TEST(KitPickers, CheckBoxPickerFlipsItemsInPlace) {
    QList<std::pair<int, bool>> changes;
    CheckBoxPicker picker(checkItems(3), QStringLiteral("T"), [&changes](int index, bool value) {
        changes.append({index, value});
    });
    picker.resize(400, 400);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    QListView* list = picker.itemsList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(0, 0)).center());
    // A disabled item reacts like the others.
    picker.toggle(2);
    EXPECT_EQ(changes, (QList<std::pair<int, bool>>{{0, false}, {2, true}}));
    EXPECT_FALSE(picker.items()[0].value);
    EXPECT_TRUE(picker.items()[2].value);
    EXPECT_EQ(list->model()->data(list->model()->index(2, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
}

TEST(KitPickers, CurrencySearchFindsNamesTagsAndFullNames) {
    QList<CryptoCurrency::Ptr> all(CryptoCurrency::all().begin(), CryptoCurrency::all().end());
    auto matching = [&all](const QString& text) {
        QList<int> raws;
        for (const auto& c : all)
            if (currencySearchBySubstring(*c, text))
                raws << c->raw();
        return raws;
    };
    const QList<int> eth = matching(QStringLiteral("eth"));
    EXPECT_EQ(matching(QStringLiteral("ETH")), eth);
    EXPECT_TRUE(eth.contains(currency_raw::eth));
    EXPECT_TRUE(eth.contains(currency_raw::usdterc20)); // by its tag ETH
    EXPECT_TRUE(eth.contains(currency_raw::weth));
    EXPECT_FALSE(eth.contains(currency_raw::btc));
    const QList<int> tether = matching(QStringLiteral("tether"));
    EXPECT_TRUE(tether.contains(currency_raw::usdt));
    EXPECT_TRUE(tether.contains(currency_raw::usdttrc20));
    EXPECT_FALSE(tether.contains(currency_raw::usdc));
    EXPECT_EQ(matching(QString()).size(), all.size());
}

TEST(KitPickers, CurrencyPickerNarrowsAsTheUserTypes) {
    QList<CryptoCurrency::Ptr> items = {
        CryptoCurrency::deserialize(currency_raw::btc), CryptoCurrency::deserialize(currency_raw::eth),
        CryptoCurrency::deserialize(currency_raw::usdterc20), CryptoCurrency::deserialize(currency_raw::xmr)};
    CryptoCurrency::Ptr chosen;
    CurrencyPicker picker(items, -1, QStringLiteral("Please select:"), QStringLiteral("Search currency"),
                          [&chosen](const CryptoCurrency::Ptr& c) { chosen = c; });
    auto* search = picker.findChild<BaseTextFormField*>(QStringLiteral("search_bar_widget_key"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(picker.picker()->shownIndexes(), (QList<int>{0, 1, 2, 3}));
    QTest::keyClicks(search->lineEdit(), QStringLiteral("Eth"));
    EXPECT_EQ(picker.picker()->shownIndexes(), (QList<int>{1, 2}));
    picker.picker()->chooseRow(1);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->raw(), currency_raw::usdterc20);
}

class FakeProviders : public ProviderSelectionSource {
public:
    FakeProviders() {
        providerList.append({SwapProviderOption{QStringLiteral("Alpha"), true},
                             SwapProviderOption{QStringLiteral("Beta"), false},
                             SwapProviderOption{QStringLiteral("Gamma"), true}});
    }
    void addExchangeProvider(const SwapProviderOption& p) override { selectedProviders.push_back(p); }
    void removeExchangeProvider(const SwapProviderOption& p) override { selectedProviders.remove(p); }
    void saveSelectedProviders() override { ++saves; }
    int saves = 0;
};

TEST(KitPickers, ProviderButtonSummarisesTheSelection) {
    FakeProviders vm;
    PresentProviderPicker button(vm);
    EXPECT_EQ(button.subtitle(), QStringLiteral("Choose one"));
    vm.addExchangeProvider(vm.providerList[0]);
    EXPECT_EQ(button.subtitle(), QStringLiteral("Alpha"));
    vm.addExchangeProvider(vm.providerList[2]);
    EXPECT_EQ(button.subtitle(), QStringLiteral("Automatic"));
}

TEST_F(KitPickerWindowTest, ProviderPickerChangesTheSelectionAndSavesOnClose) {
    FakeProviders vm;
    vm.addExchangeProvider(vm.providerList[0]);
    auto* button = new PresentProviderPicker(vm, &window);
    button->show();
    QPointer<PickerWrapperWidget> frame = button->presentProviderPicker(button);
    ASSERT_TRUE(frame);
    auto* picker = frame->findChild<CheckBoxPicker*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("checkbox_picker_title"))->text(),
              QStringLiteral("Change Swap Provider"));
    ASSERT_EQ(picker->items().size(), 3);
    EXPECT_TRUE(picker->items()[0].value);
    EXPECT_FALSE(picker->items()[2].value);

    picker->toggle(2);
    picker->toggle(0);
    ASSERT_EQ(vm.selectedProviders.size(), 1u);
    EXPECT_EQ(vm.selectedProviders[0].title, QStringLiteral("Gamma"));

    // A provider blocked in the region: an alert, the selection unchanged, the row's mark flipped anyway.
    picker->toggle(1);
    EXPECT_TRUE(picker->items()[1].value);
    ASSERT_EQ(vm.selectedProviders.size(), 1u);
    // Over the picker, in the same window.
    QPointer<QWidget> alertWidget = window.findChild<QWidget*>(QStringLiteral("provider_blocked_alert"));
    ASSERT_TRUE(alertWidget);
    EXPECT_EQ(PresentationStack::topLayerOf(&window), alertWidget.data());
    ASSERT_TRUE(alertWidget);
    auto* ok = alertWidget->findChild<QPushButton*>(QStringLiteral("provider_blocked_ok_button"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(test::englishLeftOnTheAlertOf(ok), QStringList()); // open while the language changes
    ok->click();
    EXPECT_TRUE(test::waitUntil([&] { return !alertWidget || !alertWidget->isVisible(); }));
    EXPECT_EQ(vm.saves, 0);

    frame->closeButton()->click();
    EXPECT_TRUE(test::waitUntil([&] { return vm.saves == 1; }));
    EXPECT_TRUE(test::waitUntil([&] { return frame.isNull(); }));
    EXPECT_EQ(vm.saves, 1);
}

} // namespace
} // namespace qv::kit
