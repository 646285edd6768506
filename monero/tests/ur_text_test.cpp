// The UR text of the air-gapped exchange, written and read back, against the decoder's rules.

#include "ur_text.h"

#include "qvur/cbor.h"
#include "qvur/ur.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using Monero::readUrText;
using Monero::UrTextError;
using Monero::writeUrText;
namespace ur = qvcommon::ur;

namespace {

std::string payloadOf(std::size_t size, char seed = 'a') {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>(seed + i * 7 % 251);
    return out;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return out;
        at = end + 1;
    }
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator = "\n") {
    std::string out;
    for (const std::string& part : parts)
        out += separator + part;
    return out;
}

// The CBOR a UR text carries, read with the plain decoder.
qvcommon::Bytes cborOf(const std::string& text) {
    ur::URDecoder decoder;
    for (const std::string& line : linesOf(text))
        decoder.receivePart(line);
    EXPECT_TRUE(decoder.isSuccess());
    return decoder.isSuccess() ? decoder.resultMessage().cbor() : qvcommon::Bytes{};
}

std::string textOfCbor(const qvcommon::Bytes& cbor) {
    return "\n" + ur::UREncoder::encode(ur::UR("xmr-output", cbor));
}

std::string errorOf(const std::string& text) {
    try {
        readUrText(text);
    } catch (const UrTextError& e) {
        return std::string("ur: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("cbor: ") + e.what();
    }
    return "read";
}

} // namespace

TEST(MoneroUrText, APayloadThatFitsOneFragmentIsOneSinglePartUr) {
    const std::string payload = payloadOf(40);
    const std::string text = writeUrText("xmr-output", payload, 100);
    ASSERT_EQ(text.rfind("\nur:xmr-output/", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(std::count(text.begin(), text.end(), '/'), 1) << "no sequence component";
    const qvcommon::Bytes cbor = cborOf(text);
    ASSERT_EQ(cbor.size(), 42u);
    EXPECT_EQ(cbor[0], 0x40 + 24) << "a one-byte length follows";
    EXPECT_EQ(cbor[1], 40);
    EXPECT_EQ(std::string(cbor.begin() + 2, cbor.end()), payload) << "the payload right after the head";
    EXPECT_EQ(readUrText(text), payload);
}

TEST(MoneroUrText, ALargerPayloadGivesEachFragmentOnceInOrderEachAfterALineFeed) {
    struct Case {
        std::size_t payload, maxFragment, parts;
    };
    // 1003 bytes of CBOR in fragments of at most 100: eleven; a maximum under ten still cuts pieces of
    // about ten bytes (102 bytes of CBOR into ten); a maximum of zero too.
    for (const Case c : {Case{1000, 100, 11}, Case{100, 1, 10}, Case{100, 0, 10}, Case{400, 120, 4}}) {
        const std::string payload = payloadOf(c.payload);
        const std::string text = writeUrText("xmr-keyimage", payload, c.maxFragment);
        ASSERT_EQ(text.front(), '\n');
        ASSERT_NE(text.back(), '\n');
        const std::vector<std::string> lines = linesOf(text);
        ASSERT_EQ(lines.size(), c.parts + 1) << c.payload;
        EXPECT_EQ(lines[0], "");
        for (std::size_t i = 1; i <= c.parts; ++i)
            EXPECT_EQ(lines[i].rfind(
                          "ur:xmr-keyimage/" + std::to_string(i) + "-" + std::to_string(c.parts) + "/", 0),
                      0u)
                << lines[i];
        EXPECT_EQ(readUrText(text), payload);
    }
}

TEST(MoneroUrText, TheByteStringHeadIsTheShortestForItsLength) {
    struct Case {
        std::size_t length;
        std::vector<std::uint8_t> head;
    };
    for (const Case& c : {Case{9, {0x49}}, Case{23, {0x57}}, Case{24, {0x58, 24}}, Case{255, {0x58, 0xff}},
                          Case{256, {0x59, 0x01, 0x00}}, Case{65535, {0x59, 0xff, 0xff}},
                          Case{65536, {0x5a, 0x00, 0x01, 0x00, 0x00}}}) {
        const std::string payload = payloadOf(c.length);
        const std::string text = writeUrText("xmr-txsigned", payload, 2000);
        const qvcommon::Bytes cbor = cborOf(text);
        ASSERT_EQ(cbor.size(), c.head.size() + c.length);
        EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), cbor.begin())) << c.length;
        EXPECT_EQ(readUrText(text), payload);
    }
    EXPECT_THROW(writeUrText("xmr-output", payloadOf(8), 100), std::exception) << "under ten bytes of CBOR";
}

TEST(MoneroUrText, PartsAreReadInAnyOrderOnceEachAndAnIncompleteTextFails) {
    const std::string payload = payloadOf(700, 'k');
    std::vector<std::string> parts = linesOf(writeUrText("xmr-output", payload, 60));
    parts.erase(parts.begin());
    ASSERT_GT(parts.size(), 3u);
    const std::string other = payloadOf(300, 'q');
    std::vector<std::string> otherParts = linesOf(writeUrText("xmr-txunsigned", other, 60));
    otherParts.erase(otherParts.begin());

    std::vector<std::string> reversed(parts.rbegin(), parts.rend());
    std::vector<std::string> twice;
    for (const std::string& part : parts)
        twice.insert(twice.end(), {part, part});
    std::vector<std::string> missing = parts;
    missing.erase(missing.begin() + 2);
    std::vector<std::string> upper = parts;
    for (std::string& part : upper)
        std::transform(part.begin(), part.end(), part.begin(), [](char c) { return char(std::toupper(c)); });
    std::vector<std::string> withNoise = {"", "hello", "ur:", "ur:xmr-output/9-9/abc"};
    withNoise.insert(withNoise.end(), parts.begin(), parts.end());
    std::vector<std::string> firstTypeWins = {parts[0]};
    firstTypeWins.insert(firstTypeWins.end(), otherParts.begin(), otherParts.end());
    firstTypeWins.insert(firstTypeWins.end(), parts.begin() + 1, parts.end());
    std::vector<std::string> otherFirst = otherParts;
    otherFirst.insert(otherFirst.end(), parts.begin(), parts.end());

    struct Case {
        const char* name;
        std::string text;
        std::string result;
    };
    const std::string incomplete = "ur: file ended but ur didn't complete";
    for (const Case& c :
         {Case{"in order", joined(parts), "read"}, Case{"reversed", joined(reversed), "read"},
          Case{"each twice", joined(twice), "read"},
          Case{"no leading line feed", joined(parts).substr(1), "read"},
          Case{"upper case", joined(upper), "read"}, Case{"other lines", joined(withNoise), "read"},
          Case{"the first type wins", joined(firstTypeWins), "read"},
          Case{"one part missing", joined(missing), incomplete},
          Case{"carriage returns", joined(parts, "\r\n"), incomplete}, Case{"empty", "", incomplete}}) {
        EXPECT_EQ(errorOf(c.text), c.result) << c.name;
        if (c.result == "read") {
            EXPECT_EQ(readUrText(c.text), payload) << c.name;
        }
    }
    EXPECT_EQ(readUrText(joined(otherFirst)), other) << "the other UR came first";
}

TEST(MoneroUrText, ThePayloadMustBeOneWholeByteStringAtTheStart) {
    struct Case {
        const char* name;
        qvcommon::Bytes cbor;
        std::string result;
    };
    qvcommon::Bytes map = {0xa1, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    qvcommon::Bytes text = {0x6b, 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    qvcommon::Bytes shortString = {0x58, 40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    qvcommon::Bytes shortHead = {0x5b, 0, 0, 0};
    qvcommon::Bytes indefinite = {0x5f, 0x41, 1, 0xff, 0, 0, 0, 0, 0, 0, 0};
    qvcommon::Bytes trailing = {0x4a, 'p', 'a', 'y', 'l', 'o', 'a', 'd', '!', '!', '!', 0xa0, 0xff};
    for (const Case& c :
         {Case{"a map", map, "cbor: not ByteString"}, Case{"a text string", text, "cbor: not ByteString"},
          Case{"an indefinite length", indefinite, "cbor: not ByteString"},
          Case{"cut short", shortString, "cbor: not enough input"},
          Case{"a head cut short", shortHead, "cbor: not enough input"},
          Case{"bytes after it", trailing, "read"}})
        EXPECT_EQ(errorOf(textOfCbor(c.cbor)), c.result) << c.name;
    EXPECT_EQ(readUrText(textOfCbor(trailing)), "payload!!!");
}

TEST(MoneroUrText, AMessageThatFailsItsChecksumGivesTheDecodersText) {
    const qvcommon::Bytes cbor(300, 0x5a);
    ur::FountainEncoder fountain(cbor, 50);
    std::string text;
    for (std::size_t i = 0; i < fountain.seqLen(); ++i) {
        ur::FountainEncoderPart part = fountain.nextPart();
        part.checksum ^= 1;
        text += "\n" + ur::UREncoder::encodePart("xmr-output", part);
    }
    EXPECT_EQ(errorOf(text), std::string("ur: ") + ur::toString(ur::URErrorKind::InvalidChecksum));
}

TEST(MoneroUrText, TheTextIsTheIndependentImplementationsPartForPartAndItsPartsAreRead) {
    std::ifstream in(std::string(QV_UR_FIXTURES) + "/monero-parts.json");
    ASSERT_TRUE(in.good());
    const nlohmann::json cases = nlohmann::json::parse(in);
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        const std::string hex = c["payload"];
        std::string payload;
        for (std::size_t i = 0; i < hex.size(); i += 2)
            payload += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        std::string expected;
        for (const auto& part : c["parts"])
            expected += "\n" + part.get<std::string>();
        const std::string type = c["type"];
        // With a maximum of ten or less the JavaScript encoder allows one fragment more than ours (it rounds
        // the length over ten up where ours rounds it down): its parts still read.
        const std::size_t maxFragment = c["maxFragment"];
        if (maxFragment > 10) {
            EXPECT_EQ(writeUrText(type, payload, maxFragment), expected) << type << " " << hex.size();
        }
        std::vector<std::string> parts = c["parts"];
        std::reverse(parts.begin(), parts.end());
        EXPECT_EQ(readUrText(joined(parts)), payload) << type;
    }
}
