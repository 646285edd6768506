#include "app_core/scanner/mobile_scanner_controller.h"
#include "app_core/scanner/ur_qr_data.h"

#include "core/qova_exception.h"

#include "run_task.h"
#include "wait_until.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::channels;
using qv::test::runTask;
using qv::test::waitUntil;

namespace {

// A scripted plug-in on the other end of the channels: each method answers as the test says, and
// every call is logged with its arguments.
class ScriptedScanner : public StreamHandler {
public:
    using Answer = std::function<void(MethodResult&)>;

    explicit ScriptedScanner(BinaryMessenger* messenger)
        : m_methods(kScannerMethodChannel, messenger), m_events(kScannerEventChannel, messenger) {
        m_methods.setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
            calls << call.method;
            arguments << call.arguments;
            const auto it = answers.find(call.method);
            if (it == answers.end())
                result.success();
            else
                it->second(result);
        });
        m_events.setStreamHandler(this);
        answers["state"] = [](MethodResult& r) { r.success(1); };
        answers["start"] = [](MethodResult& r) {
            r.success(QVariantMap{{"textureId", 7},
                                  {"size", QVariantMap{{"width", 640.0}, {"height", 480.0}}},
                                  {"currentTorchState", 0}});
        };
    }
    ~ScriptedScanner() override {
        m_methods.setMethodCallHandler({});
        m_events.setStreamHandler(nullptr);
    }

    std::optional<StreamError> onListen(const QVariant&, std::shared_ptr<EventSink> s) override {
        sink = std::move(s);
        return std::nullopt;
    }
    std::optional<StreamError> onCancel(const QVariant&) override {
        sink.reset();
        return std::nullopt;
    }
    void send(const QString& name, const QVariant& data) {
        ASSERT_TRUE(waitUntil([&] { return sink != nullptr; }));
        sink->success(QVariantMap{{"name", name}, {"data", data}});
    }
    int count(const QString& method) const { return static_cast<int>(calls.count(method)); }

    std::map<QString, Answer> answers;
    QStringList calls;
    QVariantList arguments;
    std::shared_ptr<EventSink> sink;

private:
    MethodChannel m_methods;
    EventChannel m_events;
};

class ScannerClientTest : public ::testing::Test {
protected:
    LocalMessenger messenger;
    ScriptedScanner peer{&messenger};
    std::shared_ptr<MethodChannelMobileScanner> platform =
        std::make_shared<MethodChannelMobileScanner>(&messenger);
    std::shared_ptr<MobileScannerController> controller = MobileScannerController::create(platform);

    MobileScannerException startError(StartOptions options = {}) {
        try {
            runTask(platform->start(options));
        } catch (const MobileScannerException& e) {
            return e;
        }
        ADD_FAILURE() << "start succeeded";
        return MobileScannerException(MobileScannerErrorCode::controllerUninitialized);
    }
};

} // namespace

TEST(ScannerEnums, RawValuesTextsAndUnknownValues) {
    EXPECT_EQ(rawValue(CameraFacing::front), 0);
    EXPECT_EQ(torchStateFromRaw(-1), TorchState::unavailable);
    EXPECT_EQ(torchStateFromRaw(2), TorchState::autoMode);
    EXPECT_EQ(barcodeFormatFromRaw(512), BarcodeFormat::upcA);
    EXPECT_EQ(barcodeFormatFromRaw(4096), BarcodeFormat::aztec);
    EXPECT_EQ(authorizationStateFromRaw(2), MobileScannerAuthorizationState::denied);
    EXPECT_EQ(toString(TorchState::on), "TorchState.on");
    EXPECT_EQ(toString(BarcodeFormat::qrCode), "BarcodeFormat.qrCode");
    EXPECT_EQ(toString(MobileScannerErrorCode::genericError), "MobileScannerErrorCode.genericError");
    const std::function<void()> unknown[] = {
        [] { cameraFacingFromRaw(2); },  [] { detectionSpeedFromRaw(0); },
        [] { torchStateFromRaw(3); },    [] { authorizationStateFromRaw(-1); },
        [] { barcodeFormatFromRaw(3); }, [] { barcodeFormatFromRaw(8192); },
    };
    for (const auto& f : unknown) {
        try {
            f();
            ADD_FAILURE();
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.name, "value");
            EXPECT_EQ(e.message, "Invalid raw value.");
        }
    }
}

TEST(ScannerExceptions, TextForms) {
    EXPECT_EQ(MobileScannerException(MobileScannerErrorCode::permissionDenied).toString(),
              "MobileScannerException: permissionDenied");
    const MobileScannerException withMessage(MobileScannerErrorCode::genericError,
                                             MobileScannerErrorDetails{"MobileScanner", "No camera", {}});
    EXPECT_EQ(withMessage.toString(), "MobileScannerException: code genericError, message: No camera");
    EXPECT_STREQ(withMessage.what(), "MobileScannerException: code genericError, message: No camera");
}

TEST(StartOptionsMap, ExactlyTheKeysThePlugInReads) {
    StartOptions options;
    options.cameraDirection = CameraFacing::front;
    const QVariantMap expected{{"facing", 0},    {"returnImage", false}, {"speed", 1},
                               {"timeout", 250}, {"torch", false},       {"useNewCameraSelector", false}};
    EXPECT_EQ(options.toMap(), expected);
}

TEST_F(ScannerClientTest, PlatformStartAnswers) {
    const MobileScannerViewAttributes attributes = runTask(platform->start({}));
    EXPECT_EQ(platform->textureId(), 7);
    EXPECT_EQ(attributes.size, QSizeF(640, 480));
    EXPECT_EQ(attributes.currentTorchMode, TorchState::off);
    EXPECT_FALSE(attributes.numberOfCameras);
    EXPECT_EQ(peer.calls, (QStringList{"state", "start"})); // authorised: no request
    EXPECT_EQ(startError().errorDetails->message,
              "The scanner was already started. Call stop() before calling start() again.");
    runTask(platform->stop());
    EXPECT_FALSE(platform->textureId());
    runTask(platform->stop()); // nothing held: nothing sent
    EXPECT_EQ(peer.count("stop"), 1);
}

TEST_F(ScannerClientTest, PlatformStartFailures) {
    const struct {
        const char* name;
        std::function<void(ScriptedScanner&)> script;
        MobileScannerErrorCode code;
        std::optional<QString> message;
    } cases[] = {
        {"denied",
         [](ScriptedScanner& p) {
             p.answers["state"] = [](MethodResult& r) { r.success(0); };
             p.answers["request"] = [](MethodResult& r) { r.success(false); };
         },
         MobileScannerErrorCode::permissionDenied, std::nullopt},
        {"request fails",
         [](ScriptedScanner& p) {
             p.answers["state"] = [](MethodResult& r) { r.success(); }; // null counts as undetermined
             p.answers["request"] = [](MethodResult& r) { r.error("MobileScanner", "no prompt", 5); };
         },
         MobileScannerErrorCode::genericError, QString("no prompt")},
        {"start refused",
         [](ScriptedScanner& p) {
             p.answers["start"] = [](MethodResult& r) {
                 r.error("MobileScanner", "No camera found or failed to open camera!");
             };
         },
         MobileScannerErrorCode::genericError, QString("No camera found or failed to open camera!")},
        {"null answer", [](ScriptedScanner& p) { p.answers["start"] = [](MethodResult& r) { r.success(); }; },
         MobileScannerErrorCode::genericError,
         QString("The start method did not return a view configuration.")},
        {"no texture",
         [](ScriptedScanner& p) {
             p.answers["start"] = [](MethodResult& r) { r.success(QVariantMap{{"size", QVariantMap{}}}); };
         },
         MobileScannerErrorCode::genericError, QString("The start method did not return a texture id.")},
    };
    for (const auto& c : cases) {
        LocalMessenger m;
        ScriptedScanner p(&m);
        c.script(p);
        auto plat = std::make_shared<MethodChannelMobileScanner>(&m);
        try {
            runTask(plat->start({}));
            ADD_FAILURE() << c.name;
        } catch (const MobileScannerException& e) {
            EXPECT_EQ(e.errorCode, c.code) << c.name;
            EXPECT_EQ(e.errorDetails ? e.errorDetails->message : std::nullopt, c.message) << c.name;
            if (std::string(c.name) == "request fails") {
                EXPECT_EQ(e.errorDetails->code, "MobileScanner");
                EXPECT_EQ(e.errorDetails->details.toInt(), 5);
            }
        }
        EXPECT_FALSE(plat->textureId()) << c.name;
    }
}

TEST_F(ScannerClientTest, SizeWithoutHeightIsZero) {
    peer.answers["start"] = [](MethodResult& r) {
        r.success(
            QVariantMap{{"textureId", 1}, {"numberOfCameras", 2}, {"size", QVariantMap{{"width", 10.0}}}});
    };
    const auto attributes = runTask(platform->start({}));
    EXPECT_EQ(attributes.size, QSizeF());
    EXPECT_EQ(attributes.numberOfCameras, 2);
    EXPECT_EQ(attributes.currentTorchMode, TorchState::unavailable);
}

TEST_F(ScannerClientTest, EventStreams) {
    QList<BarcodeCapture> captures;
    QStringList errors;
    auto s = platform->barcodesStream([&](const BarcodeCapture& c) { captures << c; },
                                      [&](std::exception_ptr e) {
                                          try {
                                              std::rethrow_exception(e);
                                          } catch (const ArgumentError& a) {
                                              errors << a.message;
                                          }
                                      });
    peer.send("barcode", QVariantList{QVariantMap{{"payload", "bc1q"}, {"symbology", 256}},
                                      QVariantMap{{"payload", QVariant()}}});
    peer.send("barcode", QVariantMap{}); // data is not a list: no capture
    peer.send("barcode", QVariantList{QVariantMap{{"payload", "x"}, {"symbology", 3}}});
    peer.send("other", 1);
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    ASSERT_EQ(captures.size(), 1);
    ASSERT_EQ(captures[0].barcodes.size(), 2);
    EXPECT_EQ(captures[0].barcodes[0].rawValue, "bc1q");
    EXPECT_EQ(captures[0].barcodes[0].format, BarcodeFormat::qrCode);
    EXPECT_FALSE(captures[0].barcodes[1].rawValue);
    EXPECT_EQ(captures[0].barcodes[1].format, BarcodeFormat::unknown);
    EXPECT_EQ(errors, QStringList{"Invalid raw value."});
}

TEST_F(ScannerClientTest, ControllerStartStopAndStates) {
    EXPECT_FALSE(controller->value().isInitialized);
    EXPECT_EQ(controller->value().torchState, TorchState::unavailable);
    int changes = 0;
    controller->addListener([&] { ++changes; });

    runTask(controller->stop()); // before start: nothing sent
    EXPECT_TRUE(peer.calls.isEmpty());

    runTask(controller->start());
    EXPECT_TRUE(controller->value().isRunning);
    EXPECT_EQ(controller->value().size, QSizeF(640, 480));
    EXPECT_EQ(controller->value().torchState, TorchState::off);
    runTask(controller->start()); // running: the second start does nothing
    EXPECT_EQ(peer.count("start"), 1);
    EXPECT_EQ(peer.arguments[peer.calls.indexOf("start")].toMap().value("timeout").toInt(), 250);

    QList<BarcodeCapture> seen;
    auto sub = controller->barcodes().listen([&](const BarcodeCapture& c) { seen << c; });
    peer.send("barcode", QVariantList{QVariantMap{{"payload", "hello"}, {"symbology", 256}}});
    peer.send("torchState", 1);
    ASSERT_TRUE(waitUntil([&] { return controller->value().torchState == TorchState::on; }));
    ASSERT_EQ(seen.size(), 1);

    runTask(controller->toggleTorch());
    EXPECT_EQ(peer.count("toggleTorch"), 1);
    runTask(controller->stop());
    EXPECT_FALSE(controller->value().isRunning);
    EXPECT_EQ(controller->value().torchState, TorchState::off);
    EXPECT_EQ(peer.count("stop"), 1);
    EXPECT_GE(changes, 3);
}

TEST_F(ScannerClientTest, ControllerTorchAndCameraSwitch) {
    peer.answers["start"] = [](MethodResult& r) { r.success(QVariantMap{{"textureId", 3}}); };
    EXPECT_THROW(runTask(controller->toggleTorch()), MobileScannerException); // not initialized
    runTask(controller->start());
    runTask(controller->toggleTorch()); // torch unavailable: nothing sent
    EXPECT_EQ(peer.count("toggleTorch"), 0);

    // No camera count: the scanner restarts with the other camera.
    runTask(controller->switchCamera());
    EXPECT_EQ(peer.count("stop"), 1);
    EXPECT_EQ(peer.count("start"), 2);
    EXPECT_EQ(peer.arguments.last().toMap().value("facing").toInt(), 0);
    EXPECT_EQ(controller->value().cameraDirection, CameraFacing::front);

    // One camera: nothing happens.
    LocalMessenger m;
    ScriptedScanner single(&m);
    single.answers["start"] = [](MethodResult& r) {
        r.success(QVariantMap{{"textureId", 3}, {"numberOfCameras", 1}});
    };
    auto c = MobileScannerController::create(std::make_shared<MethodChannelMobileScanner>(&m));
    runTask(c->start());
    runTask(c->switchCamera());
    EXPECT_EQ(single.count("start"), 1);
}

TEST_F(ScannerClientTest, FailedStartIsAnErrorStateAndPermissionDeniedStays) {
    peer.answers["start"] = [](MethodResult& r) { r.error("MobileScanner", "busy"); };
    runTask(controller->start(CameraFacing::front));
    const MobileScannerState& s = controller->value();
    EXPECT_TRUE(s.isInitialized);
    EXPECT_FALSE(s.isRunning);
    ASSERT_TRUE(s.error);
    EXPECT_EQ(s.error->errorCode, MobileScannerErrorCode::genericError);
    EXPECT_EQ(s.cameraDirection, CameraFacing::back);
    // A generic failure may be retried.
    peer.answers["start"] = [](MethodResult& r) { r.success(QVariantMap{{"textureId", 3}}); };
    runTask(controller->start());
    EXPECT_TRUE(controller->value().isRunning);
    EXPECT_FALSE(controller->value().error); // every other change clears the error

    LocalMessenger m;
    ScriptedScanner denied(&m);
    denied.answers["state"] = [](MethodResult& r) { r.success(2); };
    denied.answers["request"] = [](MethodResult& r) { r.success(false); };
    auto c = MobileScannerController::create(std::make_shared<MethodChannelMobileScanner>(&m));
    runTask(c->start());
    ASSERT_TRUE(c->value().error);
    EXPECT_EQ(c->value().error->errorCode, MobileScannerErrorCode::permissionDenied);
    runTask(c->start()); // stays failed: nothing more is asked
    EXPECT_EQ(denied.count("state"), 1);
}

TEST_F(ScannerClientTest, DisposeIsFinal) {
    // A dispose while the start is on its way leaves the state untouched.
    auto task = controller->start();
    auto disposing = controller->dispose();
    runTask(std::move(disposing));
    runTask(std::move(task));
    EXPECT_FALSE(controller->value().isInitialized);
    EXPECT_TRUE(controller->barcodes().isClosed());
    try {
        runTask(controller->start());
        ADD_FAILURE();
    } catch (const MobileScannerException& e) {
        EXPECT_EQ(e.errorCode, MobileScannerErrorCode::controllerDisposed);
        EXPECT_EQ(e.errorDetails->message,
                  "The MobileScannerController was used after it has been disposed.");
    }
    EXPECT_THROW(runTask(controller->toggleTorch()), MobileScannerException);
}

TEST(URQRDataTest, Assembly) {
    const URQRData empty = URQRToURQRData({});
    EXPECT_EQ(empty.tag, "");
    EXPECT_EQ(empty.str, "");
    EXPECT_EQ(empty.progress, 0.0);
    EXPECT_EQ(empty.count, 0);
    EXPECT_TRUE(empty.inputs.isEmpty());

    const QStringList input{"ur:bytes/2-3/bb", "ur:bytes/1-3/aa", "ur:bytes/2-3/bb"};
    const URQRData d = URQRToURQRData(input);
    EXPECT_EQ(d.tag, "bytes");
    EXPECT_EQ(d.str, "aabb");
    EXPECT_EQ(d.count, 3);
    EXPECT_DOUBLE_EQ(d.progress, 2.0 / 3.0);
    EXPECT_EQ(d.inputs, (QStringList{"ur:bytes/1-3/aa", "ur:bytes/2-3/bb"}));
    EXPECT_EQ(input.size(), 3); // the input is not changed
    const QJsonObject json = d.toJson();
    EXPECT_EQ(json.keys(), (QStringList{"count", "error", "inputs", "progress", "str", "tag"}));
    EXPECT_EQ(json.value("error").toString(), "");

    // Numbers compare as numbers.
    EXPECT_EQ(URQRToURQRData({"ur:bytes/10-12/j", "ur:bytes/9-12/i"}).str, "ij");

    for (const QString& bad : {QString("ur:bytes/x-3/aa"), QString("ur:bytes/aa"), QString("ur:bytes/2-/aa")})
        EXPECT_THROW(URQRToURQRData({bad}), FormatException) << bad.toStdString();
}

TEST(QrScannerFlag, FalseAtStart) {
    EXPECT_FALSE(qrScannerOpen());
}
