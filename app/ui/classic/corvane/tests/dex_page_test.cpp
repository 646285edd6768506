// The dashboard's DEX tab: the page each button and row opens for each market and mode (through the
// entry's own page choice), the WBNB hint, its texts in English and Russian, Tab in visual order, the
// dashboard slot building it over the entry, and its pictures.
#include "ui/classic/corvane/dex_page.h"
#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/corvane_module.h"

#include "dashboard_fixture.h"
#include "kit_themed_test.h"
#include "wait_until.h"

#include "core_services/service_registry.h"
#include "ui/classic/routing/registered_page.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;
using Mode = DexPage::Mode;

constexpr Mode kModes[] = {Mode::swap, Mode::limit, Mode::twap};
constexpr DexMarket kMarkets[] = {DexMarket::usdt, DexMarket::wbnb};

class DexPageTest : public test::ThemedTest {
protected:
    void SetUp() override {
        test::ThemedTest::SetUp();
        fixture.open(WalletType::bsc);
    }
    DexPage& make() {
        DexPageArguments arguments;
        arguments.model = fixture.model();
        arguments.openDexTrade = [this](QWidget* context, CorvaneOpenArgs args) {
            EXPECT_EQ(context, page.get());
            opened.push_back(args);
        };
        page = std::make_unique<DexPage>(std::move(arguments));
        page->resize(420, 1100);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return *page;
    }
    template <class T = QWidget> T* find(const QString& key) const { return page->findChild<T*>(key); }
    // Chooses the market as the user does, through the drop-down.
    void chooseMarket(DexMarket market) {
        auto* box = find<QComboBox>(DexPage::marketKey());
        const int index = box->findData(static_cast<int>(market));
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // The one call a press made.
    CorvaneOpenArgs press(const QString& key) {
        opened.clear();
        auto* button = find<QAbstractButton>(key);
        EXPECT_TRUE(button && button->isVisibleTo(page.get()) && button->isEnabled()) << key.toStdString();
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(opened.size(), 1u) << key.toStdString();
        return opened.empty() ? CorvaneOpenArgs{} : opened.back();
    }
    // The last element of the tab's column that is shown.
    QWidget* lastShown() const {
        QLayout* column = page->content()->layout();
        for (int i = column->count() - 1; i >= 0; --i)
            if (QWidget* w = column->itemAt(i)->widget(); w && w->isVisibleTo(page.get()))
                return w;
        return nullptr;
    }
    void language(const char* code) {
        reactive::runInAction([&] { fixture.settings->languageCode.set(QString::fromLatin1(code)); });
    }

    test::DashboardFixture fixture;
    std::unique_ptr<DexPage> page;
    std::vector<CorvaneOpenArgs> opened;
};

TEST_F(DexPageTest, StartsOnTheUsdtMarketInSwapWithoutTheWrapHint) {
    make();
    EXPECT_EQ(page->market(), DexMarket::usdt);
    EXPECT_EQ(page->mode(), Mode::swap);
    auto* box = find<QComboBox>(DexPage::marketKey());
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("KVN / USDT"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("KVN / WBNB"));
    EXPECT_EQ(box->currentIndex(), 0);
    for (Mode mode : kModes)
        EXPECT_EQ(find<QPushButton>(DexPage::modeKey(mode))->isChecked(), mode == Mode::swap);
    EXPECT_FALSE(find(DexPage::hintKey())->isVisibleTo(page.get()));
    EXPECT_EQ(lastShown()->objectName(), DexPage::rangeKey());
}

TEST_F(DexPageTest, TheWrapHintIsTheLastElementOnlyForTheWbnbMarket) {
    make();
    chooseMarket(DexMarket::wbnb);
    EXPECT_EQ(page->market(), DexMarket::wbnb);
    ASSERT_NE(lastShown(), nullptr);
    EXPECT_EQ(lastShown()->objectName(), DexPage::hintKey());
    EXPECT_EQ(qobject_cast<QLabel*>(lastShown())->text(),
              QStringLiteral("WBNB markets use wrapped BNB. Convert BNB and WBNB 1:1 with Wrap / Unwrap."));
    EXPECT_EQ(find<DexHubRow>(DexPage::ordersKey())->subtitle(), QStringLiteral("KVN/WBNB"));
    // A mode change keeps the market and its hint.
    QTest::mouseClick(find<QPushButton>(DexPage::modeKey(Mode::twap)), Qt::LeftButton);
    EXPECT_EQ(lastShown()->objectName(), DexPage::hintKey());
    chooseMarket(DexMarket::usdt);
    EXPECT_FALSE(find(DexPage::hintKey())->isVisibleTo(page.get()));
    EXPECT_EQ(lastShown()->objectName(), DexPage::rangeKey());
    EXPECT_EQ(find<DexHubRow>(DexPage::ordersKey())->subtitle(), QStringLiteral("KVN/USDT"));
}

TEST_F(DexPageTest, BuyAndSellOpenTheModesPageForTheMarketAndSide) {
    struct Case {
        Mode mode;
        const char* page;
        const char* text;
    };
    const Case cases[] = {
        {Mode::swap, "KvnSwapPage",
         "Receive a live quote with KVN tax included. Review the minimum received before signing."},
        {Mode::limit, "DexLimitPage",
         "Choose your price and expiry. Manage open orders, approvals and execution gas."},
        {Mode::twap, "DexTwapPage", "Split your trade over time. Review the minimum, execution gas and progress."},
    };
    make();
    for (DexMarket market : kMarkets)
        for (const Case& c : cases) {
            chooseMarket(market);
            QTest::mouseClick(find<QPushButton>(DexPage::modeKey(c.mode)), Qt::LeftButton);
            EXPECT_EQ(page->mode(), c.mode);
            for (Mode other : kModes)
                EXPECT_EQ(find<QPushButton>(DexPage::modeKey(other))->isChecked(), other == c.mode);
            EXPECT_EQ(find<QLabel>(DexPage::modeTextKey())->text(), QString::fromUtf8(c.text));
            for (const auto& [key, buy] : {std::pair{DexPage::buyKey(), true}, std::pair{DexPage::sellKey(), false}}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                                 .arg(dexMarketSymbol(market), DexPage::modeName(c.mode), key)
                                 .toStdString());
                const CorvaneOpenArgs args = press(key);
                EXPECT_EQ(args.buy, std::optional<bool>(buy));
                EXPECT_EQ(args.market, market);
                EXPECT_EQ(args.limit, c.mode == Mode::limit);
                EXPECT_EQ(args.twap, c.mode == Mode::twap);
                EXPECT_FALSE(args.wrap || args.liquidity || args.range || args.legacyRange);
                EXPECT_EQ(corvanePageTypeName(corvanePageChoice(args)), QString::fromLatin1(c.page));
            }
        }
}

TEST_F(DexPageTest, TheLowerEntriesIgnoreTheModeAndOnlyTheOrdersRowTakesTheMarket) {
    make();
    for (DexMarket market : kMarkets)
        for (Mode mode : kModes) {
            chooseMarket(market);
            QTest::mouseClick(find<QPushButton>(DexPage::modeKey(mode)), Qt::LeftButton);
            struct Row {
                QString key;
                const char* page;
                DexMarket market;
            };
            for (const Row& row : {Row{DexPage::wrapKey(), "DexWrapPage", DexMarket::usdt},
                                   Row{DexPage::ordersKey(), "DexLimitPage", market},
                                   Row{DexPage::liquidityKey(), "DexLiquidityPage", DexMarket::usdt},
                                   Row{DexPage::rangeKey(), "DexRangeOrdersPage", DexMarket::usdt}}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                                 .arg(dexMarketSymbol(market), DexPage::modeName(mode), row.key)
                                 .toStdString());
                const CorvaneOpenArgs args = press(row.key);
                // Every lower entry buys: the orders row opens the limit page on the buy side.
                EXPECT_EQ(args.buy, std::optional<bool>(true));
                EXPECT_EQ(args.market, row.market);
                EXPECT_FALSE(args.twap);
                EXPECT_EQ(args.limit, row.key == DexPage::ordersKey());
                EXPECT_EQ(args.wrap, row.key == DexPage::wrapKey());
                EXPECT_EQ(args.liquidity, row.key == DexPage::liquidityKey());
                EXPECT_EQ(args.range, row.key == DexPage::rangeKey());
                EXPECT_EQ(corvanePageTypeName(corvanePageChoice(args)), QString::fromLatin1(row.page));
            }
        }
}

TEST_F(DexPageTest, TextsInEnglishAndRussian) {
    struct Case {
        const char* code;
        const char* trade;
        const char* lead;
        const char* market;
        const char* swap;
        const char* buy;
        const char* sell;
        const char* orders;
        const char* liquidity;
        const char* range;
        const char* hint;
    };
    const Case cases[] = {
        {"en", "Trade your way",
         "Swap, set a limit price, schedule trades or provide liquidity. Sign with your wallet, right here.",
         "Market", "Receive a live quote with KVN tax included. Review the minimum received before signing.",
         "Buy KVN", "Sell KVN", "Orders & execution gas", "Add or withdraw KVN / BNB liquidity",
         "Sell KVN across multiple limit prices",
         "WBNB markets use wrapped BNB. Convert BNB and WBNB 1:1 with Wrap / Unwrap."},
        {"ru", "Обмен по вашим правилам",
         "Обмен, лимитные заявки, торговля по расписанию и ликвидность. Подписывайте операции прямо в кошельке.",
         "Торговая пара",
         "Получите свежую котировку с учётом налога KVN. Проверьте минимум к получению перед подписью.",
         "Купить KVN", "Продать KVN", "Заявки и газ исполнения", "Внести или вывести ликвидность KVN / BNB",
         "Продажа KVN по нескольким лимитным ценам",
         "В паре WBNB используется обёрнутый BNB. Конвертация BNB и WBNB 1:1 доступна через Wrap / Unwrap."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        language(c.code);
        make();
        chooseMarket(DexMarket::wbnb);
        QStringList labels;
        for (QLabel* label : page->findChildren<QLabel*>())
            labels << label->text();
        for (const char* text : {c.trade, c.lead, c.market, "DEX", "Corvane · BNB Smart Chain"})
            EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
        EXPECT_EQ(find<QComboBox>(DexPage::marketKey())->accessibleName(), QString::fromUtf8(c.market));
        EXPECT_EQ(find<QLabel>(DexPage::modeTextKey())->text(), QString::fromUtf8(c.swap));
        EXPECT_EQ(find<QPushButton>(DexPage::buyKey())->text(), QString::fromUtf8(c.buy));
        EXPECT_EQ(find<QPushButton>(DexPage::sellKey())->text(), QString::fromUtf8(c.sell));
        EXPECT_EQ(find<DexHubRow>(DexPage::ordersKey())->title(), QString::fromUtf8(c.orders));
        EXPECT_EQ(find<DexHubRow>(DexPage::liquidityKey())->subtitle(), QString::fromUtf8(c.liquidity));
        EXPECT_EQ(find<DexHubRow>(DexPage::rangeKey())->subtitle(), QString::fromUtf8(c.range));
        EXPECT_EQ(find<QLabel>(DexPage::hintKey())->text(), QString::fromUtf8(c.hint));
        // The same in both languages.
        EXPECT_EQ(find<QPushButton>(DexPage::wrapKey())->text(), QStringLiteral("Wrap / Unwrap BNB"));
        EXPECT_EQ(find<DexHubRow>(DexPage::liquidityKey())->title(), QStringLiteral("Easy LP"));
        EXPECT_EQ(find<DexHubRow>(DexPage::rangeKey())->title(), QStringLiteral("Range sell"));
        EXPECT_EQ(find<DexHubRow>(DexPage::ordersKey())->subtitle(), QStringLiteral("KVN/WBNB"));
        for (Mode mode : kModes)
            EXPECT_EQ(find<QPushButton>(DexPage::modeKey(mode))->text(), DexPage::modeName(mode));
    }
}

// Tab goes round the tab's controls in the order they stand, top to bottom.
TEST_F(DexPageTest, TabGoesRoundTheControlsInTheirVisualOrder) {
    make();
    page->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == page.get(); }));
    QWidget* first = find(DexPage::marketKey());
    first->setFocus(Qt::TabFocusReason);
    QStringList reached;
    QList<int> tops;
    for (int step = 0; step < 16; ++step) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (step > 0 && focused == first)
            break;
        reached << focused->objectName();
        tops << focused->mapTo(page.get(), QPoint(0, 0)).y();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(reached, (QStringList{DexPage::marketKey(), DexPage::modeKey(Mode::swap), DexPage::modeKey(Mode::limit),
                                    DexPage::modeKey(Mode::twap), DexPage::buyKey(), DexPage::sellKey(),
                                    DexPage::wrapKey(), DexPage::ordersKey(), DexPage::liquidityKey(),
                                    DexPage::rangeKey()}));
    for (int i = 1; i < tops.size(); ++i)
        EXPECT_GE(tops[i], tops[i - 1]) << reached[i].toStdString();
}

// The dashboard's slot builds the tab from the registry over the entry: a press starts the entry's visit,
// which for a wallet that is not an EVM one only asks for one.
TEST_F(DexPageTest, TheDashboardSlotBuildsTheTabOverTheEntry) {
    ServiceRegistry registry;
    registerCorvanePages(registry);
    fixture.open(WalletType::bitcoin);
    QWidget window;
    window.resize(420, 1100);
    QWidget* built = buildRegisteredPage(registry, QStringLiteral("DexPage"), fixture.model(), std::nullopt, &window);
    auto* tab = qobject_cast<DexPage*>(built);
    ASSERT_TRUE(tab);
    tab->resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(tab->findChild<QPushButton*>(DexPage::sellKey()), Qt::LeftButton);
    const QString asks = QStringLiteral(
        "Select or create an EVM wallet, then open Corvane. Network fees require BNB on BSC.");
    auto dialogOk = [] () -> QPushButton* {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QPushButton* b : top->findChildren<QPushButton*>(CorvaneEntry::evmDialogKey()))
                if (b->isVisible())
                    return b;
        return nullptr;
    };
    auto labelShown = [&asks] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QLabel* label : top->findChildren<QLabel*>())
                if (label->isVisible() && label->text() == asks)
                    return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return dialogOk() != nullptr; }));
    EXPECT_TRUE(labelShown());
    dialogOk()->click();
    ASSERT_TRUE(waitUntil([&] { return dialogOk() == nullptr; }));
}

// Not a check: the tab in both brightnesses and languages, for each market, written to QV_ROAD_SHOTS.
TEST_F(DexPageTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    for (const auto& [theme, themeName] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        for (const char* code : {"en", "ru"}) {
            language(code);
            make();
            for (DexMarket market : kMarkets) {
                chooseMarket(market);
                if (market == DexMarket::wbnb)
                    QTest::mouseClick(find<QPushButton>(DexPage::modeKey(Mode::limit)), Qt::LeftButton);
                QApplication::processEvents();
                EXPECT_TRUE(page->grab().save(QStringLiteral("%1/dex_page_%2_%3_%4.png")
                                                  .arg(folder, dexMarketSymbol(market).toLower(),
                                                       QLatin1String(themeName), QLatin1String(code))));
            }
        }
    }
}

} // namespace
} // namespace qv
