#include "hardware/trezor_host/wire/byte_io.h"

#include <gtest/gtest.h>

using namespace qvtrezor;

TEST(TrezorByteIo, WritesAndReadsBigEndianAndRefusesToReadPastTheEnd)
{
    ByteWriter writer;
    writer.writeUint8(0x3F);
    writer.writeUint16(0x0102);
    writer.writeUint32(0xA0B0C0D0);
    writer.writeBytes(qvcommon::Bytes{7, 8});
    EXPECT_EQ(writer.bytes(), (qvcommon::Bytes{0x3F, 0x01, 0x02, 0xA0, 0xB0, 0xC0, 0xD0, 7, 8}));

    const auto bytes = writer.take();
    ByteReader reader(bytes);
    EXPECT_EQ(reader.readUint8(), 0x3F);
    EXPECT_EQ(reader.readUint16(), 0x0102);
    EXPECT_EQ(reader.readUint32(), 0xA0B0C0D0u);
    EXPECT_THROW(reader.readBytes(3), ByteReaderError);
    EXPECT_EQ(reader.remaining(), 2u) << "a refused read moves nothing";
    EXPECT_THROW(reader.readUint32(), ByteReaderError);
    EXPECT_EQ(reader.readRest(), (qvcommon::Bytes{7, 8}));
    EXPECT_THROW(reader.readUint8(), ByteReaderError);
    EXPECT_THROW(reader.skip(1), ByteReaderError);
    EXPECT_NO_THROW(reader.skip(0));
}
