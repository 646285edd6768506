#include "qvur/bytewords.h"
#include "qvur/ur.h"

#include "qvcommon/encoding.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <unordered_set>

using namespace qvcommon;
using namespace qvcommon::ur;

namespace {

nlohmann::json fixture(const std::string& name) {
    std::ifstream in(std::string(QV_UR_FIXTURES) + "/" + name);
    EXPECT_TRUE(in.good()) << name;
    return nlohmann::json::parse(in);
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::vector<std::string> partsOf(const Bytes& cbor, int count, std::size_t maxFragment = 120) {
    UREncoder e(UR("bytes", cbor), maxFragment);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(e.nextPart());
    return out;
}

} // namespace

TEST(UR, TypesAndEquality) {
    EXPECT_TRUE(isUrType("crypto-psbt"));
    EXPECT_TRUE(isUrType("a0-9"));
    for (const char* bad : {"", "PSBT", "psbt/", "ps bt", "psbt_1"})
        EXPECT_FALSE(isUrType(bad)) << bad;
    EXPECT_THROW(UR("Bad", {}), URError);
    EXPECT_EQ(UR("psbt", {1, 2}), UR("psbt", {1, 2}));
    EXPECT_NE(UR("psbt", {1, 2}), UR("bytes", {1, 2}));
    std::unordered_set<UR> set{UR("psbt", {1, 2}), UR("psbt", {1, 2}), UR("psbt", {1, 3})};
    EXPECT_EQ(set.size(), 2u);
}

TEST(UREncoder, SinglePartFixtures) {
    for (const auto& c : fixture("single.json")) {
        const UR ur(c["type"].get<std::string>(), fromHex(c["cbor"].get<std::string>()));
        EXPECT_EQ(UREncoder::encode(ur), c["text"].get<std::string>());
        URDecoder d;
        ASSERT_TRUE(d.receivePart(c["text"].get<std::string>()));
        ASSERT_TRUE(d.isSuccess());
        EXPECT_EQ(d.resultMessage(), ur);
    }
}

TEST(UREncoder, MultiPartFixturesByteForByte) {
    for (const char* name : {"series-1.json", "series-121.json", "series-1000.json", "series-11900.json"}) {
        const auto f = fixture(name);
        const Bytes cbor = fromHex(f["cbor"].get<std::string>());
        const auto& parts = f["parts"];
        UREncoder encoder(UR(f["type"].get<std::string>(), cbor));
        EXPECT_EQ(encoder.isSinglePart(), f["fragmentCount"].get<int>() == 1) << name;
        for (std::size_t i = 0; i < parts.size(); ++i)
            ASSERT_EQ(encoder.nextPart(), parts[i].get<std::string>()) << name << " part " << i + 1;
        EXPECT_TRUE(encoder.isComplete());
    }
}

TEST(URDecoder, ReadsEveryFixtureSeries) {
    for (const char* name : {"series-1.json", "series-121.json", "series-1000.json", "series-11900.json"}) {
        const auto f = fixture(name);
        const Bytes cbor = fromHex(f["cbor"].get<std::string>());
        const std::size_t n = f["fragmentCount"].get<std::size_t>();
        // The shuffled series completes exactly at its last text, as it did for the other decoder.
        URDecoder shuffled;
        const auto& texts = f["shuffled"];
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_FALSE(shuffled.isComplete()) << name << " " << i;
            EXPECT_TRUE(shuffled.receivePart(texts[i].get<std::string>())) << name << " " << i;
        }
        ASSERT_TRUE(shuffled.isSuccess()) << name;
        EXPECT_EQ(shuffled.resultMessage().cbor(), cbor);

        // Only the parts beyond n (mixtures) also rebuild it, in upper case as a QR reader may give.
        URDecoder mixed;
        const auto& parts = f["parts"];
        for (std::size_t i = n; i < parts.size() && !mixed.isComplete(); ++i)
            mixed.receivePart(upper(parts[i].get<std::string>()));
        if (n > 1) {
            ASSERT_TRUE(mixed.isSuccess()) << name;
            EXPECT_EQ(mixed.resultMessage().cbor(), cbor);
            EXPECT_EQ(mixed.expectedPartCount(), n);
        }
    }
}

TEST(URDecoder, RefusedTexts) {
    const Bytes cbor(300, 0x42);
    const auto parts = partsOf(cbor, 4);
    // parts[1] is "ur:bytes/2-3/...": rewrite its path while keeping its record.
    const std::string body = parts[1].substr(parts[1].rfind('/') + 1);
    const std::string cases[] = {
        "ur:bytes",                                        // no "/"
        "xr:bytes/" + body,                                // scheme
        "ur:by_tes/" + body,                               // type
        "ur:bytes/2-3/" + body + "/x",                     // three components
        "ur:bytes/0-3/" + body,                            // number 0
        "ur:bytes/2-3-4/" + body,                          // three numbers
        "ur:bytes/2-x/" + body,                            // not a number
        "ur:bytes/-3/" + body,                             // empty number
        "ur:bytes/3-3/" + body,                            // path says 3, record says 2
        "ur:bytes/2-4/" + body,                            // path length differs from the record's
        "ur:bytes/2-3/" + body.substr(0, body.size() - 2), // checksum of the bytewords
        "ur:bytes/99999999999999999999999-3/" + body,      // does not fit
    };
    for (const auto& text : cases) {
        URDecoder d;
        EXPECT_FALSE(d.receivePart(text)) << text;
        EXPECT_FALSE(d.isComplete());
    }
    EXPECT_THROW(URDecoder::parse("ur:psbt"), URError);
    try {
        URDecoder::parse("ur:psbt");
    } catch (const URError& e) {
        EXPECT_EQ(e.kind, URErrorKind::InvalidPathLength);
    }
}

TEST(URDecoder, TypeIsFixedByTheFirstTextAndResultsAreFinal) {
    const Bytes psbt = {0x43, 1, 2, 3};
    URDecoder d;
    const auto parts = partsOf(Bytes(300, 7), 2);
    ASSERT_TRUE(d.receivePart(parts[0]));
    EXPECT_FALSE(d.receivePart("ur:crypto-psbt/" + bytewords::encodeMinimal(psbt)));
    // A single-part text of the fixed type completes the decoder at once.
    ASSERT_TRUE(d.receivePart("ur:bytes/" + bytewords::encodeMinimal(psbt)));
    EXPECT_TRUE(d.isSuccess());
    EXPECT_EQ(d.resultMessage().cbor(), psbt);
    EXPECT_FALSE(d.receivePart("ur:bytes/" + bytewords::encodeMinimal(psbt)));
    EXPECT_FALSE(d.receivePart(parts[1]));

    // Capitals throughout are read as lower case.
    URDecoder caps;
    ASSERT_TRUE(caps.receivePart(upper("ur:psbt/" + bytewords::encodeMinimal(psbt))));
    EXPECT_EQ(caps.resultMessage().type(), "psbt");
}

TEST(URDecoder, ForgedSequenceLengthsAreRefused) {
    // A genuine record re-labelled with a huge count: path and record agree, the data does not.
    const Bytes cbor(300, 9);
    FountainEncoder fountain(cbor);
    FountainEncoderPart part = fountain.nextPart();
    for (const std::uint32_t seqLen : {4000000000u, 4u, 2u}) {
        part.seqLen = seqLen;
        const std::string text = UREncoder::encodePart("bytes", part);
        URDecoder d;
        EXPECT_FALSE(d.receivePart(text)) << text.substr(0, 30);
        EXPECT_FALSE(d.expectedPartCount());
    }
}

TEST(UREncoder, SinglePartEncoderRepeatsTheWholeText) {
    UREncoder e(UR("bytes", Bytes(50, 1)));
    EXPECT_TRUE(e.isSinglePart());
    const std::string first = e.nextPart();
    EXPECT_TRUE(e.isComplete());
    EXPECT_EQ(first, UREncoder::encode(UR("bytes", Bytes(50, 1))));
    EXPECT_EQ(e.nextPart(), first);
}
