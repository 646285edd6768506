// The charts page and its sheets as a person sees them, in the light and the dark theme: written into the
// folder that SHOTS_DIR names (charts_<what>_<theme>.png), checked for what must be on screen either way.

#include "ui/new/charts/charts_page.h"

#include "core/app_database.h"
#include "dashboard/charts_asset.h"
#include "charts_test_support.h"
#include "home_test_support.h"
#include "scripted_price_store.h"
#include "settings/theme_store.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/charts/chart_modal.h"
#include "ui/new/charts/chart_views.h"
#include "ui/new/charts/charts_asset_grid.h"
#include "ui/new/pickers/currency_picker_sheet.h"

#include <QChartView>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>

#include <cmath>

namespace qv::test {
namespace {

using newui::ChartsPage;

class ChartsPicturesTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        themes.loadThemePreferences(*themePrefs);
        provider = std::make_unique<kit::ThemeProvider>(themes);
        shots = qEnvironmentVariable("SHOTS_DIR");
        client = std::make_shared<PriceApiClient>([] { return PriceServiceConfig{}; });
        prices = std::make_shared<ScriptedPriceStore>(*settings, client);
        appDatabase().execute("DELETE FROM ChartsAssets");
        const int raws[] = {currency_raw::btc, currency_raw::xmr, currency_raw::eth, currency_raw::ltc,
                            currency_raw::doge};
        for (int raw : raws)
            ChartsAsset{CryptoCurrency::deserialize(raw), raw == currency_raw::btc}.insert();
        // A month of four-hourly prices with a few waves, each coin its own.
        const auto wave = [](double base, double amplitude, double trend, int phase) {
            std::vector<std::string> texts;
            for (int i = 0; i < 181; ++i) {
                const double v =
                    base * (1 + trend * i / 180.0) +
                    amplitude * (std::sin((i + phase) / 9.0) + 0.4 * std::sin((i + phase) / 2.7));
                texts.push_back(QString::number(v, 'f', 2).toStdString());
            }
            return texts;
        };
        const auto seriesOf = [&](int raw, std::vector<std::string> texts) {
            QList<PriceData> points;
            const auto c = CryptoCurrency::deserialize(raw);
            const qint64 start = QDateTime::currentSecsSinceEpoch() / 14'400 * 14'400 - 180 * 14'400;
            for (int i = 0; i < int(texts.size()); ++i)
                points.push_back({fromSecondsSinceEpoch(start + i * 14'400), &FiatCurrency::usd(),
                                  Money::parse(QString::fromStdString(texts[i]), c, false, false)});
            return points;
        };
        prices->series["BTC"] = seriesOf(currency_raw::btc, wave(61000, 1500, 0.05, 0));
        prices->series["XMR"] = seriesOf(currency_raw::xmr, wave(165, 6, -0.12, 20));
        prices->series["ETH"] = seriesOf(currency_raw::eth, wave(3300, 90, 0.02, 40));
        prices->series["LTC"] = seriesOf(currency_raw::ltc, wave(82, 3, -0.03, 7));
        prices->series["DOGE"] = seriesOf(currency_raw::doge, wave(0.16, 0.006, 0.08, 13));
    }
    void TearDown() override {
        HomeTest::TearDown();
        provider.reset();
    }
    void picture(QWidget& what, const QString& name, const QString& theme) {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QImage image = what.grab().toImage();
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        if (shots.isEmpty())
            return;
        const QString file = QDir(shots).filePath(QStringLiteral("charts_%1_%2.png").arg(name, theme));
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }
    // Shown and wholly inside `within`: nothing cut at an edge.
    static void inside(QWidget* w, QWidget* within, const char* what) {
        ASSERT_TRUE(w && w->isVisible()) << what;
        const QRect box(w->mapTo(within, QPoint(0, 0)), w->size());
        EXPECT_TRUE(within->rect().contains(box)) << what;
    }

    std::unique_ptr<qvprefs::Preferences> themePrefs = qvprefs::Preferences::inMemory();
    ThemeStore themes{[] { return ThemeBrightness::light; }};
    std::unique_ptr<kit::ThemeProvider> provider;
    QString shots;
    std::shared_ptr<PriceApiClient> client;
    std::shared_ptr<ScriptedPriceStore> prices;
};

TEST_F(ChartsPicturesTest, ThePageTouchedTheSheetAndThePickerInBothThemes) {
    settings->fiatCurrency.set(&FiatCurrency::usd());
    auto w = open(QStringLiteral("Main"), WalletType::bitcoin);
    const auto bloc = ChartsBloc::create(appStore, prices);
    const HomeServices s = home();
    ChartsPage* page =
        show<ChartsPage>([bloc, s](QWidget* parent) { return new ChartsPage(bloc, s, parent); }, {420, 860});
    ASSERT_TRUE(bloc->state().isLoaded());
    for (const auto& [theme, name] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                      std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        SCOPED_TRACE(name.toStdString());
        themes.setTheme(theme);
        page->onPageOpen();
        ASSERT_TRUE(bloc->state().isLoaded());
        QApplication::processEvents();
        inside(page->header()->chart(), page, "chart");
        inside(page->header()->rangeSelector(), page, "range selector");
        inside(page->gridHeader()->sortButton(), page, "sort button");
        picture(window, QStringLiteral("page"), name);

        newui::PriceChart* chart = page->header()->chart();
        QWidget* viewport = chart->view()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {},
                          viewport->mapFrom(chart, chart->positionOf(120).toPoint()));
        ASSERT_TRUE(page->header()->touchedPrice());
        picture(window, QStringLiteral("touched"), name);
        QTest::mouseRelease(viewport, Qt::LeftButton, {},
                            viewport->mapFrom(chart, chart->positionOf(120).toPoint()));

        // The grid scrolled into view.
        page->scrollArea()->ensureWidgetVisible(page->grid()->cards().last());
        picture(window, QStringLiteral("grid"), name);
        page->scrollArea()->ensureVisible(0, 0);

        QTest::mouseClick(page->grid()->cards().front(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([] { return shownWidget(newui::ChartModal::key()) != nullptr; }, 5000));
        auto* sheet = shownWidget<newui::ChartModal>(newui::ChartModal::key());
        for (const QString& key : {newui::ChartModal::buyKey(), newui::ChartModal::swapKey(),
                                   newui::ChartModal::favoriteKey(), newui::ChartModal::closeKey()})
            inside(sheet->findChild<QWidget*>(key), sheet, key.toUtf8().constData());
        picture(*sheet->window(), QStringLiteral("sheet"), name);
        closeWindowAndDialogs(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        page->gridHeader()->openPicker();
        newui::CurrencyPickerSheet* picker = shownPicker();
        ASSERT_TRUE(picker);
        picture(*picker->window(), QStringLiteral("picker"), name);
        closeWindowAndDialogs(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    (void)w;
}

} // namespace
} // namespace qv::test
