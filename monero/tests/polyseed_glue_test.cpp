// The wallet layer's polyseed glue: error texts, the seed object's misuse, phrases whose words fit several
// lists, bounded normalisation and the key stretching it hands the codec.

#include "polyseed.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

std::string hexOf(const std::uint8_t* data, std::size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(MoneroPolyseedGlue, ErrorsCarryTheirStatusAndText) {
    const char* texts[] = {"Success",
                           "Wrong number of words in the phrase",
                           "Unknown language or unsupported words",
                           "Checksum mismatch",
                           "Unsupported seed features",
                           "Invalid seed format",
                           "Memory allocation failure",
                           "Unicode normalization failed",
                           "Unknown error"};
    for (std::uint32_t status = 0; status < 9; ++status) {
        const polyseed::error error = polyseed::get_error(status);
        EXPECT_STREQ(error.what(), texts[status]);
        EXPECT_EQ(error.status(), status);
    }
    EXPECT_STREQ(polyseed::get_error(4000).what(), "Unknown error");
}

TEST(MoneroPolyseedGlue, ASeedObjectIsFilledOnceAndEncodesOnlyWhenFilled) {
    qvcommon::SecureString out;
    polyseed::data empty;
    try {
        empty.encode(polyseed::get_lang_by_name("English"), out);
        ADD_FAILURE() << "an empty seed encoded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "invalid object");
    }
    polyseed::data seed;
    seed.create(0);
    try {
        seed.encode(polyseed::get_lang_by_name("Klingon"), out);
        ADD_FAILURE() << "an invalid language encoded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "invalid language");
    }
    try {
        seed.create(0);
        ADD_FAILURE() << "a seed was made twice";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "already initialized");
    }
    EXPECT_THROW(seed.decode("raven tail"), std::runtime_error);
}

TEST(MoneroPolyseedGlue, WordsOfSeveralListsAreReadInTheFirstWhoseCheckWordFits) {
    const struct {
        const char* phrase;
        const char* language;
    } cases[] = {
        // The English reading of these abbreviations fails its check word; the Spanish one holds.
        {"impo sort usua cabi venu nobl oliv clim cont barr marc auto prod vaca torn fati", "Spanish"},
        // Valid in both lists, with one seed: Spanish comes first.
        {"abaco abaco abaco abaco abaco abaco abaco abaco abaco abaco abaco abaco abaco abaco abaco abaco",
         "Spanish"},
        {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
         "abandon "
         "abandon abandon abandon",
         "English"},
    };
    for (const auto& each : cases) {
        polyseed::data seed;
        const polyseed::language found = seed.decode(each.phrase);
        ASSERT_NE(found, nullptr) << each.phrase;
        EXPECT_EQ(found->englishName, each.language) << each.phrase;
    }
}

TEST(MoneroPolyseedGlue, NormalisationIsBoundedByCodePointsNotByBytes) {
    std::array<char, polyseed::kNormBytes> buffer{};
    EXPECT_EQ(polyseed::utf8_nfkd("\xc3\xa9", buffer), 3u);
    EXPECT_EQ(std::string(buffer.data()), "e\xcc\x81");
    EXPECT_EQ(polyseed::utf8_nfc("e\xcc\x81", buffer), 2u);
    EXPECT_EQ(polyseed::utf8_nfkd(repeated("a", 359).c_str(), buffer), 359u);
    try {
        polyseed::utf8_nfkd(repeated("a", 360).c_str(), buffer);
        ADD_FAILURE() << "360 code points fitted";
    } catch (const polyseed::error& e) {
        EXPECT_EQ(e.status(), 7u);
        EXPECT_STREQ(e.what(), "Unicode normalization failed");
    }
    // Hangul decomposes into three-byte jamo: 120 syllables become 240 code points of 720 bytes, more than
    // the longest Korean phrase takes, and still fit.
    EXPECT_EQ(polyseed::utf8_nfkd(repeated("\xea\xb0\x80", 120).c_str(), buffer), 720u);
    EXPECT_THROW(polyseed::utf8_nfkd("\xff", buffer), polyseed::error);
}

TEST(MoneroPolyseedGlue, KeyStretchingIsPbkdf2WithHmacSha256) {
    // RFC 7914, section 11: P = "passwd", S = "salt", c = 1, dkLen = 64.
    std::array<std::uint8_t, 64> key{};
    const std::string password = "passwd";
    const std::string salt = "salt";
    const std::string expected = "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                 "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783";
    for (const std::uint64_t iterations : {std::uint64_t{1}, std::uint64_t{0}}) {
        polyseed::crypto_pbkdf2_sha256(reinterpret_cast<const std::uint8_t*>(password.data()),
                                       password.size(), reinterpret_cast<const std::uint8_t*>(salt.data()),
                                       salt.size(), iterations, key.data(), key.size());
        EXPECT_EQ(hexOf(key.data(), key.size()), expected) << iterations;
    }
}

} // namespace
