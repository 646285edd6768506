#include "image_sequence_frame_source.h"
#include "mobile_scanner_plugin.h"
#include "qr_frames.h"

#include "channels/event_channel.h"
#include "channels/method_channel.h"

#include "run_task.h"
#include "wait_until.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace qv::quskan;
using namespace qv::channels;
using qv::quskan::test::frameWith;
using qv::test::runTask;
using qv::test::waitUntil;

namespace {

struct Seen {
    QString payload;
    int symbology;
    qint64 atMs;
};

// The plug-in over an image sequence, driven through its channels as App drives it.
class ScannerFixture : public ::testing::Test {
protected:
    void make(QList<QImage> frames, int intervalMs = 20) {
        auto factory = std::make_unique<ImageSequenceFactory>(std::move(frames), intervalMs);
        sources = factory.get();
        plugin = std::make_unique<MobileScannerPlugin>(&messenger, &registry, std::move(factory));
        clock.start();
        subscription = events.subscribe(
            [this](const QVariant& e) {
                const QVariantMap m = e.toMap();
                if (m.value("name") == "barcode")
                    for (const QVariant& b : m.value("data").toList())
                        seen.push_back({b.toMap().value("payload").toString(),
                                        b.toMap().value("symbology").toInt(),
                                        handClockMs ? *handClockMs : clock.elapsed()});
                else
                    others << m;
            },
            [this](const PlatformException& e) { errors << e.message; });
    }

    QVariant call(const QString& method, const QVariant& args = {}) {
        return runTask(methods.invokeMethod(method, args));
    }

    QString callError(const QString& method, const QVariant& args = {}) {
        try {
            runTask(methods.invokeMethod(method, args));
        } catch (const PlatformException& e) {
            EXPECT_EQ(e.code, "MobileScanner");
            return e.message;
        }
        return {};
    }

    LocalMessenger messenger;
    LocalTextureRegistry registry;
    MethodChannel methods{kMethodChannel, &messenger};
    EventChannel events{kEventChannel, &messenger};
    ImageSequenceFactory* sources = nullptr;
    std::unique_ptr<MobileScannerPlugin> plugin;
    std::shared_ptr<EventSubscription> subscription;
    QElapsedTimer clock;
    // Set by a test that paces the plug-in by hand: the plug-in's time, which also stamps the barcodes.
    std::optional<qint64> handClockMs;
    std::vector<Seen> seen;
    QList<QVariantMap> others;
    QStringList errors;
};

const QVariantMap kAppStart{{"facing", 1},    {"speed", 1},           {"timeout", 250},
                            {"torch", false}, {"returnImage", false}, {"useNewCameraSelector", false}};

} // namespace

TEST_F(ScannerFixture, StartServesTheTextureAndStopReleasesIt) {
    make({frameWith({{"hello", {40, 40}}})});
    EXPECT_EQ(call("state").toInt(), 1);
    EXPECT_EQ(call("request").toBool(), true);
    EXPECT_TRUE(call("stop").isNull()); // nothing started: null, nothing changes

    const QVariantMap reply = call("start", kAppStart).toMap();
    const qint64 id = reply.value("textureId").toLongLong();
    EXPECT_EQ(reply.value("size").toMap().value("width").toDouble(), 640.0);
    EXPECT_EQ(reply.value("size").toMap().value("height").toDouble(), 480.0);
    EXPECT_EQ(reply.value("currentTorchState").toInt(), -1); // no torch
    EXPECT_EQ(sources->asked, QList<CameraPosition>{CameraPosition::back});
    ASSERT_TRUE(waitUntil([&] { return registry.currentFrame(id).has_value(); }));
    EXPECT_EQ(registry.currentFrame(id)->width, 640);
    EXPECT_EQ(registry.currentFrame(id)->pixels.size(), 640 * 480 * 4);

    EXPECT_EQ(callError("start", kAppStart), "Called start() while already started!");
    EXPECT_TRUE(call("toggleTorch").isNull()); // no torch: nothing happens
    EXPECT_TRUE(call("setScale", 2.0).isNull());
    EXPECT_TRUE(call("resetScale").isNull());
    EXPECT_TRUE(call("stop").isNull());
    EXPECT_FALSE(registry.isRegistered(id));
    EXPECT_THROW(call("zoomIn"), MissingPluginException);

    // Front camera when "facing" is 0; every start reads its options again.
    call("start", QVariantMap{{"facing", 0}});
    EXPECT_EQ(sources->asked.back(), CameraPosition::front);
    call("stop");
}

TEST_F(ScannerFixture, BarcodeEventsForTextBinaryAndTwoCodes) {
    const QByteArray binary("\x00\x01\x02\xff\xfe\x80\x81\x90", 8);
    make({frameWith({}), frameWith({{"bitcoin:bc1qexample", {40, 40}}}), frameWith({{binary, {300, 100}}}),
          frameWith({{"left", {20, 60}, 5}, {"right", {340, 60}, 5}})});
    call("start", QVariantMap{{"speed", 2}});
    ASSERT_TRUE(waitUntil(
        [&] {
            QSet<QString> p;
            for (const auto& s : seen)
                p << s.payload;
            return p.contains("bitcoin:bc1qexample") && p.contains("") && p.contains("left") &&
                   p.contains("right");
        },
        5000));
    for (const auto& s : seen)
        EXPECT_EQ(s.symbology, 256) << s.payload.toStdString();
    EXPECT_TRUE(errors.isEmpty());
    call("stop");
}

TEST_F(ScannerFixture, PacingBySpeedAndTimeout) {
    make({frameWith({{"paced", {40, 40}}})}, 20);
    // The plug-in's clock stands still between the steps below while frames keep coming every 20 ms.
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
    handClockMs = startMs;
    plugin->setClock([this] { return static_cast<double>(*handClockMs) / 1000.0; });
    const auto letFramesPass = [&] {
        const int shown = sources->framesShown;
        return waitUntil([&] { return sources->framesShown - shown >= 12; });
    };
    call("start", QVariantMap{{"speed", 1}, {"timeout", 500}});
    // Over 1300 ms: an analysis at once, then one with the first frame after each timeout has run
    // out, and none a millisecond before.
    const struct {
        qint64 atMs;
        std::size_t analyses;
    } steps[] = {{0, 1}, {499, 1}, {501, 2}, {1000, 2}, {1002, 3}, {1300, 3}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.atMs);
        handClockMs = startMs + step.atMs;
        ASSERT_TRUE(waitUntil([&] { return seen.size() >= step.analyses; })) << seen.size();
        ASSERT_TRUE(letFramesPass());
        EXPECT_EQ(plugin->analysesStarted(), static_cast<int>(step.analyses));
        EXPECT_EQ(seen.size(), step.analyses);
    }
    call("stop");
    ASSERT_GE(seen.size(), 2u);
    EXPECT_LE(seen.size(), 3u);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i].atMs - seen[i - 1].atMs, 500) << i;
    EXPECT_EQ(plugin->analysesStarted(), static_cast<int>(seen.size()));

    // Unrestricted: every frame goes to the detector.
    const int before = plugin->analysesStarted();
    const int shownBefore = sources->framesShown;
    call("start", QVariantMap{{"speed", 2}});
    ASSERT_TRUE(waitUntil([&] { return sources->framesShown - shownBefore >= 15; }));
    call("stop");
    EXPECT_EQ(plugin->analysesStarted() - before, sources->framesShown - shownBefore);
}

TEST_F(ScannerFixture, FailedStartsReleaseEverything) {
    make({frameWith({{"after failure", {40, 40}}})});
    sources->noCamera = true;
    EXPECT_EQ(callError("start", kAppStart), "No camera found or failed to open camera!");
    sources->noCamera = false;
    sources->failOpen = "The camera is busy.";
    EXPECT_EQ(callError("start", kAppStart), "The camera is busy.");
    EXPECT_EQ(callError("start", QVariantMap{{"speed", 7}}), "Unknown detection speed 7.");
    EXPECT_FALSE(plugin->textureId());
    // Nothing was left behind, so the next start works and scans.
    sources->failOpen.clear();
    call("start", kAppStart);
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.front().payload, "after failure");
    call("stop");
}

TEST_F(ScannerFixture, StopDuringAnalysisDoesNotStopDetectionForGood) {
    make({frameWith({{"again", {40, 40}}})}, 5);
    for (int round = 0; round < 10; ++round) {
        call("start", QVariantMap{{"speed", 1}});
        ASSERT_TRUE(waitUntil([&] { return plugin->analysesStarted() > round; }));
        call("stop"); // often while the analysis runs: it then finds no frame
    }
    seen.clear();
    call("start", QVariantMap{{"speed", 1}});
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    call("stop");
}

TEST_F(ScannerFixture, FormatsAndScanWindow) {
    EXPECT_TRUE(formatsFromArgument(QVariantList{256, 0}).isEmpty()); // 0 means all
    EXPECT_EQ(formatsFromArgument(QVariantList{256, 512}), FormatCodes{256});
    EXPECT_TRUE(formatsFromArgument(QVariantList{"256"}).isEmpty()); // malformed: all
    EXPECT_TRUE(formatsFromArgument({}).isEmpty());

    make({frameWith({{"windowed", {40, 40}}})});
    // Some analyses have run and every one started has ended and handed back what it found: new ones
    // start only from frames this thread handles, and it blocks until the pool is idle.
    const auto analysesEnded = [&] {
        const int before = plugin->analysesStarted();
        if (!waitUntil([&] { return plugin->analysesStarted() >= before + 3; }))
            return false;
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        return true;
    };
    call("start", QVariantMap{{"speed", 2}, {"formats", QVariantList{1}}}); // Code 128 only
    ASSERT_TRUE(analysesEnded());
    EXPECT_TRUE(seen.empty());
    call("stop");
    call("start", QVariantMap{{"speed", 2}, {"formats", QVariantList{256, 0}}});
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    call("stop");

    // A window over the right half excludes the code on the left; a null rect leaves it in force.
    EXPECT_TRUE(call("updateScanWindow", QVariantMap{{"rect", QVariantList{0.5, 0.0, 1.0, 1.0}}}).isNull());
    EXPECT_TRUE(call("updateScanWindow", QVariantMap{{"rect", QVariant()}}).isNull());
    seen.clear();
    call("start", QVariantMap{{"speed", 2}});
    ASSERT_TRUE(analysesEnded());
    EXPECT_TRUE(seen.empty());
    call("stop");
}

namespace {

// A camera with a torch that supports off and on (not auto), reporting each change like a camera.
class TorchCamera : public FrameSource {
public:
    bool start(QString*) override { return true; }
    void stop() override {}
    QSize frameSize() const override { return {1280, 720}; }
    bool hasTorch() const override { return true; }
    bool isTorchModeSupported(TorchMode m) const override { return m != TorchMode::autoMode; }
    TorchMode torchMode() const override { return mode; }
    void setTorchMode(TorchMode m) override {
        mode = m;
        ++sets;
        Q_EMIT torchModeChanged(static_cast<int>(m));
    }
    TorchMode mode = TorchMode::off;
    int sets = 0;
};

class TorchFactory : public FrameSourceFactory {
public:
    std::unique_ptr<FrameSource> find(CameraPosition) override {
        auto c = std::make_unique<TorchCamera>();
        c->mode = startMode;
        camera = c.get();
        return c;
    }
    TorchMode startMode = TorchMode::off;
    TorchCamera* camera = nullptr;
};

} // namespace

TEST_F(ScannerFixture, TorchAtStartTogglesAndEvents) {
    auto factory = std::make_unique<TorchFactory>();
    TorchFactory* torches = factory.get();
    plugin = std::make_unique<MobileScannerPlugin>(&messenger, &registry, std::move(factory));
    subscription = events.subscribe([this](const QVariant& e) { others << e.toMap(); });

    // "torch": true lights it before the torch is observed: no event, and the reply says on.
    const QVariantMap reply = call("start", QVariantMap{{"torch", true}}).toMap();
    EXPECT_EQ(reply.value("currentTorchState").toInt(), 1);
    EXPECT_EQ(reply.value("size").toMap().value("width").toDouble(), 1280.0);
    EXPECT_EQ(torches->camera->sets, 1);
    call("toggleTorch"); // on -> off
    call("toggleTorch"); // off -> on
    ASSERT_TRUE(waitUntil([&] { return others.size() == 2; }));
    EXPECT_EQ(others[0], (QVariantMap{{"name", "torchState"}, {"data", 0}}));
    EXPECT_EQ(others[1], (QVariantMap{{"name", "torchState"}, {"data", 1}}));
    call("stop");
    call("toggleTorch"); // nothing held: nothing happens
    EXPECT_EQ(others.size(), 2);

    // From auto the target is on (Qt cannot tell whether an automatic torch is lit).
    torches->startMode = TorchMode::autoMode;
    call("start");
    call("toggleTorch");
    EXPECT_EQ(torches->camera->mode, TorchMode::on);
    call("stop");
}
