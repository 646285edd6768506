#include "qvcommon/hash.h"
#include "qvcommon/thread_state.h"

#include <openssl/err.h>

#include <gtest/gtest.h>

#include <thread>

namespace qvcommon {
namespace {

TEST(ThreadCryptoState, AReleasedThreadHasAnEmptyErrorQueueAndStillHashes) {
    unsigned long left = 1;
    bool hashes = false;
    std::thread worker([&] {
        {
            ThreadCryptoStateRelease release;
            ERR_raise(ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT);
            ASSERT_NE(ERR_peek_error(), 0UL);
        }
        left = ERR_peek_error();
        const Hash256 digest = sha256(view("abc"));
        hashes = digest[0] == 0xba && digest[31] == 0xad;
        releaseThreadCryptoState();
    });
    worker.join();
    EXPECT_EQ(left, 0UL);
    EXPECT_TRUE(hashes);
}

} // namespace
} // namespace qvcommon
