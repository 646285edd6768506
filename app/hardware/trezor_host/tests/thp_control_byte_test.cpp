#include "hardware/trezor_host/thp_control_byte.h"

#include <gtest/gtest.h>

#include <optional>

using namespace qvtrezor;

TEST(THPControlByte, DecodesBaseValuesWithTheirSequenceAndAcknowledgementBits)
{
    struct Case {
        std::uint8_t byte;
        std::optional<THPControlByte> member;
    };
    const Case cases[] = {
        {0x00, THPControlByte::handshakeInitReq}, {0x01, THPControlByte::handshakeInitRes},
        {0x12, THPControlByte::handshakeCompReq}, {0x13, THPControlByte::handshakeCompRes},
        {0x14, THPControlByte::encrypted},        {0x0C, THPControlByte::encrypted},
        {0x20, THPControlByte::ackMessage},       {0x28, THPControlByte::ackMessage},
        {0x40, THPControlByte::channelAllocationReq}, {0x42, THPControlByte::error},
        {0x44, THPControlByte::pong},             {0x30, std::nullopt},
        {0x80, std::nullopt},                     {0x05, std::nullopt},
        {0x45, std::nullopt},                     {0xFF, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeControlByte(c.byte), c.member) << int(c.byte);
    EXPECT_EQ(toString(THPControlByte::ackMessage), "THPControlByte.ackMessage");
}

TEST(TrezorChannelError, CodesRoundTripAndAnythingElseIsUnknown)
{
    for (auto error : {TrezorChannelError::busy, TrezorChannelError::unallocatedChannel,
                       TrezorChannelError::decryptionFailed, TrezorChannelError::deviceLocked}) {
        ASSERT_TRUE(code(error).has_value());
        EXPECT_EQ(channelErrorFromCode(*code(error)), error);
    }
    EXPECT_FALSE(code(TrezorChannelError::unknown).has_value());
    EXPECT_EQ(channelErrorFromCode(0), TrezorChannelError::unknown);
    EXPECT_EQ(channelErrorFromCode(0xEE), TrezorChannelError::unknown);
    EXPECT_EQ(message(TrezorChannelError::deviceLocked), "ThpDeviceLocked");
    EXPECT_EQ(message(TrezorChannelError::unknown), "ThpUnknownError");
    EXPECT_EQ(toString(TrezorChannelError::unallocatedChannel), "TrezorChannelError.unallocatedChannel");
}
