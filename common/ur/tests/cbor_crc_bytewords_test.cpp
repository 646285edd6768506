#include "qvur/bytewords.h"
#include "qvur/cbor.h"
#include "qvur/crc32.h"

#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qvcommon;
using namespace qvcommon::ur;

namespace {

std::string hexOf(const Bytes& b) {
    return toHex(b);
}

} // namespace

TEST(Cbor, HeadsTakeTheShortestForm) {
    const struct {
        std::uint64_t value;
        const char* hex;
    } cases[] = {
        {0, "00"},
        {23, "17"},
        {24, "1818"},
        {255, "18ff"},
        {256, "190100"},
        {65535, "19ffff"},
        {65536, "1a00010000"},
        {4294967295ull, "1affffffff"},
        {4294967296ull, "1b0000000100000000"},
        {std::numeric_limits<std::uint64_t>::max(), "1bffffffffffffffff"},
    };
    for (const auto& c : cases) {
        CBOREncoder e;
        e.encodeUnsigned(c.value);
        EXPECT_EQ(hexOf(e.getBytes()), c.hex) << c.value;
        const Bytes bytes = e.getBytes();
        CBORDecoder d(bytes);
        EXPECT_EQ(d.decodeUnsigned(), c.value);
    }
}

TEST(Cbor, NegativeIntegersAndByteStrings) {
    CBOREncoder e;
    e.encodeInteger(-1);
    e.encodeInteger(-25);
    e.encodeInteger(7);
    e.encodeBytes({});
    EXPECT_EQ(hexOf(e.getBytes()), "203818074"
                                   "0");
    // getBytes hands out independent copies and leaves the encoder usable.
    Bytes first = e.getBytes();
    first[0] = 0xFF;
    e.encodeArraySize(5);
    EXPECT_EQ(hexOf(e.getBytes()), "20381807"
                                   "40"
                                   "85");

    const Bytes empty = fromHex("40");
    CBORDecoder d(empty);
    EXPECT_TRUE(d.decodeBytes().empty());
}

TEST(Cbor, ReaderErrors) {
    const struct {
        const char* hex;
        int op; // 0 unsigned, 1 array size, 2 bytes
        const char* message;
    } cases[] = {
        {"", 0, "Not enough input"},
        {"1c", 0, "Bad additional value"},
        {"1f", 0, "Bad additional value"},
        {"1a000100", 0, "Not enough input"},
        {"40", 0, "Expected majorUnsignedInteger, but found 64"},
        {"20", 0, "Expected majorUnsignedInteger, but found 32"},
        {"00", 1, "Expected majorArray, but found 0"},
        {"00", 2, "Not a byteString"},
        {"4301", 2, "Not enough input"},
        // A 64-bit length near 2^64 must not wrap when checked against the input left.
        {"5bffffffffffffffff00", 2, "Not enough input"},
        {"5bfffffffffffffffe0102", 2, "Not enough input"},
    };
    for (const auto& c : cases) {
        const Bytes in = fromHex(c.hex);
        CBORDecoder d(in);
        try {
            if (c.op == 0)
                d.decodeUnsigned();
            else if (c.op == 1)
                d.decodeArraySize();
            else
                d.decodeBytes();
            ADD_FAILURE() << c.hex << " was read";
        } catch (const CborError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.hex;
        }
    }
}

TEST(Crc32, PublishedValues) {
    EXPECT_EQ(crc32({}), 0u);
    EXPECT_EQ(crc32(view("Wolf")), 0x598c84dcu);
    EXPECT_EQ(crc32(view("123456789")), 0xcbf43926u);
    const auto n = crc32n(view("Wolf"));
    EXPECT_EQ(hexOf(Bytes(n.begin(), n.end())), "598c84dc");
    const Bytes body = fromHex("d99d6ca20150c7098580125e2ab0981253468b2dbc5202c11947da");
    EXPECT_EQ(crc32(body), 0xc904f40bu);
}

TEST(Bytewords, PublishedExample) {
    const Bytes body = fromHex("d99d6ca20150c7098580125e2ab0981253468b2dbc5202c11947da");
    const std::string minimal = "tantjzoeadgdstaslplabghydrpfmkbggufgludprfgmaosecffltnsoaawkbd";
    EXPECT_EQ(bytewords::encodeMinimal(body), minimal);
    EXPECT_EQ(bytewords::decode(minimal), body);
    EXPECT_EQ(bytewords::word(0), "able");
    EXPECT_EQ(bytewords::word(255), "zoom");
    EXPECT_EQ(bytewords::getMinimalWord(0), "ae");
    EXPECT_EQ(bytewords::getMinimalWord(255), "zm");
    // Upper case reads the same.
    std::string upper = minimal;
    for (char& c : upper)
        c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(bytewords::decode(upper), body);
}

TEST(Bytewords, SingleZeroByte) {
    const std::string text = bytewords::encodeMinimal(Bytes{0});
    ASSERT_EQ(text.size(), 10u);
    EXPECT_EQ(text.substr(0, 2), "ae");
    EXPECT_EQ(bytewords::decode(text), Bytes{0});
}

TEST(Bytewords, EveryByteRoundTrips) {
    Bytes all(256);
    for (std::size_t i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(bytewords::decode(bytewords::encodeMinimal(all)), all);
}

TEST(Bytewords, RefusedTexts) {
    const std::string good = bytewords::encodeMinimal(fromHex("0102"));
    ASSERT_EQ(good.substr(0, 4), "adao");
    const std::string badCrc = "ao" + good.substr(2); // body 02 02 under the checksum of 01 02
    const std::string cases[] = {
        good.substr(1),               // odd length
        "qq" + good.substr(2),        // no such word
        "a1" + good.substr(2),        // not a letter
        badCrc,                       // checksum
        bytewords::encodeMinimal({}), // four bytes: an empty body
        "",
    };
    for (const auto& text : cases) {
        try {
            bytewords::decode(text);
            ADD_FAILURE() << text << " was decoded";
        } catch (const bytewords::BytewordsError& e) {
            EXPECT_STREQ(e.what(), "Invalid Bytewords.");
        }
    }
}
