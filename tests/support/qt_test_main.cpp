// Test entry point for code that needs Qt's event loop: one application object for the whole binary.

#include "test_home.h"

#include <qvcommon/thread_state.h>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>
#include <vector>

#include <unistd.h>
#endif

#ifdef QV_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

// Runs before the static initialisers of the tests (101 is the earliest a program may ask for), some of
// which already use OpenSSL (see startCryptoWithoutExitCleanup) or find their folders in the home.
[[gnu::constructor(101)]] void startCrypto() {
    qv::test::useTemporaryHome();
    qvcommon::startCryptoWithoutExitCleanup();
}

#if defined(__SANITIZE_ADDRESS__)
// The application's destructor joins the global pool's threads, but a joined thread still has a last step
// to take, its thread-specific clean-up, which frees its Qt thread data. On a loaded machine the leak check
// at exit came first and reported that data. So the ids of the pool's threads are taken while the
// application lives (one task per possible thread, held until all have started, so that each thread takes
// one), and the exit waits until those threads are gone. Both waits are bounded: a thread still busy with
// a test's work takes no task and is not waited for.
std::vector<pid_t> poolThreadIds() {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int count = pool->maxThreadCount();
    std::mutex mutex;
    std::condition_variable allStarted;
    std::vector<pid_t> ids;
    bool released = false;
    for (int i = 0; i < count; ++i)
        pool->start([&] {
            std::unique_lock lock(mutex);
            ids.push_back(gettid());
            allStarted.notify_all();
            allStarted.wait(lock, [&] { return released || static_cast<int>(ids.size()) == count; });
        });
    {
        std::unique_lock lock(mutex);
        allStarted.wait_for(lock, std::chrono::seconds(5),
                            [&] { return static_cast<int>(ids.size()) == count; });
        released = true;
    }
    allStarted.notify_all();
    pool->waitForDone();
    return ids;
}

void waitUntilGone(const std::vector<pid_t>& threads) {
    QDeadlineTimer deadline(10000);
    for (const pid_t id : threads)
        while (QFileInfo::exists(QStringLiteral("/proc/self/task/%1").arg(id)) && !deadline.hasExpired())
            QThread::usleep(200);
}
#endif

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    int result = 0;
#if defined(__SANITIZE_ADDRESS__)
    std::vector<pid_t> poolThreads;
#endif
    {
        TestApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
        poolThreads = poolThreadIds();
#endif
    }
#if defined(__SANITIZE_ADDRESS__)
    waitUntilGone(poolThreads);
#endif
    return result;
}
