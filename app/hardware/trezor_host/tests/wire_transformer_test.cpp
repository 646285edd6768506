#include "hardware/trezor_host/messages/common_messages.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/wire/byte_io.h"
#include "hardware/trezor_host/wire/crc32.h"
#include "hardware/trezor_host/wire/trezor_package.h"
#include "hardware/trezor_host/wire/trezor_transformer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace qvtrezor;
using qvcommon::Bytes;

namespace {

Bytes thpFrame(std::uint8_t control, const Bytes& payload, std::uint16_t channel = 0x1234) {
    ByteWriter writer;
    ThpHeaders{control, channel, static_cast<std::uint16_t>(payload.size() + 4)}.writeTo(writer);
    writer.writeBytes(payload);
    writeCrc32(writer);
    return writer.take();
}

Bytes v1Frame(std::uint16_t type, const Bytes& payload) {
    ByteWriter writer;
    writer.writeBytes(Bytes{0x3F, 0x23, 0x23});
    writer.writeUint16(type);
    writer.writeUint32(static_cast<std::uint32_t>(payload.size()));
    writer.writeBytes(payload);
    return writer.take();
}

} // namespace

TEST(CrcValidator, PassesGoodFramesAndRefusesBadCrcsErrorFramesAndShortFrames) {
    const CrcValidator validator;
    const Bytes good = thpFrame(0x14, {1, 2, 3, 4});
    Bytes corrupt = good;
    corrupt[6] ^= 0x01;
    ASSERT_EQ(good.size(), 13u);
    Bytes badCrc = good;
    badCrc[12] ^= 0x80; // the last CRC byte of a 13-byte frame
    Bytes padded = good;
    padded.insert(padded.end(), 7, 0);

    struct Case {
        const char* what;
        std::vector<Bytes> chunks;
        std::optional<Bytes> output;
        std::string failure;
    };
    const Case cases[] = {
        {"whole frame", {good}, good, {}},
        {"frame in chunks",
         {Bytes(good.begin(), good.begin() + 3), Bytes(good.begin() + 3, good.end())},
         good,
         {}},
        {"padding kept", {padded}, padded, {}},
        {"empty payload", {thpFrame(0x20, {})}, thpFrame(0x20, {}), {}},
        // Only the raw byte 0x42 is an error frame, not 0x42 with an acknowledgement bit.
        {"0x4A is no error frame", {thpFrame(0x4A, {5})}, thpFrame(0x4A, {5}), {}},
        {"payload changed", {corrupt}, std::nullopt, "Crc Missmatch"},
        {"CRC changed", {badCrc}, std::nullopt, "Crc Missmatch"},
        {"device locked",
         {thpFrame(0x42, {*code(TrezorChannelError::deviceLocked)})},
         std::nullopt,
         "TrezorChannelException(ThpDeviceLocked)"},
        {"busy",
         {thpFrame(0x42, {*code(TrezorChannelError::busy), 0})},
         std::nullopt,
         "TrezorChannelException(ThpTransportBusy)"},
        {"empty error frame", {thpFrame(0x42, {})}, std::nullopt, "TrezorChannelException(ThpUnknownError)"},
        {"unknown code", {thpFrame(0x42, {0xEE})}, std::nullopt, "TrezorChannelException(ThpUnknownError)"},
    };
    for (const auto& c : cases) {
        std::optional<Bytes> output;
        std::string failure;
        try {
            output = validator.onTransform(c.chunks);
        } catch (const CrcMismatchError& error) {
            failure = error.what();
        } catch (const TrezorChannelException& error) {
            failure = error.what();
        }
        EXPECT_EQ(output, c.output) << c.what;
        EXPECT_EQ(failure, c.failure) << c.what;
    }
    try {
        validator.onTransform({thpFrame(0x42, {})});
        ADD_FAILURE() << "an error frame passed";
    } catch (const TrezorChannelException& error) {
        EXPECT_EQ(error.error(), TrezorChannelError::unknown);
    }

    const std::vector<Bytes> shortFrames[] = {
        {},
        {Bytes{0x14, 0x12, 0x34, 0x00}},
        {Bytes(good.begin(), good.end() - 1)},
        {Bytes{0x14, 0x12, 0x34, 0x00, 0x03, 0, 0, 0, 0}},
    };
    for (const auto& chunks : shortFrames)
        EXPECT_THROW(validator.onTransform(chunks), ByteReaderError);
}

TEST(V1Transformer, PassesAnswersWithTheirPaddingAndRaisesFailures) {
    const V1Transformer transformer;
    Bytes padded = v1Frame(17, {1, 2, 3});
    padded.insert(padded.end(), 50, 0);
    EXPECT_EQ(transformer.onTransform({padded}), padded);
    EXPECT_EQ(transformer.onTransform(
                  {Bytes(padded.begin(), padded.begin() + 10), Bytes(padded.begin() + 10, padded.end())}),
              padded);

    struct Case {
        std::optional<FailureType> code;
        std::optional<std::string> message;
        int number;
        std::string text;
    };
    const Case cases[] = {
        {FailureType::Failure_InvalidProtocol, std::string("THP only"), 17,
         "TrezorFailureException(17, THP only)"},
        {std::nullopt, std::string("no code"), 1, "TrezorFailureException(1, no code)"},
        {FailureType::Failure_ActionCancelled, std::nullopt, 4, "TrezorFailureException(4, )"},
    };
    for (const auto& c : cases) {
        Bytes frame = v1Frame(3, Failure(c.code, c.message).toBuffer());
        frame.insert(frame.end(), 9, 0);
        try {
            transformer.onTransform({frame});
            ADD_FAILURE() << "a Failure passed: " << c.text;
        } catch (const TrezorFailureException& error) {
            EXPECT_EQ(error.code(), c.number);
            EXPECT_EQ(error.message(), c.message.value_or(""));
            EXPECT_EQ(std::string(error.what()), c.text);
        }
    }

    const Bytes announcesMore = [] {
        Bytes frame = v1Frame(17, Bytes(20, 1));
        frame.resize(frame.size() - 1);
        return frame;
    }();
    for (const auto& chunks : {std::vector<Bytes>{}, std::vector<Bytes>{Bytes{0x3F, 0x23, 0x23, 0, 3, 0, 0}},
                               std::vector<Bytes>{announcesMore}})
        EXPECT_THROW(transformer.onTransform(chunks), ByteReaderError);
}
