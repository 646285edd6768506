#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/web_image.h"

#include "kit_test_support.h"
#include "kit_themed_test.h"
#include "kit_web_image_support.h"

#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QNetworkProxy>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QResource>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace qv::kit {
namespace {

using test::painted;

using Source = QovaImageWidget::Source;
using State = QovaImageWidget::State;
using test::CountingHttpServer;

bool errorShown(const QovaImageWidget& w) {
    auto* error = w.findChild<QWidget*>(QStringLiteral("qova_image_error"));
    return error && error->isVisibleTo(&w);
}

TEST(KitQovaImageWidgetTest, ThePathPicksTheSource) {
    const auto loader = test::webImageLoader(false, false);
    const struct {
        const char* path;
        Source source;
        State state;
    } cases[] = {
        {"", Source::none, State::error},
        {"assets/images/step.svg", Source::assetVector, State::vector},
        // Upper-case extensions are SVGs too; this one is not packaged, so an empty box stands in.
        {"assets/images/step.SVG", Source::assetVector, State::emptyBox},
        {"assets/images/absent.svg", Source::assetVector, State::emptyBox},
        {"assets/images/absent.png", Source::assetRaster, State::error},
        {"assets/images/open_book.png", Source::assetRaster, State::raster},
        // Only the exact lower-case prefix names an asset.
        {"Assets/images/step.svg", Source::networkVector, State::loading},
        {"http://127.0.0.1:1/a.png", Source::networkRaster, State::loading},
    };
    // Without a loader a web image requests nothing and shows as failed.
    QovaImageWidget unloaded(QStringLiteral("http://127.0.0.1:1/a.png"));
    EXPECT_EQ(unloaded.state(), State::error);
    for (const auto& c : cases) {
        QovaImageWidget w(QString::fromUtf8(c.path), {.height = 30, .width = 40, .webImageLoader = loader});
        EXPECT_EQ(w.source(), c.source) << c.path;
        EXPECT_EQ(w.state(), c.state) << c.path;
        EXPECT_EQ(errorShown(w), c.state == State::error) << c.path;
        EXPECT_EQ(w.size(), QSize(40, 30)) << c.path;
        EXPECT_FALSE(w.showsTorLogo()) << c.path;
    }
}

TEST(KitQovaImageWidgetTest, AMissingSvgIsAnEmptyBoxOfTheRequestedSize) {
    QovaImageWidget w(QStringLiteral("assets/images/absent.svg"), {.height = 20, .width = 50});
    w.show();
    EXPECT_EQ(w.state(), State::emptyBox);
    EXPECT_FALSE(errorShown(w));
    EXPECT_EQ(w.size(), QSize(50, 20));
    const QImage image = w.grab().toImage();
    EXPECT_EQ(image.size(), QSize(50, 20));
}

TEST(KitQovaImageWidgetTest, APreRecordedDrawingBesideAnSvgIsDrawnFirst) {
    // The build may place "<name>.svg.vec" beside an SVG; packaged here as a resource made on the spot.
    QTemporaryDir dir;
    QPicture picture;
    {
        QPainter p(&picture);
        p.fillRect(QRect(0, 0, 10, 10), QColor(0xFF0000FF));
    }
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("drawing.vec"))));
    QFile qrc(dir.filePath(QStringLiteral("test.qrc")));
    ASSERT_TRUE(qrc.open(QIODevice::WriteOnly));
    qrc.write("<RCC><qresource prefix=\"/\"><file alias=\"assets/test/only_vec.svg.vec\">drawing.vec</file>"
              "</qresource></RCC>");
    qrc.close();
    const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
    const QString rccFile = dir.filePath(QStringLiteral("test.rcc"));
    ASSERT_EQ(
        QProcess::execute(rcc, {QStringLiteral("--binary"), qrc.fileName(), QStringLiteral("-o"), rccFile}),
        0);
    ASSERT_TRUE(QResource::registerResource(rccFile));

    QovaImageWidget w(QStringLiteral("assets/test/only_vec.svg"), {.height = 20, .width = 20});
    EXPECT_EQ(w.state(), State::vector);
    EXPECT_EQ(painted(w).pixelColor(10, 10), QColor(0xFF0000FF));
    QResource::unregisterResource(rccFile);
}

TEST(KitQovaImageWidgetTest, TheErrorElementHoldsTheCallersWidget) {
    QovaImageWidget plain(QStringLiteral("assets/images/absent.png"), {.height = 40, .width = 40});
    EXPECT_TRUE(errorShown(plain));
    EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("custom_error")), nullptr);

    QovaImageWidget custom(QStringLiteral("assets/images/absent.png"),
                           {.height = 40, .width = 40, .errorWidget = [] {
                                auto* label = new QLabel(QStringLiteral("?"));
                                label->setObjectName(QStringLiteral("custom_error"));
                                return label;
                            }});
    EXPECT_TRUE(errorShown(custom));
    EXPECT_NE(custom.findChild<QLabel*>(QStringLiteral("custom_error")), nullptr);
}

TEST(KitQovaImageWidgetTest, AColourTintsEveryPaintedPixelOfAnSvg) {
    QovaImageWidget w(QStringLiteral("assets/images/tor_logo.svg"),
                      {.height = 48, .width = 48, .color = QColor(0xFF12A439)});
    const QImage image = painted(w);
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 255)
                continue;
            ++painted;
            ASSERT_EQ(c.rgb(), QColor(0xFF12A439).rgb()) << x << "," << y;
        }
    }
    EXPECT_GT(painted, 48 * 48 / 2);
}

TEST(KitQovaImageWidgetTest, BoxFitsPlaceTheImage) {
    const QRectF box(0, 0, 100, 50);
    const struct {
        BoxFit fit;
        QSizeF source;
        Qt::Alignment alignment;
        QRectF expected;
    } cases[] = {
        {BoxFit::contain, {20, 20}, Qt::AlignCenter, {25, 0, 50, 50}},
        {BoxFit::cover, {20, 20}, Qt::AlignCenter, {0, -25, 100, 100}},
        {BoxFit::fill, {20, 20}, Qt::AlignCenter, {0, 0, 100, 50}},
        {BoxFit::fitWidth, {50, 50}, Qt::AlignTop | Qt::AlignLeft, {0, 0, 100, 100}},
        {BoxFit::fitHeight, {100, 100}, Qt::AlignRight | Qt::AlignVCenter, {50, 0, 50, 50}},
        {BoxFit::none, {20, 10}, Qt::AlignBottom | Qt::AlignRight, {80, 40, 20, 10}},
        {BoxFit::scaleDown, {20, 10}, Qt::AlignCenter, {40, 20, 20, 10}},
        {BoxFit::scaleDown, {200, 50}, Qt::AlignCenter, {0, 12.5, 100, 25}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fittedRect(c.source, box, c.fit, c.alignment), c.expected) << int(c.fit);
}

// Sets an application-wide proxy for one scope: a client of its own, not made by the proxy layer,
// would follow it.
struct ApplicationProxy {
    explicit ApplicationProxy(quint16 port) : previous(QNetworkProxy::applicationProxy()) {
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port));
    }
    ~ApplicationProxy() { QNetworkProxy::setApplicationProxy(previous); }
    QNetworkProxy previous;
};

TEST(KitQovaImageWidgetTest, WebImagesArriveThroughTheProxyLayer) {
    const auto loader = test::webImageLoader(false, false);
    CountingHttpServer stray;
    ApplicationProxy appProxy(stray.port());
    CountingHttpServer server;
    server.body = test::solidPng({4, 2}, Qt::blue);
    server.hold = true;
    QovaImageWidget raster(server.url(QStringLiteral("/coin.png")),
                           {.height = 20, .width = 20, .webImageLoader = loader});
    raster.show();
    ASSERT_TRUE(test::waitUntil([&] { return server.requests == 1; }));
    EXPECT_EQ(raster.state(), State::loading);
    EXPECT_TRUE(raster.findChild<QWidget*>(QStringLiteral("qova_image_loading"))->isVisible());
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return raster.state() != State::loading; }));
    EXPECT_EQ(raster.state(), State::raster);
    // Web rasters cover their box by default: the wide image fills the square.
    const QImage shot = raster.grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(19, 19), QColor(Qt::blue));

    server.hold = false;
    server.contentType = "image/svg+xml";
    server.body = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
                  R"(<rect width="10" height="10" fill="#ff0000"/></svg>)";
    QovaImageWidget vector(server.url(QStringLiteral("/coin.svg")),
                           {.height = 20, .width = 20, .webImageLoader = loader});
    ASSERT_TRUE(test::waitUntil([&] { return vector.state() != State::loading; }));
    EXPECT_EQ(vector.state(), State::vector);
    EXPECT_EQ(vector.grab().toImage().pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(stray.connections(), 0);
}

TEST(KitQovaImageWidgetTest, FailuresShowTheErrorElementAndLogTheHostOnly) {
    const auto loader = test::webImageLoader(false, false);
    CountingHttpServer server;
    const struct {
        int status;
        QByteArray body;
    } cases[] = {{500, "x"}, {200, "not an image"}};
    for (const auto& c : cases) {
        server.status = c.status;
        server.body = c.body;
        testing::internal::CaptureStdout();
        QovaImageWidget w(server.url(QStringLiteral("/logo.png?token=secret-token")),
                          {.webImageLoader = loader});
        const bool settled = test::waitUntil([&] { return w.state() != State::loading; });
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(settled) << c.status;
        EXPECT_EQ(w.state(), State::error) << c.status;
        EXPECT_TRUE(errorShown(w)) << c.status;
        EXPECT_EQ(log.find("secret-token"), std::string::npos) << log;
        EXPECT_EQ(log.find("logo.png"), std::string::npos) << log;
        if (c.status != 200) {
            EXPECT_NE(log.find("127.0.0.1"), std::string::npos) << log;
        }
    }
}

TEST(KitQovaImageWidgetTest, AnAnswerForAWidgetThatIsGoneIsDropped) {
    const auto loader = test::webImageLoader(false, false);
    CountingHttpServer server;
    server.body = test::solidPng({4, 4}, Qt::green);
    server.hold = true;
    auto widget = std::make_unique<QovaImageWidget>(server.url(QStringLiteral("/late.png")),
                                                    QovaImageOptions{.webImageLoader = loader});
    ASSERT_TRUE(test::waitUntil([&] { return server.requests == 1; }));
    widget.reset();

    // The same holds for any caller of the fetch: its callback does not run once its context is gone.
    auto context = std::make_unique<QObject>();
    int calls = 0;
    ASSERT_TRUE(loader->fetch(QUrl(server.url(QStringLiteral("/late2.png"))), context.get(),
                              [&calls](const std::optional<QByteArray>&) { ++calls; }));
    ASSERT_TRUE(test::waitUntil([&] { return server.requests == 2; }));
    context.reset();
    server.release();
    // A fetch asked after the answers went out is answered after them: once its callback ran, the
    // dropped ones had their turn.
    server.hold = false;
    QObject later;
    bool answered = false;
    ASSERT_TRUE(loader->fetch(QUrl(server.url(QStringLiteral("/later.png"))), &later,
                              [&answered](const std::optional<QByteArray>&) { answered = true; }));
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    EXPECT_EQ(calls, 0);
}

TEST(KitQovaImageWidgetTest, WhileTorIsOnTheTorLogoStandsInAndNothingIsRequested) {
    CountingHttpServer server;
    CountingHttpServer socks; // stands for the Tor SOCKS port: it must not be dialled either
    for (const auto& [started, enabled] : {std::pair{true, false}, {false, true}, {true, true}}) {
        const auto loader = test::webImageLoader(started, enabled, socks.port());
        for (const char* path : {"/a.png", "/a.svg"}) {
            QovaImageWidget w(server.url(QString::fromUtf8(path)),
                              {.height = 48, .width = 48, .webImageLoader = loader});
            EXPECT_TRUE(w.showsTorLogo()) << path;
            EXPECT_EQ(w.state(), State::vector) << path;
            // The Tor logo's own purple, whatever tint was asked.
            EXPECT_EQ(w.grab().toImage().pixelColor(24, 4), QColor(0x7D, 0x46, 0x98)) << path;
        }
        int calls = 0;
        EXPECT_FALSE(loader->fetch(QUrl(server.url(QStringLiteral("/b.png"))), &server,
                                   [&calls](const std::optional<QByteArray>&) { ++calls; }));
        EXPECT_EQ(calls, 0);
    }
    ASSERT_TRUE(server.receiveControlRequest());
    ASSERT_TRUE(socks.receiveControlRequest());
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(socks.connections(), 1);
}

} // namespace
} // namespace qv::kit
