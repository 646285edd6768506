#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/image_util.h"

#include "kit_test_support.h"
#include "kit_web_image_support.h"

#include <QNetworkProxy>
#include <QStackedLayout>

#include <gtest/gtest.h>

#include <memory>

namespace qv::kit {
namespace {

using test::CountingHttpServer;

// The application's kind of loader, with a stand-in Tor that is on or off.
std::shared_ptr<WebImageLoader> torLoader(bool on) {
    return test::webImageLoader(on, on);
}

TEST(KitImageUtilTest, WebImagesBecomeTheTorLogoWhileTorIsOn) {
    std::unique_ptr<QWidget> view(ImageUtil::getImageFromPath(QStringLiteral("https://example.com/card.png"),
                                                              {.webImageLoader = torLoader(true)}));
    auto* image = dynamic_cast<AssetImage*>(view.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->path(), QStringLiteral("assets/images/tor_logo.svg"));
    EXPECT_EQ(view->findChild<QObject*>(QStringLiteral("network_image")), nullptr);
}

TEST(KitImageUtilTest, PathsResolveOnlyUnderTor) {
    const QString web = QStringLiteral("https://example.com/a.svg");
    EXPECT_EQ(ImageUtil::resolvedPath(web, torLoader(false).get()), web);
    EXPECT_EQ(ImageUtil::resolvedPath(web, test::webImageLoader(nullptr).get()), web);
    EXPECT_EQ(ImageUtil::resolvedPath(web), web);
    EXPECT_EQ(ImageUtil::resolvedPath(web, torLoader(true).get()),
              QStringLiteral("assets/images/tor_logo.svg"));
    EXPECT_EQ(ImageUtil::resolvedPath(QStringLiteral("assets/images/step.svg"), torLoader(true).get()),
              QStringLiteral("assets/images/step.svg"));
}

TEST(KitImageUtilTest, SizesAndMissingAssets) {
    const struct {
        ImageUtil::Options options;
        int width; // -1: left to the fit
        int height;
    } cases[] = {
        {{}, 35, -1},
        {{.borderRadius = 0, .fit = false, .height = 20, .width = 50, .svgImageColor = std::nullopt}, 50, 20},
        {{.borderRadius = 0, .fit = true, .height = std::nullopt, .width = 20, .svgImageColor = std::nullopt},
         -1,
         -1},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QWidget> view(
            ImageUtil::getImageFromPath(QStringLiteral("assets/images/step.svg"), c.options));
        if (c.width < 0) {
            EXPECT_EQ(view->maximumWidth(), QWIDGETSIZE_MAX);
        } else {
            EXPECT_EQ(view->maximumWidth(), c.width);
            EXPECT_EQ(view->minimumWidth(), c.width);
        }
        if (c.height >= 0) {
            EXPECT_EQ(view->maximumHeight(), c.height);
        }
    }
    std::unique_ptr<QWidget> missing(ImageUtil::getImageFromPath(QStringLiteral("assets/images/absent.png")));
    EXPECT_EQ(missing->objectName(), QStringLiteral("image_error_placeholder"));
}

// The widget showing now in a web image's stack.
QString shownPart(QWidget* view) {
    auto* stack = view->findChild<QStackedLayout*>();
    return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
}

TEST(KitImageUtilTest, WebImagesLoadThroughTheProxyLayerWhileTorIsOff) {
    const auto loader = torLoader(false);
    // A client of its own would follow an application-wide proxy; the proxy layer's does not.
    CountingHttpServer stray;
    const QNetworkProxy previous = QNetworkProxy::applicationProxy();
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), stray.port()));
    CountingHttpServer server;
    server.body = test::solidPng({8, 8}, Qt::red);
    server.hold = true;
    std::unique_ptr<QWidget> view(
        ImageUtil::getImageFromPath(server.url(QStringLiteral("/card.png")),
                                    {.fit = false, .height = 30, .width = 30, .webImageLoader = loader}));
    view->show();
    EXPECT_EQ(view->objectName(), QStringLiteral("network_image"));
    ASSERT_TRUE(test::waitUntil([&] { return server.requests == 1; }));
    EXPECT_EQ(shownPart(view.get()), QStringLiteral("image_loading_placeholder"));
    server.release();
    ASSERT_TRUE(test::waitUntil(
        [&] { return shownPart(view.get()) != QStringLiteral("image_loading_placeholder"); }));
    EXPECT_NE(shownPart(view.get()), QStringLiteral("image_error_placeholder"));
    EXPECT_EQ(view->grab().toImage().pixelColor(15, 15), QColor(Qt::red));
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(stray.connections(), 0);
    QNetworkProxy::setApplicationProxy(previous);
}

TEST(KitImageUtilTest, AFailedWebImageShowsTheErrorPlaceholderAndLogsOnlyTheHost) {
    CountingHttpServer server;
    server.status = 404;
    testing::internal::CaptureStdout();
    std::unique_ptr<QWidget> view(ImageUtil::getImageFromPath(
        server.url(QStringLiteral("/icon.png?key=secret-token")), {.webImageLoader = torLoader(false)}));
    const bool failed =
        test::waitUntil([&] { return shownPart(view.get()) == QStringLiteral("image_error_placeholder"); });
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(failed);
    EXPECT_NE(log.find("127.0.0.1"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret-token"), std::string::npos) << log;
    EXPECT_EQ(log.find("icon.png"), std::string::npos) << log;
}

TEST(KitImageUtilTest, NoRequestLeavesWhileTorIsEnabledOrStarted) {
    CountingHttpServer server;
    CountingHttpServer socks; // stands for the Tor SOCKS port: it must not be dialled either
    for (const auto& [started, enabled] : {std::pair{true, false}, {false, true}, {true, true}}) {
        std::unique_ptr<QWidget> view(ImageUtil::getImageFromPath(
            server.url(QStringLiteral("/a.png")),
            {.webImageLoader = test::webImageLoader(started, enabled, socks.port())}));
        EXPECT_EQ(test::drawnAssetPath(view.get()), QStringLiteral("assets/images/tor_logo.svg"));
    }
    ASSERT_TRUE(server.receiveControlRequest());
    ASSERT_TRUE(socks.receiveControlRequest());
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(socks.connections(), 1);
}

TEST(KitImageUtilTest, TintReplacesTheColourAndKeepsTheShape) {
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(255, 0, 0, 255));
    image.setPixelColor(1, 0, QColor(0, 0, 255, 255));
    image.setPixelColor(2, 0, QColor(0, 255, 0, 128));
    image.setPixelColor(3, 0, Qt::transparent);
    const QColor tint(0x12, 0xA4, 0x39);
    const QImage out = ImageUtil::tinted(image, tint);
    ASSERT_EQ(out.size(), image.size());
    EXPECT_EQ(out.pixelColor(0, 0), tint);
    EXPECT_EQ(out.pixelColor(1, 0), tint);
    EXPECT_NEAR(out.pixelColor(2, 0).alpha(), 128, 1);
    EXPECT_EQ(out.pixelColor(3, 0).alpha(), 0);
}

} // namespace
} // namespace qv::kit
