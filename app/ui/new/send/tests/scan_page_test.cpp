#include "ui/new/send/scan_page.h"

#include "core_services/native_utils.h"

#include "ui/classic/kit/mobile_scanner.h"
#include "ui/classic/routing/present_qr_scanner.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/send/scan_routes.h"

#include "alert_language_test_support.h"
#include "image_sequence_frame_source.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "mobile_scanner_plugin.h"
#include "qr_frames.h"
#include "run_task.h"
#include "send_parts_test.h"
#include "wait_until.h"

#include <QClipboard>
#include <QGraphicsBlurEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>

#include <qvur/ur.h>

namespace qv::test {
namespace {

using qvcommon::ur::UR;
using qvcommon::ur::UREncoder;

// The parts of one `bytes` message, split into exactly `count` fragments.
QStringList urParts(int count) {
    // A CBOR byte string: two bytes of head, then the data.
    qvcommon::Bytes cbor{0x58, static_cast<std::uint8_t>(20 * count - 2)};
    for (int i = 0; i < 20 * count - 2; ++i)
        cbor.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    UREncoder encoder(UR("bytes", cbor), 20);
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QString::fromStdString(encoder.nextPart());
    return parts;
}

BarcodeCapture capture(std::initializer_list<std::optional<QString>> payloads) {
    BarcodeCapture c;
    for (const auto& p : payloads)
        c.barcodes.append(Barcode{p, BarcodeFormat::qrCode});
    return c;
}

// A camera that reports its count of cameras, its torch and its facing as a test sets them, and passes
// on the captures a test sends.
class ScriptedCamera : public MobileScannerPlatform {
public:
    QCoro::Task<MobileScannerViewAttributes> start(StartOptions options) override {
        facings.append(options.cameraDirection);
        MobileScannerViewAttributes attributes;
        attributes.numberOfCameras = cameras;
        attributes.currentTorchMode = TorchState::off;
        attributes.size = QSizeF(640, 480);
        ++starts;
        co_return attributes;
    }
    QCoro::Task<> stop() override {
        ++stops;
        co_return;
    }
    QCoro::Task<> toggleTorch() override {
        torch = torch == TorchState::on ? TorchState::off : TorchState::on;
        torchStates.add(torch);
        co_return;
    }
    QCoro::Task<> dispose() override { co_return; }
    std::optional<std::int64_t> textureId() const override { return std::nullopt; }
    std::shared_ptr<StreamSubscription> barcodesStream(std::function<void(const BarcodeCapture&)> onData,
                                                       OnError onError) override {
        return captures.listen(std::move(onData), std::move(onError));
    }
    std::shared_ptr<StreamSubscription> torchStateStream(std::function<void(TorchState)> onData,
                                                         OnError onError) override {
        return torchStates.listen(std::move(onData), std::move(onError));
    }
    std::shared_ptr<StreamSubscription> zoomScaleStateStream(std::function<void(double)> onData,
                                                             OnError onError) override {
        return zooms.listen(std::move(onData), std::move(onError));
    }

    int cameras = 1;
    int starts = 0;
    int stops = 0;
    TorchState torch = TorchState::off;
    QList<CameraFacing> facings;
    BroadcastStream<BarcodeCapture> captures;
    BroadcastStream<TorchState> torchStates;
    BroadcastStream<double> zooms;
};

class ScanPageTest : public SendPartsTest {
protected:
    struct Made {
        std::unique_ptr<newui::ScanPage> page;
        std::shared_ptr<ScriptedCamera> camera;
        QList<std::optional<QString>> results;
    };

    std::unique_ptr<Made> make(bool showHelp = false, bool showManualInput = true, int cameras = 1) {
        auto made = std::make_unique<Made>();
        made->camera = std::make_shared<ScriptedCamera>();
        made->camera->cameras = cameras;
        newui::ScanPageArgs args;
        args.showHelp = showHelp;
        args.showManualInput = showManualInput;
        args.controller = MobileScannerController::create(made->camera);
        args.textures = &textures;
        args.networkCount = [] { return 17; };
        args.finish = [m = made.get()](std::optional<QString> text) { m->results.append(std::move(text)); };
        made->page = std::make_unique<newui::ScanPage>(std::move(args));
        made->page->resize(420, 860);
        made->page->show();
        return made;
    }
    static bool finished(const Made& m) {
        QApplication::processEvents();
        return !m.results.isEmpty();
    }
    template <class T> static T* find(QWidget& root, const char* name) {
        return root.findChild<T*>(QString::fromLatin1(name));
    }

    channels::LocalTextureRegistry textures;
};

} // namespace

// Each case is a run of captures and what the page returns: the first text only, UR parts only once
// one arrived, parts sorted and joined, and a single-part UR at once.
TEST_F(ScanPageTest, CapturesGiveOneResult) {
    const QStringList three = urParts(3);
    const QString single = QStringLiteral("ur:bytes/fpadurrfhhdp");
    struct Case {
        const char* name;
        QList<BarcodeCapture> captures;
        std::optional<std::optional<QString>> result; // none: the page stays open
        int parts;
    };
    const std::vector<Case> cases{
        {"plain code",
         {capture({QStringLiteral("bitcoin:bc1qx")})},
         std::optional<QString>("bitcoin:bc1qx"),
         0},
        {"two quick plain codes give the first",
         {capture({QStringLiteral("first")}), capture({QStringLiteral("second")})},
         std::optional<QString>("first"),
         0},
        {"blank text still closes with it",
         {capture({QStringLiteral("  ")})},
         std::optional<QString>("  "),
         0},
        {"absent text closes with nothing", {capture({std::nullopt})}, std::optional<QString>(), 0},
        {"empty capture waits", {capture({})}, std::nullopt, 0},
        {"UR part wins over a plain code, plain codes ignored afterwards",
         {capture({three[0], QStringLiteral("plain")}), capture({QStringLiteral("later")})},
         std::nullopt,
         1},
        {"a repeated part is kept once",
         {capture({three[1]}), capture({three[1]}), capture({three[1], three[1]})},
         std::nullopt,
         1},
        {"out-of-order parts are returned sorted, no trailing line feed",
         {capture({three[2]}), capture({three[0]}), capture({three[1]})},
         std::optional<QString>(three.join('\n')),
         3},
        {"single-part UR completes at once", {capture({single})}, std::optional<QString>(single), 0},
        {"single-part UR after plain-looking blanks",
         {capture({QStringLiteral(" "), single})},
         std::optional<QString>(single),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = make();
        for (const BarcodeCapture& cap : c.captures)
            m->page->handleBarcode(cap);
        QApplication::processEvents();
        QApplication::processEvents();
        if (c.result) {
            ASSERT_EQ(m->results.size(), 1);
            EXPECT_EQ(m->results.front(), *c.result);
        } else {
            EXPECT_TRUE(m->results.isEmpty());
        }
        EXPECT_EQ(m->page->urParts().size(), c.parts);
    }
}

TEST_F(ScanPageTest, RingShowsTheReceivedPartsAndTheCounter) {
    const QStringList three = urParts(3);
    auto m = make();
    auto* ring = find<newui::SegmentedCircularProgress>(*m->page, "scan_page_progress_ring");
    auto* counter = find<QLabel>(*m->page, "scan_page_part_counter");
    ASSERT_TRUE(ring && counter);
    EXPECT_FALSE(ring->isVisible());
    EXPECT_TRUE(find<QWidget>(*m->page, "scan_page_window_frame")->isVisible());
    EXPECT_DOUBLE_EQ(m->page->windowRadius(), newui::ScanPage::kWindowRadius);

    m->page->handleBarcode(capture({three[0]}));
    m->page->handleBarcode(capture({three[2]}));
    QApplication::processEvents();
    EXPECT_TRUE(m->results.isEmpty());
    EXPECT_TRUE(ring->isVisible());
    EXPECT_TRUE(counter->isVisible());
    EXPECT_FALSE(find<QWidget>(*m->page, "scan_page_window_frame")->isVisible());
    EXPECT_DOUBLE_EQ(m->page->windowRadius(), m->page->windowSide() / 2); // the window became a circle
    EXPECT_EQ(counter->accessibleName(), "Scanned 2 of 3 QR code parts");
    EXPECT_TRUE(counter->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(counter->geometry().intersects(find<QWidget>(*m->page, "scan_page_buttons")->geometry()));

    const auto arcs = newui::SegmentedCircularProgress::arcs(ring->progress());
    ASSERT_EQ(arcs.size(), 3u);
    EXPECT_TRUE(arcs[0].active);
    EXPECT_FALSE(arcs[1].active);
    EXPECT_TRUE(arcs[2].active);
    EXPECT_NEAR(arcs[0].start, -M_PI / 2 + 0.04, 1e-9);
    EXPECT_NEAR(arcs[0].sweep, (2 * M_PI - 0.24) / 3, 1e-9);
    EXPECT_NEAR(arcs[1].start, arcs[0].start + arcs[0].sweep + 0.08, 1e-9);

    // Painted: the arc at three o'clock (the second part) is the inactive white, the one at six... well,
    // the first arc (twelve to four o'clock) is the primary colour.
    const QImage image = painted(*ring);
    const qreal r = ring->width() / 2.0 - newui::SegmentedCircularProgress::kStroke / 2;
    const QPointF c(ring->width() / 2.0, ring->height() / 2.0);
    auto at = [&](qreal angle) {
        return QColor::fromRgba(
            image.pixel(qRound(c.x() + r * std::cos(angle)), qRound(c.y() + r * std::sin(angle))));
    };
    EXPECT_EQ(at(-M_PI / 2 + 0.5).rgb(), color(kit::ColorRole::primary).rgb());
    EXPECT_EQ(at(M_PI / 2).alpha(), 102); // the second arc, at six o'clock
    EXPECT_EQ(at(-M_PI / 2 + 2 * M_PI - 0.5).rgb(), color(kit::ColorRole::primary).rgb());
    EXPECT_EQ(at(-M_PI / 2).alpha(), 0); // the gap at twelve o'clock
}

// The open page, with its manual input shown, and the help sheet show every text in the new language
// after a change.
TEST_F(ScanPageTest, AnOpenPageAndItsHelpShowTheirTextsInANewLanguage) {
    auto made = make(true, true, 2);
    made->page->setManualInput(true);
    QWidget help;
    help.resize(420, 860);
    (new newui::ScanPageNetworkList(
         17, [] {}, [](const QUrl&) {}, &help))
        ->resize(help.size());
    help.show();
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    for (QWidget* root : {static_cast<QWidget*>(made->page.get()), &help}) {
        QList<QPointer<QWidget>> widgets{root};
        for (QWidget* child : root->findChildren<QWidget*>())
            widgets.append(child);
        for (const QPointer<QWidget>& widget : widgets)
            if (widget)
                QApplication::sendEvent(widget, &change);
    }
    QApplication::processEvents();
    EXPECT_EQ(l10n::englishTextsShownIn(*made->page), QStringList());
    EXPECT_EQ(l10n::englishTextsShownIn(help), QStringList());
    auto* code = find<QLineEdit>(*made->page, "scan_page_code_field");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->placeholderText(), S::current().enter_code());
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(ScanPageTest, RingRepaintsOnlyWhenTheCountsChange) {
    newui::SegmentedCircularProgress ring(Qt::red, Qt::gray, 120);
    ring.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ring));
    QApplication::processEvents();
    const int before = ring.repaints();
    ring.setProgress({3, 0, {}});
    QApplication::processEvents();
    EXPECT_GT(ring.repaints(), before);
    const int after = ring.repaints();
    ring.setProgress({3, 0, {1}}); // same counts: no repaint
    QApplication::processEvents();
    EXPECT_EQ(ring.repaints(), after);
    EXPECT_TRUE(newui::SegmentedCircularProgress::arcs({0, 0, {}}).empty());
}

TEST_F(ScanPageTest, ManualInputKeepsBlanksAndLeavesOnEmptyBackOrTap) {
    auto m = make();
    auto* field = find<QLineEdit>(*m->page, "scan_page_code_field");
    auto* manual = find<QAbstractButton>(*m->page, "scan_page_manual_input");
    ASSERT_TRUE(field && manual);
    EXPECT_FALSE(field->isVisible());
    manual->click();
    EXPECT_TRUE(m->page->manualInput());
    EXPECT_TRUE(field->isVisible());
    EXPECT_FALSE(find<QWidget>(*m->page, "scan_page_buttons")->isVisible());
    EXPECT_FALSE(find<QWidget>(*m->page, "scan_page_window_frame")->isVisible());
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));

    // An empty submission only leaves manual input.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(m->page->manualInput());
    EXPECT_TRUE(m->results.isEmpty());

    // Back leaves manual input first, a tap on the overlay too.
    manual->click();
    find<QAbstractButton>(*m->page, "scan_page_back")->click();
    EXPECT_FALSE(m->page->manualInput());
    manual->click();
    auto* overlay = find<QWidget>(*m->page, "scan_page_overlay");
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(10, 200));
    EXPECT_FALSE(m->page->manualInput());

    // Paste fills without submitting; a typed code keeps its blanks.
    manual->click();
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    find<QAbstractButton>(*m->page, "scan_page_paste")->click();
    EXPECT_EQ(field->text(), "pasted");
    EXPECT_TRUE(m->results.isEmpty());
    field->setText(QStringLiteral("  ur code  "));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return finished(*m); }));
    EXPECT_EQ(m->results.front(), std::optional<QString>("  ur code  "));
}

TEST_F(ScanPageTest, BackWithoutManualInputClosesWithNothing) {
    auto m = make(false, false);
    EXPECT_EQ(find<QWidget>(*m->page, "scan_page_manual_input"), nullptr);
    EXPECT_EQ(find<QWidget>(*m->page, "scan_page_help"), nullptr);
    find<QAbstractButton>(*m->page, "scan_page_back")->click();
    ASSERT_TRUE(waitUntil([&] { return finished(*m); }));
    EXPECT_EQ(m->results.front(), std::nullopt);
}

TEST_F(ScanPageTest, CamerasTorchAndScreenLight) {
    {
        auto one = make();
        ASSERT_TRUE(waitUntil([&] { return one->camera->starts == 1; }));
        QApplication::processEvents();
        EXPECT_FALSE(find<QWidget>(*one->page, "scan_page_switch_camera")->isVisible());
        auto* flash = find<newui::ScanPageButton>(*one->page, "scan_page_flash");
        EXPECT_EQ(flash->accessibleName(), "Turn flash on");
        flash->click(); // rear camera: the torch
        ASSERT_TRUE(waitUntil([&] { return one->camera->torch == TorchState::on; }));
        ASSERT_TRUE(waitUntil([&] { return flash->accessibleName() == "Turn flash off"; }));
        EXPECT_FALSE(one->page->screenLight());
    }
    auto two = make(false, true, 2);
    ASSERT_TRUE(waitUntil([&] { return two->camera->starts == 1; }));
    QApplication::processEvents();
    auto* switcher = find<QAbstractButton>(*two->page, "scan_page_switch_camera");
    ASSERT_TRUE(switcher->isVisible());
    switcher->click();
    ASSERT_TRUE(waitUntil([&] { return two->camera->facings.size() == 2; }));
    EXPECT_EQ(two->camera->facings.back(), CameraFacing::front);
    auto* flash = find<newui::ScanPageButton>(*two->page, "scan_page_flash");
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        return two->camera->stops >= 1 && two->camera->starts == 2;
    }));
    flash->click(); // front camera: the screen lights up, the chrome turns black
    EXPECT_TRUE(two->page->screenLight());
    EXPECT_EQ(two->camera->torch, TorchState::off);
    EXPECT_EQ(flash->accessibleName(), "Turn flash off");
    EXPECT_EQ(find<newui::ModernButton>(*two->page, "scan_page_back")->iconColor(), QColor(Qt::black));
    // Switching cameras puts the screen light out.
    switcher->click();
    EXPECT_FALSE(two->page->screenLight());
    EXPECT_EQ(find<newui::ModernButton>(*two->page, "scan_page_back")->iconColor(), QColor(Qt::white));
}

TEST_F(ScanPageTest, HelpStopsTheCameraAndStartsItAgain) {
    QWidget window;
    window.resize(420, 860);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto camera = std::make_shared<ScriptedCamera>();
    newui::ScanPageArgs args;
    args.showHelp = true;
    args.controller = MobileScannerController::create(camera);
    args.textures = &textures;
    args.networkCount = [] { return 17; };
    QList<QUrl> opened;
    args.openUrl = [&](const QUrl& url) { opened << url; };
    auto* page = new newui::ScanPage(std::move(args), &window);
    page->resize(window.size());
    page->show();
    ASSERT_TRUE(waitUntil([&] { return camera->starts == 1; }));
    page->findChild<QAbstractButton*>("scan_page_help")->click();
    auto* sheet = window.findChild<newui::ModalSheet*>("scan_page_help_sheet");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return camera->stops == 1; }));
    auto* list = sheet->findChild<newui::ScanPageNetworkList*>();
    ASSERT_TRUE(list);
    auto* addresses = list->findChild<QWidget*>("addrs");
    ASSERT_TRUE(addresses);
    const QStringList texts = [&] {
        QStringList out;
        for (auto* l : addresses->findChildren<QLabel*>())
            out << l->text();
        return out;
    }();
    EXPECT_TRUE(texts.contains("17 Networks")) << texts.join('|').toStdString();
    QTest::mouseClick(list->findChild<QWidget*>("ocp"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().scheme(), "https");

    list->findChild<QAbstractButton*>()->click(); // the back arrow closes the sheet
    ASSERT_TRUE(waitUntil([&] { return camera->starts == 2; }));
    delete page;
}

TEST_F(ScanPageTest, ABrokenPartShowsTheAlertIsDroppedAndTheScanStillCompletes) {
    QWidget window;
    window.resize(420, 860);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto camera = std::make_shared<ScriptedCamera>();
    QList<std::optional<QString>> results;
    newui::ScanPageArgs args;
    args.controller = MobileScannerController::create(camera);
    args.textures = &textures;
    args.finish = [&](std::optional<QString> t) { results << t; };
    auto* page = new newui::ScanPage(std::move(args), &window);
    page->resize(window.size());
    page->show();
    const QStringList two = urParts(2);
    page->handleBarcode(capture({two[0]}));
    page->handleBarcode(capture({QStringLiteral("ur:bytes/x-y/zzzz")})); // no sequence numbers to read
    ASSERT_TRUE(waitUntil([&] { return window.findChild<QDialog*>("scan_page_error_alert") != nullptr; }));
    EXPECT_TRUE(alertFollowsALanguageChange(window, "scan_page_error_alert")); // open while the language changes
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(page->urParts(), QStringList{two[0]});
    page->handleBarcode(capture({two[1]}));
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }));
    ASSERT_TRUE(results.front().has_value());
    EXPECT_EQ(*results.front(), two[0] + QLatin1Char('\n') + two[1]);
    delete page;
}

// The registered page over the real camera plug-in: a code in the camera picture comes back to the
// caller of presentQRScanner.
TEST_F(ScanPageTest, RegisteredPageReturnsTheCodeTheCameraSees) {
    channels::LocalMessenger messenger;
    auto factory = std::make_unique<quskan::ImageSequenceFactory>(
        QList<QImage>{quskan::test::frameWith({{"bitcoin:bc1qscanned", {200, 120}}})}, 20);
    quskan::MobileScannerPlugin plugin(&messenger, &textures, std::move(factory));
    MobileScannerPlatform::setInstance(std::make_shared<MethodChannelMobileScanner>(&messenger));
    setAppTextureRegistry(&textures);
    registerScanPage();
    ASSERT_TRUE(hasScanPage());

    Navigator navigator([](const RouteSettings&) {
        return handleRouteWithPlatformAwareness(
            [](QWidget* p) { return new QLabel(QStringLiteral("home"), p); });
    });
    navigator.resize(420, 860);
    navigator.pushNamed(QStringLiteral("/"));
    navigator.QWidget::show();
    auto scan = presentQRScanner(navigator, true, true);
    ASSERT_TRUE(waitUntil([&] { return navigator.findChild<newui::ScanPage*>() != nullptr; }));
    EXPECT_EQ(runTask(std::move(scan)), std::optional<QString>("bitcoin:bc1qscanned"));
    setScanPageBuilder({});
    MobileScannerPlatform::setInstance(nullptr);
    setAppTextureRegistry(nullptr);
}

TEST_F(ScanPageTest, Pictures) {
    channels::LocalMessenger messenger;
    auto factory = std::make_unique<quskan::ImageSequenceFactory>(
        QList<QImage>{quskan::test::frameWith({{"bitcoin:bc1qnothere", {240, 160}, 5}})}, 20);
    quskan::MobileScannerPlugin plugin(&messenger, &textures, std::move(factory));
    std::vector<std::shared_ptr<MobileScannerController>> controllers;
    for (const bool manual : {false, true}) {
        pictures(
            manual ? "scan_manual" : "scan_camera", {420, 860}, kit::ColorRole::surface,
            [&](QWidget& host) {
                // The previous page's camera has stopped.
                ASSERT_TRUE(waitUntil([&] { return !plugin.textureId(); }));
                newui::ScanPageArgs args;
                args.showHelp = true;
                args.controller =
                    MobileScannerController::create(std::make_shared<MethodChannelMobileScanner>(&messenger));
                controllers.push_back(args.controller);
                args.textures = &textures;
                args.finish = [](std::optional<QString>) {};
                auto* page = new newui::ScanPage(std::move(args), &host);
                page->resize(host.size());
                if (manual)
                    page->setManualInput(true);
            },
            [&](QWidget& host) {
                auto* page = host.findChild<newui::ScanPage*>();
                ASSERT_TRUE(waitUntil([&] {
                    // The kit's views carry no meta-object of their own: found by name.
                    auto* view = dynamic_cast<kit::TextureView*>(
                        page->findChild<QWidget*>(QStringLiteral("mobile_scanner_texture")));
                    return view && view->framesPainted() > 0;
                }));
                // Behind the tint the camera picture shows again, blurred.
                auto* blurred = page->findChild<QWidget*>(QStringLiteral("scan_page_blurred_camera"));
                ASSERT_TRUE(blurred);
                EXPECT_TRUE(qobject_cast<QGraphicsBlurEffect*>(blurred->graphicsEffect()));
                EXPECT_EQ(blurred->size(), page->size());
                for (const char* name : {"scan_page_back", "scan_page_title"})
                    inside(host, host.findChild<QWidget*>(name), name);
                if (manual) {
                    inside(host, host.findChild<QWidget*>("scan_page_code_box"), "code box");
                    EXPECT_FALSE(host.findChild<QWidget*>("scan_page_flash")->isVisible());
                } else {
                    inside(host, host.findChild<QWidget*>("scan_page_flash"), "flash");
                    inside(host, host.findChild<QWidget*>("scan_page_manual_input"), "manual input");
                    inside(host, host.findChild<QWidget*>("scan_page_help"), "help");
                    inside(host, host.findChild<QWidget*>("scan_page_window_frame"), "window");
                }
            });
    }
    pictures("scan_help", {420, 860}, kit::ColorRole::surface, [&](QWidget& host) {
        new newui::ScanPageNetworkList(
            17, [] {}, [](const QUrl&) {}, &host);
        host.findChild<newui::ScanPageNetworkList*>()->resize(host.size());
    });
    for (const auto& controller : controllers)
        runTask(controller->dispose());
}

} // namespace qv::test
