// OpenSSL's state outlives every thread of the process, including one still running while it exits.

#include <openssl/err.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

namespace qv {
namespace {

// Set only in the child process of the test below.
std::thread* g_lateThread = nullptr;
std::promise<void>* g_exiting = nullptr;
std::future<unsigned long>* g_seenAtExit = nullptr;

// One of the very last steps of the exit, after every exit handler whenever it was registered (OpenSSL's
// own included): the thread still running reads again the error it raised before the exit began.
// Ends the process with 0 when the error is still there, 3 when OpenSSL's state went under the thread.
[[gnu::destructor]] void readTheLateThreadsError() {
    if (g_lateThread == nullptr)
        return;
    g_exiting->set_value();
    const unsigned long seen = g_seenAtExit->get();
    g_lateThread->join();
    std::_Exit(seen != 0 ? 0 : 3);
}

// A thread the program never joins (a detached Qt thread, say) that used OpenSSL while the process exits.
[[noreturn]] void exitWhileAThreadStillUsesOpenSsl() {
    auto* raised = new std::promise<void>;
    auto* seen = new std::promise<unsigned long>;
    g_exiting = new std::promise<void>;
    g_seenAtExit = new std::future<unsigned long>(seen->get_future());
    g_lateThread = new std::thread([raised, seen, exiting = g_exiting->get_future()] {
        ERR_raise(ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT);
        raised->set_value();
        exiting.wait();
        seen->set_value(ERR_peek_error());
    });
    raised->get_future().wait();
    std::exit(0);
}

TEST(CryptoAtExitDeathTest, AThreadStillRunningWhileTheProcessExitsKeepsItsOpenSslState) {
    // A fresh process, started the way every test program starts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWhileAThreadStillUsesOpenSsl(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace qv
