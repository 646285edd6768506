// The sanitizer build cannot run this program: the application opens the engine library with deep binding
// (so that its SQLCipher does not bind to the process's plain SQLite), and AddressSanitizer ends any
// process that opens a library that way. Nearly every test here opens it, the stand-in or the real one.

#include <gtest/gtest.h>

#include <cstdio>

namespace {

#if defined(__SANITIZE_ADDRESS__)
class EngineLibraryUnderAddressSanitizer : public ::testing::Environment {
public:
    void SetUp() override {
        // A skip here runs no test and prints no per-test mark: the mark printed makes CTest count the
        // test as skipped rather than passed.
        std::printf("[  SKIPPED ] under AddressSanitizer\n");
        GTEST_SKIP() << "AddressSanitizer cannot load a library opened with RTLD_DEEPBIND, as the engine is";
    }
};

[[maybe_unused]] ::testing::Environment* const g_skipAll =
    ::testing::AddGlobalTestEnvironment(new EngineLibraryUnderAddressSanitizer);
#endif

} // namespace
