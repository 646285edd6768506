#include "hardware/trezor_host/messages/common_messages.h"
#include "hardware/trezor_host/messages/management_messages.h"
#include "hardware/trezor_host/messages/trezor_exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace qvtrezor {
namespace {

using Bytes = qvcommon::Bytes;

TEST(ManagementMessages, SentMessagesEncodeOnlyWhatIsGiven) {
    struct Case {
        Bytes encoded;
        Bytes expected;
    };
    const std::vector<Case> cases{
        {Initialize().toBuffer(), {}},
        {GetFeatures().toBuffer(), {}},
        {ButtonAck().toBuffer(), {}},
        {PassphraseAck(std::string()).toBuffer(), {0x0A, 0x00}},
        {PassphraseAck(std::string("ab")).toBuffer(), {0x0A, 0x02, 'a', 'b'}},
        {PassphraseAck(std::nullopt, true).toBuffer(), {0x18, 0x01}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].encoded, cases[i].expected) << "case " << i;
}

TEST(ManagementMessages, FeaturesReadsItsThreeFieldsAndSkipsTheRest) {
    // Field 1 (a string), 35 session id, 36 passphrase-always-on-device, 44 internal model, 62 (a
    // varint), and a field no definition has (a fixed64 under 100).
    const Bytes wire{0x0A, 0x03, 'a',  'b',  'c',  0x9A, 0x02, 0x02, 0x01, 0x02, 0xA0,
                     0x02, 0x01, 0xE2, 0x02, 0x04, 'T',  '3',  'W',  '1',  0xF0, 0x03,
                     0x01, 0xA1, 0x06, 1,    2,    3,    4,    5,    6,    7,    8};
    const Features features = Features::fromBuffer(wire);
    EXPECT_EQ(features.sessionId, (Bytes{0x01, 0x02}));
    EXPECT_EQ(features.passphraseAlwaysOnDevice, true);
    EXPECT_EQ(features.internalModel, "T3W1");

    const Features empty = Features::fromBuffer(Bytes{});
    EXPECT_FALSE(empty.sessionId);
    EXPECT_FALSE(empty.passphraseAlwaysOnDevice);
    EXPECT_FALSE(empty.internalModel);
}

TEST(ManagementMessages, MalformedFeaturesIsAProtocolError) {
    // An unknown field whose length runs past the end, and a truncated tag.
    for (const Bytes& wire : {Bytes{0x0A, 0x09, 'a'}, Bytes{0x9A}})
        EXPECT_THROW(Features::fromBuffer(wire), TrezorProtocolException);
}

TEST(ManagementMessages, FailureRoundTripsThroughItsEncoding) {
    const Failure failure(FailureType::Failure_InvalidProtocol, std::string("thp only"));
    const Bytes wire = failure.toBuffer();
    EXPECT_EQ(wire, (Bytes{0x08, 0x11, 0x12, 0x08, 't', 'h', 'p', ' ', 'o', 'n', 'l', 'y'}));
    const Failure back = Failure::fromBuffer(wire);
    EXPECT_EQ(back.code(), FailureType::Failure_InvalidProtocol);
    EXPECT_EQ(back.message(), "thp only");
    EXPECT_EQ(toString(back.code()), "FailureType.Failure_InvalidProtocol");
}

} // namespace
} // namespace qvtrezor
