#include "app_loader.h"
#include "main_app_window.h"
#include "native_utils_channel.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "app_directory_scope.h"
#include "wait_until.h"

#include <gtest/gtest.h>

namespace qv::shell {
namespace {

// The program's own start path: load App by file name, start it in the window, and let it ask the
// shell for the minimum window size over the channel.
TEST(AppLoader, StartsAppInTheWindow) {
    // App prepares its storage at start: keep it in a directory of the test's own.
    QTemporaryDir appDir;
    ASSERT_TRUE(appDir.isValid());
    ASSERT_TRUE(test::nameAppDirectory(appDir.path()));
    const auto unname = qScopeGuard([] { qunsetenv("QOVA_WALLET_DIR"); });
    QStandardPaths::setTestModeEnabled(true);
    channels::LocalMessenger messenger;
    channels::LocalTextureRegistry textures;
    MainAppWindow window;
    const auto nativeUtils = registerNativeUtils(&messenger, &window);
    QString error;
    ASSERT_TRUE(startApp(QStringLiteral(QV_APP_LIBRARY), &messenger, &textures, &window, &error))
        << error.toStdString();
    window.show();

    ASSERT_NE(window.centralWidget(), nullptr);
    // The launch screen: the brand mark, described as "Corvane".
    auto* mark = window.findChild<QWidget*>("corvane_launch_mark");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->accessibleName(), QStringLiteral("Corvane"));

    // App asks for the size once its start-up has prepared the storage and looked for Tor.
    ASSERT_TRUE(test::waitUntil([&] { return window.minimumSize() == QSize(500, 700); }))
        << window.minimumSize().width() << "x" << window.minimumSize().height();
    EXPECT_GE(window.width(), 500);
    EXPECT_GE(window.height(), 700);
    EXPECT_TRUE(QFile::exists(appDir.filePath(QStringLiteral("qova.db"))));
}

TEST(MainAppWindow, ClosingTheLastWindowEndsTheProgram) {
    ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
    MainAppWindow window;
    window.show();
    QTimer::singleShot(50, &window, &QWidget::close);
    QTimer watchdog; // fails instead of hanging if the loop never ends
    watchdog.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] { timedOut = true, QApplication::exit(1); });
    watchdog.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
}

TEST(AppLoader, MissingLibraryIsAClearError) {
    channels::LocalMessenger messenger;
    channels::LocalTextureRegistry textures;
    MainAppWindow window;
    QString error;
    EXPECT_FALSE(startApp(QStringLiteral("/nonexistent/libApp.so"), &messenger, &textures, &window, &error));
    EXPECT_TRUE(error.startsWith("Cannot load the application library")) << error.toStdString();
}

} // namespace
} // namespace qv::shell
