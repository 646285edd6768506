#include "ui/classic/kit/permission_handler.h"

#include "app_core/scanner/mobile_scanner_platform.h"

#include "channels/messenger.h"
#include "channels/method_channel.h"
#include "image_sequence_frame_source.h"
#include "mobile_scanner_plugin.h"

#include "run_task.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace qv::test {
namespace {

const QString kBar = QStringLiteral("Camera permission is required. \nPlease enable it from app settings.");

QStringList bars(const QWidget& window) {
    QStringList out;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text() == kBar)
            out << label->text();
    }
    return out;
}

} // namespace

// The scanner end answers the status and the request as each case says; a missing answer is a failing call.
TEST(PermissionHandlerTest, StatusAndRequestDecideTheAnswerAndTheBar) {
    struct Case {
        const char* name;
        std::optional<int> status;   // none: the call fails
        std::optional<bool> request; // none: the call fails
        bool granted;
        int requests;
        bool bar;
    };
    const Case cases[] = {
        {"granted", 1, std::nullopt, true, 0, false},
        {"denied, then allowed", 2, true, true, 1, false},
        {"denied, still denied", 2, false, false, 1, true},
        {"undecided, refused", 0, false, false, 1, true},
        {"denied, the request fails", 2, std::nullopt, false, 1, true},
        {"status unreadable, then allowed", std::nullopt, true, true, 1, false},
        {"restricted", 3, true, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(400, 600);
        window.show();
        channels::LocalMessenger messenger;
        channels::MethodChannel plugin(kScannerMethodChannel, &messenger);
        int requests = 0;
        plugin.setMethodCallHandler([&](const channels::MethodCall& call, channels::MethodResult result) {
            if (call.method == QLatin1String("state")) {
                if (c.status)
                    result.success(*c.status);
                else
                    result.error(QStringLiteral("MobileScanner"), QStringLiteral("no status"));
            } else if (call.method == QLatin1String("request")) {
                ++requests;
                if (c.request)
                    result.success(*c.request);
                else
                    result.error(QStringLiteral("MobileScanner"), QStringLiteral("no prompt"));
            }
        });
        EXPECT_EQ(runTask(kit::PermissionHandler::checkPermission(&window, &messenger)), c.granted);
        EXPECT_EQ(requests, c.requests);
        EXPECT_EQ(bars(window).size(), c.bar ? 1 : 0);
    }
}

// This desktop's camera plug-in grants the camera.
TEST(PermissionHandlerTest, TheCameraPluginGrantsIt) {
    QWidget window;
    channels::LocalMessenger messenger;
    channels::LocalTextureRegistry textures;
    quskan::MobileScannerPlugin plugin(&messenger, &textures,
                                       std::make_unique<quskan::ImageSequenceFactory>(QList<QImage>{}, 20));
    EXPECT_TRUE(runTask(kit::PermissionHandler::checkPermission(&window, &messenger)));
    EXPECT_TRUE(bars(window).isEmpty());
}

// A page gone while the answer was awaited gets no bar, and nothing breaks.
TEST(PermissionHandlerTest, AGoneContextGetsNoBar) {
    channels::LocalMessenger messenger;
    channels::MethodChannel plugin(kScannerMethodChannel, &messenger);
    plugin.setMethodCallHandler([](const channels::MethodCall& call, channels::MethodResult result) {
        result.success(call.method == QLatin1String("state") ? QVariant(2) : QVariant(false));
    });
    auto* window = new QWidget;
    auto task = kit::PermissionHandler::checkPermission(window, &messenger);
    delete window;
    EXPECT_FALSE(runTask(std::move(task)));
}

} // namespace qv::test
