// Test entry point for code without Qt's event loop: GoogleTest's own, in a home of the program's own.

#include "test_home.h"

#include <gtest/gtest.h>

namespace {

// Before the static initialisers of the tests, which may already look for their folders.
[[gnu::constructor(101)]] void startHome() {
    qv::test::useTemporaryHome();
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
