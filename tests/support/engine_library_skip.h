#pragma once
// Tests that open the Zcash engine library skip themselves in the AddressSanitizer build. The application
// opens that library with deep binding, so that the engine binds to its own SQLCipher rather than to the
// plain SQLite already in the process under the same function names; AddressSanitizer ends any process
// that opens a library that way, as the library's allocator calls would then bind past the sanitizer's.

#include <gtest/gtest.h>

namespace qv::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kEngineLibraryCannotLoad = true;
#else
inline constexpr bool kEngineLibraryCannotLoad = false;
#endif

inline constexpr const char* kEngineLibrarySkipReason =
    "the Zcash engine library is opened with RTLD_DEEPBIND (its SQLCipher must not bind to the process's "
    "plain SQLite), and AddressSanitizer ends a process that opens a library that way";

} // namespace qv::test

// In a test body or a fixture's SetUp: skips the test where the engine library cannot be loaded.
#define QV_SKIP_WITHOUT_ENGINE_LIBRARY()                                                                     \
    do {                                                                                                     \
        if (::qv::test::kEngineLibraryCannotLoad)                                                            \
            GTEST_SKIP() << ::qv::test::kEngineLibrarySkipReason;                                            \
    } while (false)
