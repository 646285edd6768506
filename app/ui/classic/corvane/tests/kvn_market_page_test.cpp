// The market tab against the loopback market server: the numbers it shows, "Disabled" asking nothing,
// a failed refresh, late results dropped by mode and by generation, the timer with the tab and the
// application's state, the shared image, the dashboard slot that builds it, and its pictures.

#include "ui/classic/corvane/kvn_market_page.h"

#include "ui/classic/corvane/corvane_module.h"
#include "ui/classic/corvane/kvn_price_chart.h"

#include "corvane/market/tests/kvn_market_test_support.h"

#include "dashboard_fixture.h"
#include "kit_themed_test.h"
#include "pull_gesture.h"
#include "run_task.h"
#include "test_certificate.h"
#include "wait_until.h"

#include "app_core/exception_handler.h"
#include "core_services/service_registry.h"
#include "settings/settings_enums.h"
#include "ui/classic/routing/registered_page.h"

#include <QApplication>
#include <QComboBox>
#include <QCoroSignal>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::KvnMarketServer;
using test::waitUntil;

bool firstPage(const QUrl& uri) {
    return !QUrlQuery(uri).hasQueryItem(QStringLiteral("before_timestamp"));
}

// The chart's requests through the proxy wrapper; while `hold` is set each load's first page waits for
// its gate.
struct HeldCharts {
    std::vector<std::shared_ptr<QTimer>> gates;
    std::vector<QUrl> loads; // first pages asked
    int asked = 0;
    int answered = 0;
    bool hold = false;

    KvnChartService::Request request() {
        return [this](QUrl uri, bool torOnly) { return held(this, std::move(uri), torOnly); };
    }
    static QCoro::Task<QString> held(HeldCharts* self, QUrl uri, bool torOnly) {
        ++self->asked;
        if (firstPage(uri)) {
            self->loads.push_back(uri);
            if (self->hold) {
                auto gate = std::make_shared<QTimer>();
                gate->setSingleShot(true);
                self->gates.push_back(gate);
                co_await qCoro(gate.get(), &QTimer::timeout);
            }
        }
        auto asking = KvnChartService::request(uri, torOnly);
        QString text = co_await std::move(asking);
        ++self->answered;
        co_return text;
    }
    void release(std::size_t i) { gates.at(i)->start(0); }
};

// The widget draws a pixel of nearly that colour (the line is antialiased) right of `fromX` (a share of
// its width).
bool draws(QWidget* widget, const QColor& color, double fromX = 0) {
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = int(image.width() * fromX); x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <
                12)
                return true;
        }
    return false;
}

QString minutesAgo(const QDateTime& now, int m) {
    return now.addSecs(-60 * m).toString(Qt::ISODate);
}

class KvnMarketPageTest : public test::ThemedTest {
protected:
    void SetUp() override {
        test::ThemedTest::SetUp();
        before = CorvaneConfig::current();
        test::FakeHttpServer::trustInThisProcess(test::loopbackCertificate().certificate);
        test::useMarket(market);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        market.candleSeconds = 900;
        market.lastCandle = now - now % 900 - 900;
        market.firstCandle = market.lastCandle - 2 * 86400;
        market.pairs.body = KvnMarketServer::pairsBody({KvnMarketServer::pair(0.0123456, 50000)});
        const QDateTime at = QDateTime::currentDateTimeUtc();
        market.trades.body = KvnMarketServer::tradesBody(
            {KvnMarketServer::trade(QStringLiteral("bsc_1"), true, minutesAgo(at, 3), 1234.5, 0.0123456),
             KvnMarketServer::trade(QStringLiteral("bsc_2"), false, minutesAgo(at, 90), 0.004, 0.000123456)});
        fixture.open(WalletType::bsc);
        setMode(FiatApiMode::enabled());
    }
    void TearDown() override {
        page.reset();
        CorvaneConfig::replace(before);
    }
    void setMode(const FiatApiMode& mode) {
        reactive::runInAction([&] { fixture.settings->fiatApiMode.set(&mode); });
    }
    KvnMarketPageArguments arguments() {
        KvnMarketPageArguments a;
        a.model = fixture.model();
        a.scheduler = &fixture.clock;
        a.chartService = std::make_shared<KvnChartService>(charts.request());
        // The price cache ages on the test's clock.
        KvnMarketPriceService::Collaborators collaborators;
        const QDateTime start = QDateTime::currentDateTimeUtc();
        collaborators.clock = [this, start] { return start.addMSecs(fixture.clock.now().count()); };
        a.priceService = std::make_shared<KvnMarketPriceService>(nullptr, collaborators);
        a.openSwap = [this](bool buy) { swaps.push_back(buy); };
        a.sharePng = [this](QWidget*, QByteArray png, QString name) {
            shared.push_back({name, QImage::fromData(png, "PNG")});
            return true;
        };
        return a;
    }
    KvnMarketPage& make(const std::function<void(KvnMarketPageArguments&)>& change = {}) {
        KvnMarketPageArguments a = arguments();
        if (change)
            change(a);
        page = std::make_unique<KvnMarketPage>(std::move(a));
        page->resize(460, 1500);
        page->show();
        return *page;
    }
    void refreshed() {
        ExceptionHandler::runGuarded(page->refresh());
        settle();
    }
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return !page->refreshing() && !page->historyLoading(); }));
        QApplication::processEvents();
    }
    template <class T = QLabel> T* find(const char* key) const {
        return page->findChild<T*>(QString::fromLatin1(key));
    }
    QString textOf(const char* key) const { return find(key) ? find(key)->text() : QString(); }
    bool shown(const char* key) const {
        QWidget* w = find<QWidget>(key);
        return w && w->isVisibleTo(page.get());
    }
    int pairRequests() const { return market.countFor(QStringLiteral("/pairs/bsc/") + test::kKvnPair); }
    int tradeRequests() const { return market.countFor(QStringLiteral("/trades")); }

    CorvaneConfig before;
    KvnMarketServer market;
    test::DashboardFixture fixture;
    HeldCharts charts;
    std::unique_ptr<KvnMarketPage> page;
    std::vector<bool> swaps;
    std::vector<std::pair<QString, QImage>> shared;
};

TEST_F(KvnMarketPageTest, ARefreshShowsPriceChartAndTrades) {
    make();
    EXPECT_EQ(textOf("kvn-market-price"), QStringLiteral("Unavailable"));
    refreshed();
    EXPECT_EQ(textOf("kvn-market-price"), QStringLiteral("$0.0123456"));
    EXPECT_FALSE(shown("kvn-market-price-note"));
    ASSERT_TRUE(page->history());
    EXPECT_GE(page->history()->size(), 2);
    EXPECT_TRUE(shown("kvn-chart-line"));
    EXPECT_EQ(textOf("kvn-chart-change"), KvnPriceChart::changeText(KvnPriceChart::change(*page->history())));
    EXPECT_NE(textOf("kvn-chart-change"), QStringLiteral("—"));
    EXPECT_TRUE(shown("kvn-trade-bsc_1"));
    EXPECT_TRUE(shown("kvn-trade-bsc_2"));
    const QWidget* sell = find<QWidget>("kvn-trade-bsc_2");
    EXPECT_EQ(sell->findChild<QLabel*>(QStringLiteral("kvn-trade-usd"))->text(), QStringLiteral("<$0.01"));
    EXPECT_EQ(sell->findChild<QLabel*>(QStringLiteral("kvn-trade-age"))->text(), QStringLiteral("1h"));
    EXPECT_TRUE(textOf("kvn-trades-updated").startsWith(QStringLiteral("Updated: ")));
    EXPECT_EQ(charts.loads.size(), 1u);
    EXPECT_EQ(pairRequests(), 1);
    EXPECT_EQ(tradeRequests(), 1);
    // Buy and sell open the token swap.
    find<QPushButton>("kvn-buy")->click();
    find<QPushButton>("kvn-sell")->click();
    EXPECT_EQ(swaps, (std::vector<bool>{true, false}));
}

TEST_F(KvnMarketPageTest, APriceOfZeroIsUnknownNeverZero) {
    market.pairs.body = KvnMarketServer::pairsBody({KvnMarketServer::pair(0, 50000)});
    make();
    refreshed();
    EXPECT_EQ(pairRequests(), 1);
    EXPECT_FALSE(page->price());
    EXPECT_TRUE(page->priceFailed());
    EXPECT_EQ(textOf("kvn-market-price"), QStringLiteral("Unavailable"));
    // No price is shown, so there is no note about a last one.
    EXPECT_FALSE(shown("kvn-market-price-note"));
    EXPECT_FALSE(find<QPushButton>("kvn-share-chart")->isEnabled());
}

TEST_F(KvnMarketPageTest, DisabledAsksNothingAndShowsTheDisabledChartAndCard) {
    make();
    refreshed();
    ASSERT_TRUE(page->price());
    const int requests = int(market.requests.size());
    setMode(FiatApiMode::disabled());
    refreshed();
    EXPECT_EQ(int(market.requests.size()), requests);
    EXPECT_FALSE(page->price());
    EXPECT_FALSE(page->history());
    EXPECT_FALSE(page->trades());
    EXPECT_EQ(textOf("kvn-market-price"), QStringLiteral("Unavailable"));
    EXPECT_EQ(textOf("kvn-chart-message"), QStringLiteral("Market data is disabled."));
    EXPECT_TRUE(shown("kvn-chart-message"));
    EXPECT_EQ(textOf("kvn-trades-message"), QStringLiteral("Enable market data in settings to see trades."));
    EXPECT_FALSE(shown("kvn-trades-updated"));
    EXPECT_FALSE(find<QPushButton>("kvn-share-chart")->isEnabled());
}

TEST_F(KvnMarketPageTest, AFailedPriceKeepsTheLastOneWithItsNoteAndStopsSharing) {
    make();
    page->setActive(true);
    settle();
    ASSERT_TRUE(page->canShare());
    EXPECT_TRUE(find<QPushButton>("kvn-share-chart")->isEnabled());
    market.pairs.status = 500;
    market.trades.status = 500;
    // Past the page service's 300 s fallback, with the tab away so that no tick refreshes meanwhile.
    page->setActive(false);
    fixture.clock.advance(KvnMarketPriceService::kFallbackFor + std::chrono::seconds(1));
    page->setActive(true);
    settle();
    EXPECT_EQ(pairRequests(), 2);
    EXPECT_TRUE(page->priceFailed());
    EXPECT_EQ(textOf("kvn-market-price"), QStringLiteral("$0.0123456"));
    EXPECT_TRUE(shown("kvn-market-price-note"));
    EXPECT_EQ(textOf("kvn-market-price-note"),
              QStringLiteral("Price refresh failed. Showing the last loaded price."));
    EXPECT_FALSE(page->canShare());
    EXPECT_FALSE(find<QPushButton>("kvn-share-chart")->isEnabled());
    // The failed trades keep the old rows under the card's note.
    EXPECT_TRUE(page->tradesFailed());
    EXPECT_TRUE(shown("kvn-trade-bsc_1"));
    EXPECT_EQ(textOf("kvn-trades-message"),
              QStringLiteral("Could not refresh. Showing previously loaded trades."));
}

TEST_F(KvnMarketPageTest, AModeSwitchDuringARefreshDropsEverything) {
    make();
    charts.hold = true;
    ExceptionHandler::runGuarded(page->refresh());
    ASSERT_TRUE(
        waitUntil([&] { return charts.gates.size() == 1 && pairRequests() == 1 && tradeRequests() == 1; }));
    EXPECT_EQ(textOf("kvn-market-price"), QStringLiteral("…"));
    setMode(FiatApiMode::torOnly());
    charts.release(0);
    settle();
    EXPECT_FALSE(page->price());
    EXPECT_FALSE(page->priceFailed());
    EXPECT_FALSE(page->history());
    EXPECT_FALSE(page->historyFailed());
    EXPECT_FALSE(page->trades());
    EXPECT_FALSE(page->tradesFailed());
    EXPECT_EQ(textOf("kvn-market-price"), QStringLiteral("Unavailable"));
    EXPECT_FALSE(shown("kvn-trade-bsc_1"));
}

TEST_F(KvnMarketPageTest, ARangeChangeRestartsTheLoadAndARefreshJoinsIt) {
    make();
    charts.hold = true;
    page->changeRange(KvnChartRange::week);
    page->changeRange(KvnChartRange::month);
    ASSERT_TRUE(waitUntil([&] { return charts.gates.size() == 2; }));
    EXPECT_TRUE(page->historyLoading());
    // The week load ends first: stale by generation, it shows nothing.
    charts.release(0);
    // Every page of the week load answered; only the held month page is open.
    ASSERT_TRUE(waitUntil([&] { return charts.answered >= 1 && charts.answered == charts.asked - 1; }));
    QApplication::processEvents();
    EXPECT_FALSE(page->history());
    EXPECT_TRUE(page->historyLoading());
    // A refresh joins the running month load instead of asking again.
    ExceptionHandler::runGuarded(page->refresh());
    ASSERT_TRUE(waitUntil([&] { return pairRequests() == 1 && tradeRequests() == 1; }));
    EXPECT_EQ(charts.gates.size(), 2u);
    EXPECT_TRUE(page->refreshing());
    charts.release(1);
    settle();
    ASSERT_EQ(charts.loads.size(), 2u);
    EXPECT_EQ(QUrlQuery(charts.loads[1]).queryItemValue(QStringLiteral("aggregate")),
              QString::number(aggregate(KvnChartRange::month)));
    ASSERT_TRUE(page->history());
    EXPECT_EQ(page->range(), KvnChartRange::month);
    EXPECT_EQ(page->chart()->inputs().range, KvnChartRange::month);
    EXPECT_EQ(find<QComboBox>("kvn-chart-range")->currentText(), QStringLiteral("1M"));
    // The range already shown is no change.
    page->changeRange(KvnChartRange::month);
    QApplication::processEvents();
    EXPECT_EQ(charts.loads.size(), 2u);
}

TEST_F(KvnMarketPageTest, PullingTheListDownRefreshesAndIsIgnoredWhileARefreshRuns) {
    make();
    refreshed();
    ASSERT_EQ(tradeRequests(), 1);
    // After a theme change too the list that shows is the one that answers.
    useTheme(ThemeList::darkTheme());
    ASSERT_TRUE(waitUntil(
        [&] { return page->findChildren<QScrollArea*>(QStringLiteral("kvn_market_scroll")).size() == 1; }));
    int refreshes = 1;
    for (const bool key : {false, true}) {
        const char* trigger = key ? "F5" : "wheel pull";
        auto* scroll = find<QScrollArea>("kvn_market_scroll");
        ASSERT_NE(scroll, nullptr);
        const auto pull = [&] {
            if (key)
                QTest::keyClick(page.get(), Qt::Key_F5);
            else
                test::pullDown(scroll);
        };
        // Every refresh asks for the trades and the chart (the price comes from its cache within the
        // minute); the chart's first page is held so the refresh keeps running.
        charts.hold = true;
        pull();
        ++refreshes;
        EXPECT_TRUE(page->refreshing()) << trigger;
        ASSERT_TRUE(waitUntil([&] { return tradeRequests() == refreshes && charts.gates.size() == 1; }))
            << trigger;
        // While it runs a second pull asks nothing.
        pull();
        QApplication::processEvents();
        charts.hold = false;
        charts.release(0);
        settle();
        charts.gates.clear();
        EXPECT_EQ(tradeRequests(), refreshes) << trigger;
        EXPECT_EQ(charts.loads.size(), std::size_t(refreshes)) << trigger;
        EXPECT_EQ(textOf("kvn-market-price"), QStringLiteral("$0.0123456")) << trigger;
        pull();
        settle();
        EXPECT_EQ(tradeRequests(), ++refreshes) << trigger << ": once it ended a pull refreshes again";
        EXPECT_EQ(charts.loads.size(), std::size_t(refreshes)) << trigger;
    }
}

TEST_F(KvnMarketPageTest, TheTimerRunsOnlyWhileTheTabIsSelectedAndTheApplicationInFront) {
    make();
    EXPECT_FALSE(page->timerRunning());
    page->setActive(true);
    settle();
    EXPECT_TRUE(page->timerRunning());
    EXPECT_EQ(pairRequests(), 1);
    fixture.clock.advance(std::chrono::seconds(59));
    QApplication::processEvents();
    EXPECT_EQ(pairRequests(), 1);
    fixture.clock.advance(std::chrono::seconds(1));
    settle();
    EXPECT_TRUE(waitUntil([&] { return tradeRequests() == 2; }));
    // Leaving the tab stops it.
    page->setActive(false);
    EXPECT_FALSE(page->timerRunning());
    fixture.clock.advance(std::chrono::seconds(180));
    QApplication::processEvents();
    EXPECT_EQ(tradeRequests(), 2);
    // Returning refreshes at once.
    page->setActive(true);
    EXPECT_TRUE(waitUntil([&] { return tradeRequests() == 3; }));
    settle();
    // The application in the background stops it; back in front it refreshes at once.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(page->timerRunning());
    fixture.clock.advance(std::chrono::seconds(120));
    QApplication::processEvents();
    EXPECT_EQ(tradeRequests(), 3);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(page->timerRunning());
    EXPECT_TRUE(waitUntil([&] { return tradeRequests() == 4; }));
    settle();
}

TEST_F(KvnMarketPageTest, SharingTheMonthOffersThePanelTwiceAsLargeWithABorder) {
    make();
    page->setActive(true);
    settle();
    page->changeRange(KvnChartRange::month);
    settle();
    ASSERT_TRUE(page->canShare());
    const QSize panel = page->capturedRegion()->size();
    find<QPushButton>("kvn-share-chart")->click();
    EXPECT_TRUE(page->sharing());
    EXPECT_EQ(find<QPushButton>("kvn-share-chart")->text(), QStringLiteral("Preparing image…"));
    ASSERT_TRUE(waitUntil([&] { return !page->sharing(); }));
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].first, QStringLiteral("corvane-kvn-1m.png"));
    const QImage& image = shared[0].second;
    EXPECT_EQ(image.size(), panel * 2 + QSize(64, 64));
    const QColor background = CorvaneColors::current().background();
    EXPECT_EQ(image.pixelColor(5, 5), background);
    EXPECT_EQ(image.pixelColor(image.width() - 5, image.height() - 5), background);
    EXPECT_EQ(find<QPushButton>("kvn-share-chart")->text(), QStringLiteral("Share chart"));
    // Not shared from a tab that is not selected.
    page->setActive(false);
    EXPECT_FALSE(page->canShare());
}

TEST_F(KvnMarketPageTest, AFailedShareSaysSoAndRestoresTheLook) {
    make([](KvnMarketPageArguments& a) {
        a.sharePng = [](QWidget*, QByteArray, QString) -> bool {
            throw std::runtime_error("no place to write");
        };
    });
    page->setActive(true);
    settle();
    ASSERT_TRUE(page->canShare());
    find<QPushButton>("kvn-share-chart")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->sharing(); }));
    const auto barShown = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QLabel* label : top->findChildren<QLabel*>())
                if (label->isVisible() &&
                    label->text() == QStringLiteral("Could not share the chart. Please try again."))
                    return true;
        return false;
    };
    EXPECT_TRUE(barShown());
    EXPECT_EQ(find<QPushButton>("kvn-share-chart")->text(), QStringLiteral("Share chart"));
    EXPECT_TRUE(page->canShare());
}

TEST_F(KvnMarketPageTest, AThemeChangeBuildsTheTabAgainWithItsState) {
    make();
    refreshed();
    ASSERT_EQ(textOf("kvn-market-price"), QStringLiteral("$0.0123456"));
    KvnPriceChart* before = page->chart();
    // The user's chart style is kept too.
    auto* style = page->chart()->findChild<QComboBox*>(QStringLiteral("kvn-chart-style"));
    ASSERT_NE(style, nullptr);
    style->setCurrentIndex(style->findData(int(KvnChartStyle::candles)));
    emit style->activated(style->currentIndex());
    ASSERT_EQ(page->chart()->style(), KvnChartStyle::candles);
    useTheme(ThemeList::darkTheme());
    ASSERT_TRUE(waitUntil([&] { return page->chart() != before; }));
    EXPECT_EQ(page->chart()->style(), KvnChartStyle::candles);
    // The old build goes at the next turn; what shows is the new one.
    ASSERT_TRUE(waitUntil([&] { return page->findChildren<KvnPriceChart*>().size() == 1; }));
    EXPECT_EQ(page->chart()->inputs().points, page->history());
    EXPECT_EQ(textOf("kvn-market-price"), QStringLiteral("$0.0123456"));
    EXPECT_TRUE(shown("kvn-trade-bsc_1"));
}

TEST_F(KvnMarketPageTest, TheDashboardSlotBuildsTheTabAndSelectsItWithTheStack) {
    ServiceRegistry registry;
    registerCorvanePages(registry);
    QStackedWidget stack;
    stack.addWidget(new QWidget);
    stack.addWidget(new QWidget);
    QWidget* built =
        buildRegisteredPage(registry, QStringLiteral("KvnMarketPage"), fixture.model(), std::nullopt, &stack);
    stack.addWidget(built);
    auto* tab = qobject_cast<KvnMarketPage*>(built);
    ASSERT_TRUE(tab);
    stack.resize(460, 1200);
    stack.show();
    EXPECT_FALSE(tab->active());
    stack.setCurrentIndex(2);
    EXPECT_TRUE(tab->active());
    EXPECT_TRUE(tab->timerRunning());
    ASSERT_TRUE(waitUntil([&] { return !tab->refreshing(); }));
    stack.setCurrentIndex(0);
    EXPECT_FALSE(tab->active());
    EXPECT_FALSE(tab->timerRunning());
}

TEST_F(KvnMarketPageTest, RussianTexts) {
    reactive::runInAction([&] { fixture.settings->languageCode.set(QStringLiteral("ru")); });
    make();
    EXPECT_EQ(textOf("kvn-market-price"), QStringLiteral("Недоступна"));
    EXPECT_EQ(textOf("kvn-market-price-label"), QStringLiteral("Цена KVN"));
    EXPECT_EQ(find<QPushButton>("kvn-buy")->text(), QStringLiteral("Купить KVN"));
    EXPECT_EQ(find<QPushButton>("kvn-sell")->text(), QStringLiteral("Продать KVN"));
    EXPECT_EQ(find<QPushButton>("kvn-share-chart")->text(), QStringLiteral("Поделиться графиком"));
    EXPECT_EQ(textOf("kvn-swap-caption"), QStringLiteral("Обмен USDT и KVN в вашем кошельке"));
    EXPECT_EQ(find<QWidget>("kvn-market-refresh")->toolTip(), QStringLiteral("Обновить рыночные данные"));
}

// The tab as a user sees it, in both themes and both chart styles, written to SHOTS_DIR when one is given.
TEST_F(KvnMarketPageTest, Pictures) {
    const QString shots = qEnvironmentVariable("SHOTS_DIR");
    for (const auto& [theme, name] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        make();
        page->setActive(true);
        settle();
        for (const auto& [style, styleName] :
             {std::pair{KvnChartStyle::line, "line"}, std::pair{KvnChartStyle::candles, "candles"}}) {
            page->chart()->setStyle(style);
            QApplication::processEvents();
            // The line is drawn across once its animation has run.
            if (style == KvnChartStyle::line) {
                ASSERT_TRUE(waitUntil([&] {
                    return draws(find<QWidget>("kvn-chart-line"), CorvaneColors::current().accent(), 0.98);
                }));
            }
            const QImage image = page->grab().toImage();
            EXPECT_FALSE(image.isNull());
            // Everything fits the width: nothing is cut at the right edge.
            for (const char* key :
                 {"kvn-market-price", "kvn-share-chart", "kvn-trades-table", "kvn-price-chart"}) {
                QWidget* w = find<QWidget>(key);
                ASSERT_TRUE(w) << key;
                const QRect box(w->mapTo(page.get(), QPoint(0, 0)), w->size());
                EXPECT_LE(box.right(), page->width()) << key << " " << name;
            }
            if (!shots.isEmpty())
                image.save(QDir(shots).filePath(QStringLiteral("kvn_market_%1_%2.png")
                                                    .arg(QLatin1String(name), QLatin1String(styleName))));
        }
        // The shared image: the panel with its border, without the refresh button.
        shared.clear();
        ASSERT_TRUE(page->canShare());
        ExceptionHandler::runGuarded(page->shareChart());
        ASSERT_TRUE(waitUntil([&] { return !page->sharing(); }));
        ASSERT_EQ(shared.size(), 1u);
        if (!shots.isEmpty())
            shared[0].second.save(
                QDir(shots).filePath(QStringLiteral("kvn_market_%1_shared.png").arg(QLatin1String(name))));
        page.reset();
    }
}

} // namespace
} // namespace qv
