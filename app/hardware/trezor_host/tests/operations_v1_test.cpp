#include "hardware/trezor_host/operations/trezor_v1_operation.h"

#include <gtest/gtest.h>

using namespace qvtrezor;

TEST(TrezorV1Operation, WritesTheVersionOneFrameAndReadsExactlyTheAnnouncedPayload) {
    TrezorV1Operation operation(0x0037, {0xAA, 0xBB});
    ByteWriter writer;
    EXPECT_EQ(operation.write(writer),
              (qvcommon::Bytes{0x3F, 0x23, 0x23, 0x00, 0x37, 0x00, 0x00, 0x00, 0x02, 0xAA, 0xBB}));

    // 64 + 63 bytes of packets holding a 100-byte payload: the padding stays unread.
    qvcommon::Bytes answer = {0x3F, 0x23, 0x23, 0x00, 0x11, 0x00, 0x00, 0x00, 100};
    for (int i = 0; i < 100; ++i)
        answer.push_back(static_cast<std::uint8_t>(i));
    answer.resize(64 + 63, 0);
    ByteReader reader(answer);
    const TrezorResponse response = operation.read(reader);
    EXPECT_EQ(response.messageType, 17);
    ASSERT_EQ(response.payload.size(), 100u);
    EXPECT_EQ(response.payload.back(), 99);

    for (const qvcommon::Bytes& shortAnswer :
         {qvcommon::Bytes{0x3F, 0x23, 0x23, 0x00, 0x11, 0x00, 0x00, 0x00, 3, 1, 2},
          qvcommon::Bytes{0x3F, 0x23}}) {
        ByteReader shortReader(shortAnswer);
        EXPECT_THROW(operation.read(shortReader), ByteReaderError);
    }
}
