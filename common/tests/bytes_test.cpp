#include "qvcommon/bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(SecureWipe, ClearsEveryByte) {
    std::uint8_t buf[32];
    for (auto& b : buf)
        b = 0xA5;
    qvcommon::secureWipe(buf, sizeof buf);
    for (auto b : buf)
        EXPECT_EQ(b, 0);
}

} // namespace
