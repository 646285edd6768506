#include "accessible_scroll_area.h"
#include "app_loader.h"
#include "camera_frame_source.h"
#include "guarded_application.h"
#include "link_hand_over.h"
#include "main_app_window.h"
#include "mobile_scanner_plugin.h"
#include "native_utils_channel.h"
#include "plugin_registrant.h"

#include <qvcommon/thread_state.h>

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>

namespace {

// `--background-sync`: the host's scheduler starts the program without a window to synchronise.
bool isBackgroundSync(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--background-sync") == 0)
            return true;
    }
    return false;
}

void nameTheProgram() {
    QCoreApplication::setApplicationName(QStringLiteral("Corvane Wallet"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QV_APP_VERSION));
}

int runBackgroundSync(int argc, char** argv) {
    qv::shell::GuardedApplication<QCoreApplication> application(argc, argv);
    nameTheProgram();
    qv::channels::LocalMessenger messenger;
    const QString library = qv::shell::defaultAppLibraryPath();
    application.setErrorSink(qv::shell::appErrorSink(library));
    QString error;
    if (!qv::shell::startBackgroundSync(library, &messenger, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return QCoreApplication::exec();
}

int runWindow(int argc, char** argv) {
    qv::shell::GuardedApplication<QApplication> application(argc, argv);
    nameTheProgram();
    // A link for an instance that already runs goes to it, and this start ends.
    const QString linkSocket = qv::shell::linkSocketPath();
    const std::optional<QString> link = qv::shell::linkArgument(QCoreApplication::arguments());
    if (link && qv::shell::handOverLink(linkSocket, *link))
        return 0;
    qv::shell::installScrollAreaAccessibility();
    // The program ends when its last window closes (QApplication's default, kept on purpose).
    QApplication::setQuitOnLastWindowClosed(true);

    qv::channels::LocalMessenger messenger;
    qv::channels::LocalTextureRegistry textures;
    qv::shell::MainAppWindow window;
    // The plug-ins in their fixed order, then the shell's own channel.
    const qv::shell::ShellPlugins plugins = qv::shell::registerGeneratedPlugins(
        &messenger, &textures, std::make_unique<qv::quskan::CameraFrameSourceFactory>(), &window);
    qv::shell::LinkReceiver links(&messenger);
    links.listen(linkSocket);

    const QString library = qv::shell::defaultAppLibraryPath();
    application.setErrorSink(qv::shell::appErrorSink(library));
    QString error;
    if (!qv::shell::startApp(library, &messenger, &textures, &window, &error)) {
        QMessageBox::critical(nullptr, QStringLiteral("Corvane Wallet"), error);
        return 1;
    }
    window.show();
    if (link)
        links.deliver(*link);
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    // Before Qt or App touch OpenSSL: threads still ending at exit keep their state.
    qvcommon::startCryptoWithoutExitCleanup();
    return isBackgroundSync(argc, argv) ? runBackgroundSync(argc, argv) : runWindow(argc, argv);
}
