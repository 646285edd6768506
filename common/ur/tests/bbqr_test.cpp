#include "qvur/bbqr.h"

#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>

using namespace qvcommon;
using namespace qvcommon::ur;

namespace {

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Only the QR alphanumeric set may appear in a frame.
bool alphanumeric(const std::string& frame) {
    static const std::string kSet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    return frame.find_first_not_of(kSet) == std::string::npos;
}

Bytes counting(std::size_t length) {
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return out;
}

} // namespace

TEST(BBQr, FrameShapesBySize) {
    struct Case {
        std::size_t bytes;
        std::vector<std::size_t> contentLengths;
    };
    const Case cases[] = {
        {1, {2}},
        {80, {160}},
        {81, {82, 80}},
        {100, {100, 100}},
        {161, {108, 108, 106}},
        {800, {160, 160, 160, 160, 160, 160, 160, 160, 160, 160}},
    };
    for (const auto& c : cases) {
        const Bytes tx = counting(c.bytes);
        const BBQRPsbt bbqr(tx);
        const auto frames = bbqr.frames();
        ASSERT_EQ(frames.size(), c.contentLengths.size()) << c.bytes;
        std::string joined;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const std::string& frame = frames[i];
            EXPECT_EQ(frame.substr(0, 4), "B$HP");
            EXPECT_EQ(frame.substr(4, 2), bbqrBase36(frames.size()));
            EXPECT_EQ(frame.substr(6, 2), bbqrBase36(i));
            EXPECT_EQ(frame.size() - 8, c.contentLengths[i]) << c.bytes << " frame " << i;
            EXPECT_TRUE(alphanumeric(frame)) << frame;
            joined += frame.substr(8);
        }
        EXPECT_EQ(joined, upper(toHex(tx))) << c.bytes;
    }
}

TEST(BBQr, HeadersAndPayload) {
    const Bytes tx = counting(80);
    const auto frames = BBQRPsbt(tx).frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], "B$HP0100" + upper(toHex(tx)));

    const auto two = BBQRPsbt(counting(100)).frames();
    EXPECT_EQ(two[0].substr(0, 8), "B$HP0200");
    EXPECT_EQ(two[1].substr(0, 8), "B$HP0201");

    EXPECT_EQ(BBQRPsbt(Bytes{0x00, 0xab}).payload(), "00AB");
    EXPECT_EQ(bbqrBase36(10), "0A");
    EXPECT_EQ(bbqrBase36(35), "0Z");
    EXPECT_EQ(bbqrBase36(36), "10");
    EXPECT_EQ(bbqrBase36(1295), "ZZ");
    EXPECT_THROW(bbqrBase36(1296), std::invalid_argument);
}

TEST(BBQr, CurrentFrameWrapsAndLimits) {
    BBQRPsbt bbqr(counting(161));
    bbqr.setCurrentFrame(2);
    EXPECT_EQ(bbqr.qrCodeCurrent(), "02");
    bbqr.advance();
    EXPECT_EQ(bbqr.currentFrame(), 0u);
    EXPECT_EQ(bbqr.asString(), bbqr.frames()[0]);

    EXPECT_THROW(BBQRPsbt(Bytes{}), std::invalid_argument);
    // 1,295 frames of 80 bytes fit; one byte more needs a frame the header cannot count.
    EXPECT_EQ(BBQRPsbt(counting(1295 * 80)).frameCount(), 1295u);
    EXPECT_THROW(BBQRPsbt(counting(1295 * 80 + 1)), std::invalid_argument);
}

// The published headers: three parts of a PSBT read "B$HP0300" to "B$HP0302", and a count past nine is a
// capital letter.
TEST(BBQr, PublishedExampleHeaders) {
    struct Case {
        std::size_t bytes;
        std::vector<std::string> headers;
    };
    const Case cases[] = {
        {161, {"B$HP0300", "B$HP0301", "B$HP0302"}},
        {800, {"B$HP0A00", "B$HP0A01", "B$HP0A02", "B$HP0A03", "B$HP0A04", "B$HP0A05", "B$HP0A06", "B$HP0A07",
               "B$HP0A08", "B$HP0A09"}},
    };
    for (const auto& c : cases) {
        const auto frames = BBQRPsbt(counting(c.bytes)).frames();
        ASSERT_EQ(frames.size(), c.headers.size()) << c.bytes;
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i].substr(0, 8), c.headers[i]) << c.bytes;
    }
    BBQRPsbt five(counting(5 * 80));
    EXPECT_EQ(five.asString().substr(0, 8), "B$HP0500");
    EXPECT_EQ(BBQRPsbt(counting(12 * 80)).frames()[11].substr(0, 8), "B$HP0C0B");
}
