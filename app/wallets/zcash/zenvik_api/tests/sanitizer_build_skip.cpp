// The sanitizer build cannot run this program: nearly every test here opens an engine library, the
// stand-in or the real one, the way the application does (see engine_library_skip.h).

#include "engine_library_skip.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class EngineLibraryUnderAddressSanitizer : public ::testing::Environment {
public:
    void SetUp() override {
        // A skip here runs no test and prints no per-test mark: the mark printed makes CTest count the
        // test as skipped rather than passed.
        std::printf("[  SKIPPED ] %s\n", qv::test::kEngineLibrarySkipReason);
        GTEST_SKIP() << qv::test::kEngineLibrarySkipReason;
    }
};

[[maybe_unused]] ::testing::Environment* const g_skipAll =
    qv::test::kEngineLibraryCannotLoad
        ? ::testing::AddGlobalTestEnvironment(new EngineLibraryUnderAddressSanitizer)
        : nullptr;

} // namespace
