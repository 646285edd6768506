#include "qvcommon/monero_mnemonic.h"

#include "qvcommon/bip39.h"
#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <vector>

using namespace qvcommon;
namespace mm = qvcommon::monero_mnemonic;

namespace {

std::vector<std::string> wordsOf(std::string_view phrase) {
    std::istringstream in{std::string(phrase)};
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

Bytes keyOf(std::uint8_t seed) {
    Bytes key(32);
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(seed * 31 + i * 7);
    key[31] &= 0x0F; // a reduced scalar, as a spend key is
    return key;
}

} // namespace

TEST(MoneroMnemonic, TheTenListsAreDistinctFullListsFoundByNameInAnyCase) {
    ASSERT_EQ(mm::languages().size(), 10u);
    std::set<std::string_view> firstWords;
    for (const mm::Language& language : mm::languages()) {
        const std::set<std::string_view> distinct(language.words->begin(), language.words->end());
        EXPECT_EQ(distinct.size(), mm::kListSize) << language.englishName;
        firstWords.insert((*language.words)[0]);
        EXPECT_EQ(mm::languageByName(language.englishName), &language);
    }
    EXPECT_EQ(firstWords.size(), 10u);
    EXPECT_EQ(mm::languageByName("ENGLISH"), &mm::english());
    EXPECT_EQ(mm::languageByName("chinese (SIMPLIFIED)")->englishName, "Chinese (simplified)");
    EXPECT_EQ(mm::languageByName("Esperanto"), nullptr);
    EXPECT_EQ(mm::languageByName(""), nullptr);
}

TEST(MoneroMnemonic, EveryLanguageRoundTripsAndFindsItsOwnLanguage) {
    for (const mm::Language& language : mm::languages()) {
        for (std::uint8_t seed : {0, 1, 200}) {
            const Bytes key = keyOf(seed);
            const SecureString phrase = mm::encode(key, language);
            const auto words = wordsOf({phrase.data(), phrase.size()});
            ASSERT_EQ(words.size(), 25u) << language.englishName;
            const mm::Language* found = nullptr;
            const SecureBytes back = mm::decode({phrase.data(), phrase.size()}, &found);
            EXPECT_EQ(Bytes(back.begin(), back.end()), key) << language.englishName;
            EXPECT_EQ(found, &language);
        }
    }
}

TEST(MoneroMnemonic, ZeroBytesAreTheFirstWordRepeatedAndTheAllOnesWordGroupDecodes) {
    const SecureString zeros = mm::encode(Bytes(32, 0));
    for (const auto& w : wordsOf({zeros.data(), zeros.size()}))
        EXPECT_EQ(w, (*mm::english().words)[0]);
    // 0xFFFFFFFF is the largest value a word group carries.
    const SecureString ones = mm::encode(Bytes(32, 0xFF));
    const SecureBytes back = mm::decode({ones.data(), ones.size()});
    EXPECT_EQ(Bytes(back.begin(), back.end()), Bytes(32, 0xFF));
}

TEST(MoneroMnemonic, BadPhrasesAreRefusedWithoutNamingAWord) {
    const SecureString good = mm::encode(keyOf(9));
    auto words = wordsOf({good.data(), good.size()});
    const auto& list = *mm::english().words;

    auto wrongCheck = words;
    wrongCheck[24] = wrongCheck[24] == list[0] ? list[1] : list[0];
    auto swapped = words;
    std::swap(swapped[0], swapped[1]);
    auto unknown = words;
    unknown[3] = "notaword";
    auto shortPhrase = words;
    shortPhrase.pop_back();
    // Three word indexes whose combination exceeds 32 bits: w1 = 1625, then the largest offsets.
    auto overflow = words;
    overflow[0] = std::string(list[1625]);
    overflow[1] = std::string(list[1624]);
    overflow[2] = std::string(list[1623]);

    struct Case {
        const char* what;
        std::vector<std::string> words;
    };
    for (const Case& c : std::vector<Case>{{"wrong check word", wrongCheck},
                                           {"swapped words", swapped},
                                           {"unknown word", unknown},
                                           {"24 words", shortPhrase},
                                           {"overflowing group", overflow}}) {
        const std::string phrase = join(c.words);
        EXPECT_FALSE(mm::isValid(phrase)) << c.what;
        try {
            mm::decode(phrase);
            ADD_FAILURE() << c.what;
        } catch (const CryptoError& e) {
            EXPECT_EQ(std::string(e.what()).find("notaword"), std::string::npos);
        }
    }
    EXPECT_THROW(mm::encode(Bytes(31, 1)), CryptoError);
    // Another list's words are not read as English.
    EXPECT_THROW(mm::decode({good.data(), good.size()}, nullptr, mm::languageByName("Dutch")), CryptoError);
    // Extra white space between words is fine.
    EXPECT_TRUE(mm::isValid("  " + join(words) + "\n"));
}

TEST(MoneroMnemonic, ReductionIsModuloTheGroupOrder) {
    const Bytes order = fromHex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    struct Case {
        Bytes in;
        Bytes out;
    };
    Bytes orderPlusFive = order;
    orderPlusFive[0] += 5;
    Bytes below = order;
    below[0] -= 1;
    const Bytes five = [] {
        Bytes b(32, 0);
        b[0] = 5;
        return b;
    }();
    for (const Case& c : std::vector<Case>{{order, Bytes(32, 0)}, {orderPlusFive, five}, {below, below}}) {
        const SecureBytes r = mm::reduceScalar(c.in);
        EXPECT_EQ(Bytes(r.begin(), r.end()), c.out);
    }
    // 2^256 - 1 mod l, worked out with Python's integers.
    const SecureBytes big = mm::reduceScalar(Bytes(32, 0xFF));
    EXPECT_EQ(toHex(Bytes(big.begin(), big.end())),
              "1c95988d7431ecd670cf7d73f45befc6feffffffffffffffffffffffffffff0f");
    EXPECT_THROW(mm::reduceScalar(Bytes(33, 0)), CryptoError);
}

TEST(MoneroMnemonic, TheBip39LegacySeedDependsOnThePassphraseAndIsAValidEnglishPhrase) {
    const std::string mnemonic = "abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                                 "abandon abandon about";
    const SecureString plain = mm::legacySeedFromBip39(mnemonic);
    const SecureString again = mm::legacySeedFromBip39(mnemonic, "");
    const SecureString salted = mm::legacySeedFromBip39(mnemonic, "TREZOR");
    EXPECT_EQ(plain, again);
    EXPECT_NE(plain, salted);
    const mm::Language* found = nullptr;
    const SecureBytes key = mm::decode({plain.data(), plain.size()}, &found);
    EXPECT_EQ(found, &mm::english());
    // A reduced scalar: below the group order, so its top byte is at most 0x10.
    EXPECT_LE(key[31], 0x10);
}
