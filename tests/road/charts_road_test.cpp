// The charts page through the running application: taken from the application's registry by type and
// shown in a sheet over the first page, its prices asked of the price service's fake on loopback (over
// TLS, with the key the settings hold), then a card's chart sheet; a second opening answers from the
// table. Every current node points at a closed loopback port.

#include "app_core/app_store.h"
#include "core_services/service_registry.h"
#include "settings/preferences_key.h"
#include "settings/settings_store.h"
#include "ui/classic/app_core/app_routes.h"
#include "ui/new/charts/chart_modal.h"
#include "ui/new/charts/chart_views.h"
#include "ui/new/charts/charts_asset_grid.h"
#include "ui/new/charts/charts_page.h"
#include "ui/new/home/home_services.h"

#include "app_road.h"
#include "http/fake_http_server.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <prefs/preferences.h>

#include <QChartView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>

namespace qv::test {
namespace {

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The "/v3/rates" series from "start" to "end" at "interval", a wave around a base price per coin.
class PriceService : public FakeHttpServer {
public:
    QList<FakeHttpRequest> requests;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) override {
        requests << request;
        const QUrlQuery query(QUrl(QString::fromUtf8(request.target)).query());
        const qint64 start = query.queryItemValue(QStringLiteral("start")).toLongLong();
        const qint64 end = query.queryItemValue(QStringLiteral("end")).toLongLong();
        const qint64 interval = query.queryItemValue(QStringLiteral("interval")).toLongLong();
        const QString base = query.queryItemValue(QStringLiteral("base"));
        const double price = base == QLatin1String("crypto.BTC")   ? 61000
                             : base == QLatin1String("crypto.ETH") ? 3300
                                                                   : 160;
        QJsonObject results;
        // The service keeps two months of history; from the epoch it answers only those.
        const qint64 from = std::max(start, end - 60 * 86'400) / std::max<qint64>(interval, 1) * interval;
        for (qint64 t = from; interval > 0 && t <= end; t += interval) {
            if (t < start)
                continue;
            const double wave = std::sin(double(t) / 200'000.0) + 0.3 * std::sin(double(t) / 47'000.0);
            results.insert(QString::number(t), price * (1 + 0.03 * wave));
        }
        respond(
            200, "application/json",
            QJsonDocument(QJsonObject{{QStringLiteral("results"), results}}).toJson(QJsonDocument::Compact));
    }
};

TEST(ChartsRoadTest, TheChartsPageFromTheRegistryOverThePriceService) {
    const TestCertificate certificate =
        makeSelfSignedCertificate(QStringList{QStringLiteral("IP:127.0.0.1")});
    FakeHttpServer::trustInThisProcess(certificate.certificate);
    PriceService service;
    service.useTls(certificate.certificate, certificate.key);

    const quint16 nodes = closedPort();
    AppRoad road{AppRoad::loopbackOptions(QString(), nodes)};
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.waitForPage(QStringLiteral("create_pin_welcome_page")));
    ServiceRegistry& registry = serviceRegistry();
    auto preferences = registry.get<qvprefs::Preferences>();
    preferences->setString(PreferencesKey::priceServiceHost,
                           QStringLiteral("127.0.0.1:") + QString::number(service.port()));
    preferences->setString(PreferencesKey::priceServiceApiKey, QStringLiteral("road-key"));

    HomeServices services;
    services.registry = &registry;
    services.routes = &appRouteTable();
    services.appStore = registry.get<AppStore>();
    services.settings = registry.get<SettingsStore>();
    const auto openCharts = [&] {
        return newui::openPageInSheet(road.window(), services, QStringLiteral("ChartsPage"), services,
                                      std::nullopt);
    };
    ASSERT_TRUE(openCharts());
    ASSERT_TRUE(road.waitFor(newui::ChartsPage::key()));
    auto* page = road.find<newui::ChartsPage>(newui::ChartsPage::key());
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().isLoaded(); }));
    // The followed currencies a new installation starts with, each asked once.
    EXPECT_EQ(service.requests.size(), 3);
    for (const auto& request : service.requests)
        EXPECT_EQ(request.headers.value("x-api-key"), QByteArray("road-key"));
    const ChartsState& state = page->bloc()->state();
    EXPECT_EQ(state.pinnedCurrency->title(), QStringLiteral("BTC"));
    EXPECT_EQ(state.fiatTicker(), services.settings->fiatCurrency.get()->title());
    ASSERT_TRUE(page->header()->chart());
    EXPECT_GT(page->header()->chart()->pointCount(), 150);
    ASSERT_EQ(page->grid()->cards().size(), 3);
    road.shoot(QStringLiteral("charts_01_page"));

    newui::PriceChart* chart = page->header()->chart();
    QWidget* viewport = chart->view()->viewport();
    const QPoint at = viewport->mapFrom(chart, chart->positionOf(100).toPoint());
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    EXPECT_TRUE(page->header()->touchedPrice());
    road.shoot(QStringLiteral("charts_02_touched"));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    EXPECT_FALSE(page->header()->touchedPrice());

    QTest::mouseClick(page->grid()->cards().at(1), Qt::LeftButton);
    ASSERT_TRUE(road.waitFor(newui::ChartModal::key()));
    road.shoot(QStringLiteral("charts_03_sheet"));
    ASSERT_TRUE(road.tap(newui::ChartModal::closeKey()));
    ASSERT_TRUE(waitUntil([&] { return !road.find(newui::ChartModal::key()); }));

    // A second opening finds the series stored: only the gap at the present end is asked again.
    const qsizetype before = service.requests.size();
    page->onPageOpen();
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().isLoaded(); }));
    for (qsizetype i = before; i < service.requests.size(); ++i) {
        const QUrlQuery query(QUrl(QString::fromUtf8(service.requests.at(i).target)).query());
        EXPECT_GT(query.queryItemValue(QStringLiteral("start")).toLongLong(),
                  QDateTime::currentSecsSinceEpoch() - 2 * 14'400);
    }
    road.stop();
}

} // namespace
} // namespace qv::test
