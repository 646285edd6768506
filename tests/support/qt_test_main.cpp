// Test entry point for code that needs Qt's event loop: one application object for the whole binary.

#include <qvcommon/thread_state.h>

#include <gtest/gtest.h>

#ifdef QV_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

// Runs before the static initialisers of the tests (101 is the earliest a program may ask for), some of
// which already use OpenSSL: see startCryptoWithoutExitCleanup.
[[gnu::constructor(101)]] void startCrypto() {
    qvcommon::startCryptoWithoutExitCleanup();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
