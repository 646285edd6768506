#include "ui/new/charts/charts_page.h"

#include "charts_test_support.h"
#include "core/app_database.h"
#include "dashboard/charts_asset.h"
#include "home_test_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "qstring_printer.h"
#include "scripted_price_store.h"
#include "send/payment_requests/payment_request.h"
#include "ui/new/charts/chart_modal.h"
#include "ui/new/charts/chart_views.h"
#include "ui/new/charts/charts_asset_grid.h"
#include "ui/new/charts/charts_module.h"
#include "ui/new/home/coin_action_row.h"
#include "ui/new/kit/long_press_menu.h"
#include "ui/new/pickers/currency_picker_sheet.h"
#include "ui/classic/routing/registered_page.h"

#include <haptics/haptics.h>

#include <QChartView>
#include <QPushButton>
#include <QScrollArea>

namespace qv::test {
namespace {

using newui::ChangeDisplay;
using newui::ChartHeader;
using newui::ChartModal;
using newui::ChartRangeSelector;
using newui::ChartsAssetCard;
using newui::ChartsPage;

CryptoCurrency::Ptr coin(int raw) {
    return CryptoCurrency::deserialize(raw);
}

// The English texts of the table that the charts' own painted texts show (the generic walk sees labels
// and buttons only).
QStringList englishChartTextsIn(const QWidget& root) {
    QSet<QString> english;
    for (int i = 0; i < S::textKeyCount; ++i)
        english.insert(S::base().textAt(i));
    QStringList found = l10n::englishTextsShownIn(root);
    for (const auto* text : root.findChildren<const newui::ChartText*>())
        if (english.contains(text->text()))
            found << text->objectName() + QStringLiteral(": ") + text->text();
    for (const auto* button : root.findChildren<const newui::CoinActionButton*>())
        if (english.contains(button->label()))
            found << button->objectName() + QStringLiteral(": ") + button->label();
    return found;
}

class ChartsPageTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        settings->fiatCurrency.set(&FiatCurrency::usd());
        client = std::make_shared<PriceApiClient>([] { return PriceServiceConfig{}; });
        prices = std::make_shared<ScriptedPriceStore>(*settings, client);
        follow({{coin(currency_raw::btc), true}, {coin(currency_raw::xmr), false}});
        prices->series["BTC"] = priceSeries(coin(currency_raw::btc), {"64000", "63500.5", "64123.46"}, usd());
        prices->series["XMR"] = priceSeries(coin(currency_raw::xmr), {"160", "150.25", "123.46"}, usd());
    }
    static const FiatCurrency& usd() { return FiatCurrency::usd(); }
    static void follow(const QList<std::pair<CryptoCurrency::Ptr, bool>>& rows) {
        appDatabase().execute("DELETE FROM ChartsAssets");
        for (const auto& [c, favorite] : rows)
            ChartsAsset{c, favorite}.insert();
    }
    ChartsPage* openPage() {
        bloc = ChartsBloc::create(appStore, prices);
        open(QStringLiteral("Main"), WalletType::bitcoin);
        HomeServices s = home();
        auto b = bloc;
        page = show<ChartsPage>([b, s](QWidget* parent) { return new ChartsPage(b, s, parent); });
        return page;
    }
    ChartsAssetCard* card(const QString& title) const {
        for (ChartsAssetCard* c : page->grid()->cards())
            if (c->data().currency->title() == title)
                return c;
        return nullptr;
    }
    static QStringList titles(const QList<ChartsAssetCard*>& cards) {
        QStringList out;
        for (const auto* c : cards)
            out << c->data().currency->title();
        return out;
    }
    ChartModal* openSheetOf(const QString& title) {
        ChartsAssetCard* c = card(title);
        if (!c)
            return nullptr;
        QTest::mouseClick(c, Qt::LeftButton);
        waitUntil([] { return shownWidget<ChartModal>(ChartModal::key()) != nullptr; }, 5000);
        return shownWidget<ChartModal>(ChartModal::key());
    }
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    std::shared_ptr<PriceApiClient> client;
    std::shared_ptr<ScriptedPriceStore> prices;
    std::shared_ptr<ChartsBloc> bloc;
    ChartsPage* page = nullptr;
};

TEST(DisplayPrice, WholeAboveTenThousandTwoDecimalsBetweenAsGivenBelowOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"64123.46", "64123"},    {"10000.4", "10000"}, {"10000", "10000.00"},
        {"123.46", "123.46"},     {"1.5", "1.50"},      {"1", "1.00"},
        {"0.000123", "0.000123"}, {"0.5", "0.5"},       {"...", "..."}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(newui::displayPrice(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
    EXPECT_EQ(newui::chartDateText(QDateTime(QDate(2024, 3, 7), QTime(9, 5)).toMSecsSinceEpoch()),
              QStringLiteral("3/7/2024 09:05"));
}

TEST_F(ChartsPageTest, OpeningLoadsThePinnedChartAndOneCardPerFollowedCurrency) {
    openPage();
    ASSERT_EQ(page->face(), QStringLiteral("data"));
    ASSERT_TRUE(bloc->state().isLoaded());
    ChartHeader* header = page->header();
    EXPECT_EQ(header->priceHeader()->price(), QStringLiteral("64123.46"));
    EXPECT_EQ(header->priceHeader()->ticker(), QStringLiteral("USD"));
    EXPECT_FALSE(header->priceHeader()->highlighted());
    ASSERT_TRUE(header->chart());
    EXPECT_EQ(header->chart()->pointCount(), 3);
    ASSERT_TRUE(header->changeDisplay());
    EXPECT_EQ(header->changeDisplay()->amountText(), QStringLiteral("+USD 123.46"));
    EXPECT_EQ(header->changeDisplay()->pill()->text(), QStringLiteral("+ 0.19%"));

    EXPECT_EQ(titles(page->grid()->cards()), (QStringList{"BTC", "XMR"}));
    EXPECT_EQ(card("BTC")->displayedPrice(), QStringLiteral("64123"));
    EXPECT_EQ(card("XMR")->displayedPrice(), QStringLiteral("123.46"));
    EXPECT_TRUE(card("BTC")->data().pinned);
    ASSERT_TRUE(card("XMR")->data().change);
    EXPECT_EQ(card("XMR")->data().change->direction, &PriceChangeDirection::down());
    EXPECT_EQ(card("XMR")->data().change->percentage, QStringLiteral("22.84"));
    // Both cards fit side by side inside the page.
    const QRect a(card("BTC")->mapTo(page, QPoint()), card("BTC")->size());
    const QRect b(card("XMR")->mapTo(page, QPoint()), card("XMR")->size());
    EXPECT_EQ(a.top(), b.top());
    EXPECT_TRUE(page->rect().contains(a) && page->rect().contains(b));
    EXPECT_EQ(a.height(), 105);
}

TEST_F(ChartsPageTest, WhileLoadingEverythingWaitsWithPlaceholders) {
    prices->hold = true;
    openPage();
    ASSERT_EQ(bloc->state().kind, ChartsStateKind::loading);
    ChartHeader* header = page->header();
    EXPECT_EQ(header->priceHeader()->price(), QStringLiteral("..."));
    EXPECT_TRUE(header->priceHeader()->ticker().isEmpty());
    EXPECT_FALSE(header->changeDisplay());
    EXPECT_FALSE(header->chart());
    EXPECT_TRUE(header->showsSpinner());
    for (ChartsAssetCard* c : page->grid()->cards()) {
        EXPECT_EQ(c->displayedPrice(), QStringLiteral("..."));
        EXPECT_FALSE(c->data().change) << "no arrow and no pill while loading";
    }
    prices->hold = false;
    prices->releaseAll();
    settle();
    EXPECT_TRUE(bloc->state().isLoaded());
    EXPECT_TRUE(header->chart());
    EXPECT_FALSE(header->showsSpinner());
}

TEST_F(ChartsPageTest, TheFiatApiSwitchedOffShowsOnlyTheMessageUntilTheNextOpening) {
    settings->fiatApiMode.set(&FiatApiMode::disabled());
    openPage();
    EXPECT_EQ(page->face(), QStringLiteral("disabled"));
    EXPECT_TRUE(shownWidget(QStringLiteral("charts_unavailable_key")));
    EXPECT_FALSE(shownWidget(QStringLiteral("charts_asset_grid_key")));
    EXPECT_TRUE(prices->asks.isEmpty());
    settings->fiatApiMode.set(&FiatApiMode::enabled());
    EXPECT_EQ(page->face(), QStringLiteral("disabled"));
    page->onPageOpen();
    EXPECT_EQ(page->face(), QStringLiteral("data"));
    EXPECT_TRUE(bloc->state().isLoaded());
}

TEST_F(ChartsPageTest, TouchingTheChartShowsThePointAndLiftingRestores) {
    qvhaptics::RecordingHaptics recorder;
    qvhaptics::Haptics* before = qvhaptics::detail::installedHaptics();
    qvhaptics::detail::installedHaptics() = &recorder;
    openPage();
    ChartHeader* header = page->header();
    newui::PriceChart* chart = header->chart();
    ASSERT_TRUE(chart);
    QWidget* viewport = chart->view()->viewport();
    const QPoint at = viewport->mapFrom(chart, chart->positionOf(1).toPoint());
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    EXPECT_EQ(chart->touchedIndex(), 1);
    EXPECT_EQ(header->priceHeader()->price(), QStringLiteral("63500.50"));
    EXPECT_TRUE(header->priceHeader()->highlighted());
    const QList<PriceData> points = bloc->state().dataFor(coin(currency_raw::btc));
    EXPECT_EQ(header->touchedDate(), newui::chartDateText(points.at(1).time.toMSecsSinceEpoch()));
    EXPECT_TRUE(header->dateLine()->isVisible());
    EXPECT_FALSE(header->changeDisplay());
    EXPECT_EQ(recorder.impacts, std::vector<qvhaptics::Impact>{qvhaptics::Impact::selection});

    // A touch farther than 10 from every point selects none.
    const QPointF p0 = chart->positionOf(0), p1 = chart->positionOf(1);
    const QPoint between = viewport->mapFrom(chart, ((p0 + p1) / 2).toPoint());
    ASSERT_GT(p1.x() - p0.x(), 40);
    QTest::mouseMove(viewport, between);
    QMouseEvent drag(QEvent::MouseMove, QPointF(between), viewport->mapToGlobal(QPointF(between)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drag);
    EXPECT_FALSE(chart->touchedIndex());

    QTest::mouseRelease(viewport, Qt::LeftButton, {}, between);
    EXPECT_FALSE(header->touchedPrice());
    EXPECT_EQ(header->priceHeader()->price(), QStringLiteral("64123.46"));
    EXPECT_FALSE(header->priceHeader()->highlighted());
    EXPECT_TRUE(header->changeDisplay());
    EXPECT_FALSE(header->dateLine()->isVisible());
    qvhaptics::detail::installedHaptics() = before;
}

TEST_F(ChartsPageTest, APullFromTheTopRefreshesOnceAndAShortOneNot) {
    openPage();
    QWidget* viewport = page->scrollArea()->viewport();
    const auto pull = [&](int distance) {
        prices->asks.clear();
        const QPoint from(200, 40);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        for (int dy = 20; dy <= distance; dy += 20) {
            const QPointF at(from.x(), from.y() + dy);
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(0, distance));
        settle();
        return prices->asks.size();
    };
    EXPECT_EQ(pull(120), 0);
    // One refresh however far it goes on: both currencies asked again.
    EXPECT_EQ(pull(400), 2);
    EXPECT_TRUE(bloc->state().isLoaded());
}

TEST_F(ChartsPageTest, TheRangeSelectorSendsOnlyANewRange) {
    openPage();
    ChartRangeSelector* selector = page->header()->rangeSelector();
    EXPECT_EQ(selector->highlightX(), 180);
    prices->asks.clear();
    selector->button(ChartRange::thirtyDays())->click();
    EXPECT_TRUE(prices->asks.isEmpty());
    EXPECT_EQ(bloc->state().range, &ChartRange::thirtyDays());

    selector->button(ChartRange::oneDay())->click();
    EXPECT_EQ(bloc->state().range, &ChartRange::oneDay());
    EXPECT_EQ(page->header()->rangeSelector()->range(), &ChartRange::oneDay());
    EXPECT_EQ(page->header()->rangeSelector()->highlightX(), 60);
    ASSERT_EQ(prices->asks.size(), 2);
    EXPECT_EQ(prices->asks.front().range, QStringLiteral("1D"));
}

TEST_F(ChartsPageTest, TheLastAssetCannotBeRemovedAndItsMenuSaysWhy) {
    follow({{coin(currency_raw::btc), true}});
    openPage();
    ASSERT_EQ(page->grid()->cards().size(), 1);
    ChartsAssetCard* only = page->grid()->cards().front();
    newui::LongPressPopup* popup = page->grid()->holderOf(only)->open();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->footer());
    const auto items = popup->menu()->items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].label, QStringLiteral("Favorite"));
    EXPECT_EQ(items[0].color, newui::themeColor(kit::ColorRole::error)) << "the pinned one's mark";
    EXPECT_EQ(items[1].label, QStringLiteral("Remove"));
    EXPECT_EQ(items[1].color, newui::themeColor(kit::ColorRole::onSurfaceVariant));
    EXPECT_FALSE(items[1].enabled);
    const int before = int(prices->asks.size());
    auto* removeEntry = popup->findChild<QAbstractButton*>(QStringLiteral("long_press_menu_item_Remove"));
    ASSERT_TRUE(removeEntry);
    removeEntry->click();
    settle();
    EXPECT_TRUE(popup->isVisible()) << "the muted entry leaves the menu open";
    EXPECT_EQ(bloc->state().currencies().size(), 1);
    EXPECT_EQ(int(prices->asks.size()), before);
    popup->close();

    // With two, Remove takes the card away and the other one becomes pinned.
    follow({{coin(currency_raw::btc), true}, {coin(currency_raw::xmr), false}});
    page->onPageOpen();
    settle();
    ChartsAssetCard* btc = card("BTC");
    ASSERT_TRUE(btc);
    EXPECT_TRUE(btc->menuFooter().isEmpty());
    auto menu = std::unique_ptr<newui::LongPressMenu>(btc->makeMenu());
    menu->items()[1].onTap();
    settle();
    EXPECT_EQ(titles(page->grid()->cards()), QStringList{"XMR"});
    EXPECT_TRUE(page->grid()->cards().front()->data().pinned);
}

TEST_F(ChartsPageTest, TheChartSheetOffersBuyAndSellOnlyForAHeldCurrency) {
    openPage();
    ChartModal* sheet = openSheetOf(QStringLiteral("BTC"));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->canOpenBuySell());
    EXPECT_TRUE(sheet->findChild<QWidget*>(ChartModal::buyKey()));
    EXPECT_TRUE(sheet->findChild<QWidget*>(ChartModal::sellKey()));
    EXPECT_TRUE(sheet->findChild<QWidget*>(ChartModal::swapKey()));
    EXPECT_EQ(sheet->header()->priceHeader()->price(), QStringLiteral("64123.46"));
    ASSERT_TRUE(sheet->header()->chart());
    EXPECT_EQ(sheet->header()->chart()->height(), 220);

    // Buy closes the chart sheet and opens the buy and sell amount page, buying the sheet's currency.
    std::vector<std::pair<bool, CryptoCurrency::Ptr>> buySells;
    registerPage(registry, QStringLiteral("NewBuySellAmountPage"),
                 [&buySells](const std::any& arguments, QWidget* parent) {
                     buySells.push_back(route_args::as<std::pair<bool, CryptoCurrency::Ptr>>(arguments));
                     auto* page = new QLabel(QStringLiteral("buy and sell"), parent);
                     page->setObjectName(QStringLiteral("scripted_buy_sell_page"));
                     return page;
                 });
    QTest::mouseClick(sheet->findChild<QWidget*>(ChartModal::buyKey()), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([] { return shownWidget(QStringLiteral("scripted_buy_sell_page")) != nullptr; }, 5000));
    EXPECT_TRUE(waitUntil([] { return !shownWidget(ChartModal::key()); }, 5000));
    ASSERT_EQ(buySells.size(), 1u);
    EXPECT_TRUE(buySells[0].first);
    ASSERT_NE(buySells[0].second, nullptr);
    EXPECT_EQ(buySells[0].second->title(), QStringLiteral("BTC"));
    closeWindowAndDialogs(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Monero is followed but not held by this Bitcoin wallet: only Swap and Favorite.
    sheet = openSheetOf(QStringLiteral("XMR"));
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->findChild<QWidget*>(ChartModal::buyKey()));
    EXPECT_FALSE(sheet->findChild<QWidget*>(ChartModal::sellKey()));
    // Swap opens the swap page over the chart sheet with the currency as its initial one.
    std::vector<std::pair<std::optional<PaymentRequest>, CryptoCurrency::Ptr>> swaps;
    registerPage(registry, QStringLiteral("NewSwapPage"), [&swaps](const std::any& arguments, QWidget* parent) {
        swaps.push_back(route_args::as<std::pair<std::optional<PaymentRequest>, CryptoCurrency::Ptr>>(arguments));
        auto* page = new QLabel(QStringLiteral("swap"), parent);
        page->setObjectName(QStringLiteral("scripted_swap_page"));
        return page;
    });
    QTest::mouseClick(sheet->findChild<QWidget*>(ChartModal::swapKey()), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("scripted_swap_page")) != nullptr; }, 5000));
    ASSERT_EQ(swaps.size(), 1u);
    EXPECT_FALSE(swaps[0].first.has_value());
    ASSERT_NE(swaps[0].second, nullptr);
    EXPECT_EQ(swaps[0].second->title(), QStringLiteral("XMR"));
}

// The open page, both of its faces, follows a language change; a card's menu and the chart sheet opened
// after it speak the new language.
TEST_F(ChartsPageTest, TheOpenPageAndWhatItOpensShowTheNewLanguage) {
    follow({{coin(currency_raw::btc), true}});
    openPage();
    settle();
    EXPECT_FALSE(englishChartTextsIn(*page).isEmpty());
    const S& pseudo = l10n::pseudoTable();
    l10n::TextTable::setCurrent(pseudo);
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    for (QWidget* child : page->findChildren<QWidget*>())
        QApplication::sendEvent(child, &change);
    EXPECT_EQ(englishChartTextsIn(*page), QStringList());
    auto* unavailable = page->findChild<newui::ChartText*>(QStringLiteral("charts_unavailable_key"));
    auto* unavailableText = page->findChild<newui::ChartText*>(QStringLiteral("charts_unavailable_desc_key"));
    ASSERT_TRUE(unavailable && unavailableText);
    EXPECT_EQ(unavailable->text(), pseudo.charts_unavailable());
    EXPECT_EQ(unavailableText->text(), pseudo.charts_unavailable_desc());

    ChartsAssetCard* only = page->grid()->cards().front();
    EXPECT_EQ(only->menuFooter(), pseudo.cannot_remove_last_asset());
    const auto menu = std::unique_ptr<newui::LongPressMenu>(only->makeMenu());
    ASSERT_EQ(menu->items().size(), 2);
    EXPECT_EQ(menu->items()[0].label, pseudo.favorite());
    EXPECT_EQ(menu->items()[1].label, pseudo.remove());

    ChartModal* sheet = openSheetOf(QStringLiteral("BTC"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(englishChartTextsIn(*sheet), QStringList());
    const std::vector<std::pair<QString, QString>> actions{
        {ChartModal::buyKey(), pseudo.buy()}, {ChartModal::sellKey(), pseudo.sell()},
        {ChartModal::swapKey(), pseudo.swap()}, {ChartModal::favoriteKey(), pseudo.favorite()}};
    for (const auto& [key, label] : actions) {
        auto* button = sheet->findChild<newui::CoinActionButton*>(key);
        ASSERT_TRUE(button) << key.toStdString();
        EXPECT_EQ(button->label(), label);
    }
    EXPECT_EQ(sheet->findChild<QWidget*>(ChartModal::closeKey())->accessibleName(), pseudo.close());
    l10n::TextTable::setCurrent(S::base());
}

// The chart sheet open when the language changes labels its actions and close button in the new one,
// with its chart kept.
TEST_F(ChartsPageTest, TheOpenChartSheetFollowsALanguageChange) {
    openPage();
    ChartModal* sheet = openSheetOf(QStringLiteral("BTC"));
    ASSERT_TRUE(sheet);
    QWidget* chart = sheet->header()->chart();
    EXPECT_FALSE(englishChartTextsIn(*sheet).isEmpty());
    EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*sheet), QStringList());
    EXPECT_EQ(englishChartTextsIn(*sheet), QStringList());
    const S& s = S::current();
    const std::vector<std::pair<QString, QString>> actions{{ChartModal::buyKey(), s.buy()},
                                                           {ChartModal::sellKey(), s.sell()},
                                                           {ChartModal::swapKey(), s.swap()},
                                                           {ChartModal::favoriteKey(), s.favorite()}};
    for (const auto& [key, label] : actions) {
        auto* button = sheet->findChild<newui::CoinActionButton*>(key);
        ASSERT_TRUE(button) << key.toStdString();
        EXPECT_EQ(button->label(), label);
        EXPECT_TRUE(button->isVisibleTo(sheet));
    }
    EXPECT_EQ(sheet->findChild<QWidget*>(ChartModal::closeKey())->accessibleName(), s.close());
    EXPECT_EQ(sheet->header()->chart(), chart);
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(ChartsPageTest, FavoriteInTheSheetPinsItsCurrencyAndChangesNothingForThePinnedOne) {
    openPage();
    ChartModal* sheet = openSheetOf(QStringLiteral("BTC"));
    ASSERT_TRUE(sheet);
    prices->asks.clear();
    QTest::mouseClick(sheet->findChild<QWidget*>(ChartModal::favoriteKey()), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return !shownWidget(ChartModal::key()); }, 5000));
    settle();
    EXPECT_TRUE(prices->asks.isEmpty());
    EXPECT_EQ(bloc->state().pinnedCurrency->title(), QStringLiteral("BTC"));

    sheet = openSheetOf(QStringLiteral("XMR"));
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->findChild<QWidget*>(ChartModal::favoriteKey()), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([this] { return bloc->state().pinnedCurrency->title() == QStringLiteral("XMR"); }, 5000));
    settle();
    EXPECT_TRUE(card("XMR")->data().pinned);
    EXPECT_FALSE(card("BTC")->data().pinned);
    EXPECT_EQ(page->header()->priceHeader()->price(), QStringLiteral("123.46"));
}

TEST_F(ChartsPageTest, TheSortMenuAndTheAddButton) {
    openPage();
    EXPECT_EQ(titles(page->grid()->cards()), (QStringList{"BTC", "XMR"}));
    newui::ChartsAssetGridHeader* header = page->gridHeader();
    header->sortButton()->click();
    settle();
    newui::LongPressPopup* popup = shownPopup();
    ASSERT_TRUE(popup);
    QStringList labels;
    for (const auto& item : popup->menu()->items())
        labels << item.label;
    EXPECT_EQ(labels, (QStringList{"Marketcap", "Gains", "Losses", "Alphabetical"}));
    EXPECT_EQ(popup->menu()->items()[0].color, newui::themeColor(kit::ColorRole::primary));
    EXPECT_FALSE(popup->menu()->items()[1].color);
    popup->menu()->items()[2].onTap();
    popup->close();
    settle();
    EXPECT_EQ(bloc->state().sortCriterium, &PriceDataSortCriterium::losses());
    EXPECT_EQ(titles(page->grid()->cards()), (QStringList{"XMR", "BTC"}));

    header->addButton()->click();
    newui::CurrencyPickerSheet* picker = shownPicker();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->findChild<newui::MultiNetworkCurrencyPicker*>());
    picker->select(coin(currency_raw::ltc));
    settle();
    // Without prices Litecoin has not moved: between the loss and the gain.
    EXPECT_EQ(titles(page->grid()->cards()), (QStringList{"XMR", "LTC", "BTC"}));
    EXPECT_TRUE(waitUntil(
        [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (auto* p : top->findChildren<newui::CurrencyPickerSheet*>())
                    if (p->isVisible())
                        return false;
            return true;
        },
        5000));
}

TEST_F(ChartsPageTest, TheRegistryBuildsThePageWithAStoreOfItsOwn) {
    registry.registerFactory<ChartsBloc>([this] { return ChartsBloc::create(appStore, prices); });
    RegistrySetup setup(registry);
    chartsModule().registerServices(setup);
    ASSERT_TRUE(hasRegisteredPage(registry, QStringLiteral("ChartsPage")));
    open(QStringLiteral("Main"), WalletType::bitcoin);
    const HomeServices s = home();
    auto* built = show<QWidget>([this, s](QWidget* parent) {
        return buildRegisteredPage(registry, QStringLiteral("ChartsPage"), s, std::nullopt, parent);
    });
    auto* charts = qobject_cast<ChartsPage*>(built);
    ASSERT_TRUE(charts);
    EXPECT_EQ(charts->face(), QStringLiteral("data"));
    EXPECT_TRUE(charts->bloc()->state().isLoaded());
    EXPECT_EQ(prices->asks.size(), 2);
}

} // namespace
} // namespace qv::test
