#include "ui/classic/kit/mobile_scanner.h"
#include "ui/classic/routing/present_qr_scanner.h"

#include "app_core/scanner/ur_qr_data.h"

#include "image_sequence_frame_source.h"
#include "mobile_scanner_plugin.h"
#include "qr_frames.h"

#include "run_task.h"
#include "wait_until.h"

#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using quskan::ImageSequenceFactory;
using quskan::MobileScannerPlugin;

// The real plug-in over an image sequence on one messenger, and the scanner client on the other end.
class MobileScannerViewTest : public ::testing::Test {
protected:
    void make(QList<QImage> frames) {
        auto factory = std::make_unique<ImageSequenceFactory>(std::move(frames), 20);
        sources = factory.get();
        plugin = std::make_unique<MobileScannerPlugin>(&messenger, &registry, std::move(factory));
        controller =
            MobileScannerController::create(std::make_shared<MethodChannelMobileScanner>(&messenger));
    }

    channels::LocalMessenger messenger;
    channels::LocalTextureRegistry registry;
    ImageSequenceFactory* sources = nullptr;
    std::unique_ptr<MobileScannerPlugin> plugin;
    std::shared_ptr<MobileScannerController> controller;
};

QImage halves(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    QPainter p(&image);
    p.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    p.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
    return image;
}

} // namespace

TEST_F(MobileScannerViewTest, ShowsFramesPassesCapturesAndStopsWhenRemoved) {
    make({quskan::test::frameWith({{"bitcoin:bc1qscan", {60, 60}}})});
    QStringList detected;
    auto view = std::make_unique<kit::MobileScanner>(
        controller,
        [&](const BarcodeCapture& c) {
            for (const Barcode& b : c.barcodes)
                detected << b.rawValue.value_or(QString());
        },
        &registry);
    view->resize(320, 240);
    view->show();
    EXPECT_EQ(view->shown(), kit::MobileScanner::Shown::blank); // not initialised yet: black
    ASSERT_TRUE(waitUntil([&] { return view->shown() == kit::MobileScanner::Shown::camera; }));
    auto* texture = dynamic_cast<kit::TextureView*>(view->cameraView());
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(waitUntil([&] { return texture->framesPainted() > 2 && !detected.isEmpty(); }));
    EXPECT_EQ(detected.front(), "bitcoin:bc1qscan");

    const std::int64_t id = texture->textureId();
    view.reset(); // removal stops the scanner: the plug-in releases the texture
    ASSERT_TRUE(waitUntil([&] { return !registry.isRegistered(id); }));
    EXPECT_FALSE(controller->value().isRunning);
    runTask(controller->dispose());
}

TEST_F(MobileScannerViewTest, PictureCoversTheViewAndIsClipped) {
    make({halves({640, 480})});
    kit::MobileScanner view(controller, {}, &registry);
    view.resize(100, 300); // much narrower than the camera: the sides are cut off
    view.show();
    ASSERT_TRUE(waitUntil([&] {
        auto* t = dynamic_cast<kit::TextureView*>(view.cameraView());
        return t && t->framesPainted() > 0;
    }));
    const QImage shot = view.grab().toImage();
    // Covered, not fitted: no black bands above or below, the middle of the frame on show.
    EXPECT_EQ(QColor(shot.pixel(10, 2)), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(90, 297)), QColor(Qt::blue));
    runTask(controller->dispose());
}

TEST_F(MobileScannerViewTest, FailedStartShowsTheErrorBox) {
    make({});
    sources->noCamera = true;
    kit::MobileScanner view(controller, {}, &registry);
    view.resize(200, 200);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.shown() == kit::MobileScanner::Shown::error; }));
    EXPECT_EQ(controller->value().error->errorDetails->message, "No camera found or failed to open camera!");
    EXPECT_EQ(view.cameraView(), nullptr);
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(Qt::black));
    EXPECT_EQ(QColor(shot.pixel(100, 92)), QColor(Qt::white));  // the icon's disc above the mark
    EXPECT_EQ(QColor(shot.pixel(100, 100)), QColor(Qt::black)); // the exclamation mark cut out
    runTask(controller->dispose());
}

// presentQRScanner over a plain navigator with a stand-in scan page.
class PresentQrScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setScanPageBuilder([this](bool help, bool manual, QWidget* parent) -> QWidget* {
            ++built;
            showHelp = help;
            showManualInput = manual;
            if (failBuild)
                throw std::runtime_error("scan page failed");
            return new QLabel(QStringLiteral("scan"), parent);
        });
        nav.pushNamed(QStringLiteral("/home"));
    }
    void TearDown() override { setScanPageBuilder({}); }

    Navigator nav{[](const RouteSettings&) {
        return handleRouteWithPlatformAwareness(
            [](QWidget* parent) { return new QLabel(QStringLiteral("home"), parent); });
    }};
    int built = 0;
    bool showHelp = false;
    bool showManualInput = false;
    bool failBuild = false;
};

TEST_F(PresentQrScannerTest, ResultFlagAndRouteKind) {
    auto scan = presentQRScanner(nav, true, false);
    EXPECT_TRUE(qrScannerOpen());
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_EQ(nav.currentRoute()->kind, PageRouteKind::sliding);
    EXPECT_TRUE(showHelp);
    EXPECT_FALSE(showManualInput);
    nav.pop(QStringLiteral("ur:bytes/1-2/aa\nur:bytes/2-2/bb"));
    EXPECT_EQ(runTask(std::move(scan)), QStringLiteral("ur:bytes/1-2/aa\nur:bytes/2-2/bb"));
    EXPECT_FALSE(qrScannerOpen());
}

TEST_F(PresentQrScannerTest, BackControlGivesNothingAndClearsTheFlag) {
    auto scan = presentQRScanner(nav);
    EXPECT_TRUE(qrScannerOpen());
    EXPECT_TRUE(nav.maybePop());
    EXPECT_EQ(runTask(std::move(scan)), std::nullopt);
    EXPECT_FALSE(qrScannerOpen());
}

TEST_F(PresentQrScannerTest, ErrorsPassThroughAndClearTheFlag) {
    failBuild = true;
    EXPECT_THROW(runTask(presentQRScanner(nav)), std::runtime_error);
    EXPECT_FALSE(qrScannerOpen());
}

TEST_F(PresentQrScannerTest, WithoutAScanPageTheNoRoutePageStandsThereAndGivesNothing) {
    setScanPageBuilder({});
    auto scan = presentQRScanner(nav);
    ASSERT_EQ(nav.depth(), 2);
    auto* text = nav.currentPage()->findChild<QLabel*>(QStringLiteral("no_route_text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("No route"));
    EXPECT_TRUE(qrScannerOpen());
    EXPECT_TRUE(nav.maybePop());
    EXPECT_EQ(runTask(std::move(scan)), std::nullopt);
    EXPECT_FALSE(qrScannerOpen());
}

} // namespace qv::test
