#include "qvur/crc32.h"
#include "qvur/fountain.h"

#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qvcommon;
using namespace qvcommon::ur;

namespace {

Xoshiro256 wolf() {
    return Xoshiro256::fromBytes(view("Wolf"));
}

// The published test message: bytes drawn from the "Wolf" generator.
Bytes makeMessage(std::size_t length) {
    Xoshiro256 rng = wolf();
    Bytes out(length);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng.nextDouble() * 256);
    return out;
}

} // namespace

TEST(Xoshiro, PublishedSequences) {
    const std::vector<int> expectedMod100 = {
        42, 81, 85, 8,  82, 84, 76, 73, 70, 88, 2,  74, 40, 48, 77, 54, 88, 7,  5,  88, 37, 25, 82, 13, 69,
        59, 30, 39, 11, 82, 19, 99, 45, 87, 30, 15, 32, 22, 89, 44, 92, 77, 29, 78, 4,  92, 44, 68, 92, 69,
        1,  42, 89, 50, 37, 84, 63, 34, 32, 3,  17, 62, 40, 98, 82, 89, 24, 43, 85, 39, 15, 3,  99, 29, 20,
        42, 27, 10, 85, 66, 50, 35, 69, 70, 70, 74, 30, 13, 72, 54, 11, 5,  70, 55, 91, 52, 10, 43, 43, 52};
    Xoshiro256 rng = wolf();
    for (const int e : expectedMod100)
        EXPECT_EQ(static_cast<int>(rng.next() % 100), e);

    // Seeded from a CRC-32, as the fragment chooser seeds it.
    const auto seed = crc32n(view("Wolf"));
    Xoshiro256 fromCrc = Xoshiro256::fromBytes(seed);
    const int expectedCrc[] = {88, 44, 94, 74, 0, 99, 7, 77, 68, 35, 47, 78, 19, 21, 50, 15, 42, 36, 91, 11};
    for (const int e : expectedCrc)
        EXPECT_EQ(static_cast<int>(fromCrc.next() % 100), e);

    EXPECT_EQ(toHex(makeMessage(10)), "916ec65cf77cadf55cd7");
}

TEST(RandomSampler, PublishedSamples) {
    const RandomSampler sampler({1, 2, 4, 8});
    Xoshiro256 rng = wolf();
    const int expected[] = {3, 3, 3, 3, 3, 3, 3, 0, 2, 3, 3, 3, 3, 1, 2, 2, 1, 3, 3, 2, 3, 3, 1, 1, 2,
                            1, 1, 3, 1, 3, 1, 2, 0, 2, 1, 0, 3, 3, 3, 1, 3, 3, 3, 3, 1, 3, 2, 3, 2, 2};
    for (const int e : expected)
        EXPECT_EQ(static_cast<int>(sampler.next([&rng] { return rng.nextDouble(); })), e);
}

TEST(FountainUtils, ShuffleDegreeAndChooserMatchThePublishedVectors) {
    const std::vector<std::uint32_t> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Xoshiro256 rng = wolf();
    EXPECT_EQ(shuffled(values, rng), (std::vector<std::uint32_t>{6, 4, 9, 3, 10, 5, 7, 8, 1, 2}));

    const Bytes message = makeMessage(1024);
    const std::size_t fragmentLength = FountainEncoder::fragmentLength(message.size(), 100);
    const auto fragments = FountainEncoder::partitionMessage(message, fragmentLength);
    ASSERT_EQ(fragments.size(), 11u);
    EXPECT_EQ(toHex(fragments.back()).substr(toHex(fragments.back()).size() - 20), std::string(20, '0'));

    Xoshiro256 degreeRng = wolf();
    const int degrees[] = {7, 9, 2, 1, 4, 2, 1, 1, 3, 10, 7, 1, 1, 4, 3, 8, 6, 2, 3, 2, 1, 1, 4, 5, 8};
    for (const int d : degrees)
        EXPECT_EQ(static_cast<int>(chooseDegree(fragments.size(), degreeRng)), d);

    const std::uint32_t checksum = crc32(message);
    const std::vector<IndexSet> expected = {{0},
                                            {1},
                                            {2},
                                            {3},
                                            {4},
                                            {5},
                                            {6},
                                            {7},
                                            {8},
                                            {9},
                                            {10},
                                            {9},
                                            {2, 5, 6, 8, 9, 10},
                                            {8},
                                            {1, 5},
                                            {1},
                                            {0, 2, 4, 5, 8, 10},
                                            {5},
                                            {2},
                                            {2},
                                            {0, 1, 3, 4, 5, 7, 9, 10},
                                            {0, 1, 2, 3, 5, 6, 8, 9, 10},
                                            {0, 2, 4, 5, 7, 8, 9, 10},
                                            {3, 5},
                                            {4},
                                            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                                            {0, 1, 3, 4, 5, 6, 7, 9, 10},
                                            {6},
                                            {5, 6},
                                            {7}};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(chooseFragments(static_cast<std::uint32_t>(i + 1), 11, checksum), expected[i]) << i + 1;
}

TEST(FountainUtils, LargeShufflesMatchPlainRemoval) {
    // Counts above the small-array path go through the tree; both must draw the same order.
    for (const std::uint32_t n : {257u, 1000u, 4099u}) {
        std::vector<std::uint32_t> items(n);
        for (std::uint32_t i = 0; i < n; ++i)
            items[i] = i * 3 + 1;
        Xoshiro256 a = wolf();
        Xoshiro256 b = wolf();
        std::vector<std::uint32_t> remaining = items;
        std::vector<std::uint32_t> expected;
        while (!remaining.empty()) {
            const auto k = static_cast<std::size_t>(b.nextDouble() * static_cast<double>(remaining.size()));
            expected.push_back(remaining[k]);
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(k));
        }
        EXPECT_EQ(shuffled(items, a), expected) << n;
    }
}

TEST(FountainUtils, MixedChoicesAreTheSortedHeadOfThePlainShuffle) {
    // A mixed part names the first `degree` entries of the shuffle of 0..n-1 drawn from the same
    // generator, sorted; small counts and the tree path alike.
    const std::uint32_t checksum = 0x01020304;
    for (const std::uint32_t n : {2u, 11u, 100u, 256u, 257u, 1000u}) {
        std::vector<std::uint32_t> all(n);
        for (std::uint32_t i = 0; i < n; ++i)
            all[i] = i;
        for (std::uint32_t seqNum = n + 1; seqNum <= n + 150; ++seqNum) {
            const auto seq = intToBytes(seqNum);
            const auto sum = intToBytes(checksum);
            Bytes seed(seq.begin(), seq.end());
            seed.insert(seed.end(), sum.begin(), sum.end());
            Xoshiro256 rng = Xoshiro256::fromBytes(seed);
            const std::size_t degree = chooseDegree(n, rng);
            IndexSet expected = shuffled(all, rng);
            expected.resize(degree);
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(chooseFragments(seqNum, n, checksum), expected) << n << " " << seqNum;
        }
    }
}

TEST(FountainEncoder, FragmentShapes) {
    const struct {
        std::size_t length, fragmentLength, count;
    } cases[] = {{5, 5, 1},     {100, 100, 1},  {120, 120, 1},    {121, 61, 2},
                 {300, 100, 3}, {1000, 112, 9}, {11900, 119, 100}};
    for (const auto& c : cases) {
        const FountainEncoder e(Bytes(c.length, 7));
        EXPECT_EQ(e.fragmentLength(), c.fragmentLength) << c.length;
        EXPECT_EQ(e.seqLen(), c.count) << c.length;
        EXPECT_EQ(e.isSinglePart(), c.count == 1);
    }
    EXPECT_THROW(FountainEncoder(Bytes{}), std::invalid_argument);
}

TEST(FountainEncoder, PublishedParts) {
    const Bytes message = makeMessage(256);
    FountainEncoder encoder(message, 30);
    const char* expected[] = {
        "8501091901001a0167aa07581d916ec65cf77cadf55cd7f9cda1a1030026ddd42e905b77adc36e4f2d3c",
        "8502091901001a0167aa07581dcba44f7f04f2de44f42d84c374a0e149136f25b01852545961d55f7f7a",
        "8503091901001a0167aa07581d8cde6d0e2ec43f3b2dcb644a2209e8c9e34af5c4747984a5e873c9cf5f",
        "8504091901001a0167aa07581d965e25ee29039fdf8ca74f1c769fc07eb7ebaec46e0695aea6cbd60b3e",
        "8505091901001a0167aa07581dc4bbff1b9ffe8a9e7240129377b9d3711ed38d412fbb4442256f1e6f59",
        "8506091901001a0167aa07581d5e0fc57fed451fb0a0101fb76b1fb1e1b88cfdfdaa946294a47de8fff1",
        "8507091901001a0167aa07581d73f021c0e6f65b05c0a494e50791270a0050a73ae69b6725505a2ec8a5",
        "8508091901001a0167aa07581d791457c9876dd34aadd192a53aa0dc66b556c0c215c7ceb8248b717c22",
        "8509091901001a0167aa07581d951e65305b56a3706e3e86eb01c803bbf915d80edcd64d4d0000000000",
        "850a091901001a0167aa07581d330f0f33a05eead4f331df229871bee733b50de71afd2e5a79f196de09",
        "850b091901001a0167aa07581d3b205ce5e52d8c24a52cffa34c564fa1af3fdffcd349dc4258ee4ee828",
        "850c091901001a0167aa07581ddd7bf725ea6c16d531b5f03254783803048ca08b87148daacd1cd7a006",
        "850d091901001a0167aa07581d760be7ad1c6187902bbc04f539b9ee5eb8ea6833222edea36031306c01",
        "850e091901001a0167aa07581d5bf4031217d2c3254b088fa7553778b5003632f46e21db129416f65b55",
        "850f091901001a0167aa07581d73f021c0e6f65b05c0a494e50791270a0050a73ae69b6725505a2ec8a5",
        "8510091901001a0167aa07581db8546ebfe2048541348910267331c643133f828afec9337c318f71b7df",
        "8511091901001a0167aa07581d23dedeea74e3a0fb052befabefa13e2f80e4315c9dceed4c8630612e64",
        "8512091901001a0167aa07581dd01a8daee769ce34b6b35d3ca0005302724abddae405bdb419c0a6b208",
        "8513091901001a0167aa07581d3171c5dc365766eff25ae47c6f10e7de48cfb8474e050e5fe997a6dc24",
        "8514091901001a0167aa07581de055c2433562184fa71b4be94f262e200f01c6f74c284b0dc6fae6673f"};
    for (const char* e : expected) {
        const FountainEncoderPart part = encoder.nextPart();
        EXPECT_EQ(toHex(part.cbor()), e);
        EXPECT_EQ(FountainEncoderPart::fromCbor(part.cbor()), part);
    }
    EXPECT_TRUE(encoder.isComplete());

    // The record of the published part example, and a record of another length.
    const FountainEncoderPart small{12, 8, 100, 0x12345678, {1, 5, 3, 3, 5}};
    EXPECT_EQ(toHex(small.cbor()), "850c0818641a12345678450105030305");
    try {
        FountainEncoderPart::fromCbor(fromHex("840c0818641a12345678"));
        ADD_FAILURE();
    } catch (const URError& e) {
        EXPECT_EQ(e.kind, URErrorKind::InvalidHeader);
    }
}

TEST(FountainEncoder, SequenceNumberWrapsBeforeTwoToThe32) {
    FountainEncoder e(Bytes(300, 1), 120, 4294967294u);
    EXPECT_EQ(e.nextPart().seqNum, 0u);
    EXPECT_EQ(e.nextPart().seqNum, 1u);
}

TEST(FountainDecoder, RebuildsFromAnyOrderAndMixedParts) {
    const Bytes message = makeMessage(32767);
    FountainEncoder encoder(message, 1000, 100);
    FountainDecoder decoder;
    int fed = 0;
    while (!decoder.hasResult() && fed < 1000) {
        decoder.receivePart(encoder.nextPart());
        ++fed;
    }
    ASSERT_TRUE(std::holds_alternative<Bytes>(decoder.result()));
    EXPECT_EQ(std::get<Bytes>(decoder.result()), message);
    EXPECT_EQ(decoder.estimatedPercentComplete(), 1.0);
    EXPECT_FALSE(decoder.receivePart(encoder.nextPart()));
}

TEST(FountainDecoder, PlainPartsRepeatsAndTrimming) {
    const Bytes message = makeMessage(121);
    FountainEncoder encoder(message);
    const FountainEncoderPart first = encoder.nextPart();
    const FountainEncoderPart second = encoder.nextPart();
    EXPECT_EQ(second.data.back(), 0); // padding of the last fragment

    FountainDecoder decoder;
    EXPECT_EQ(decoder.estimatedPercentComplete(), 0.0);
    EXPECT_FALSE(decoder.expectedPartCount());
    EXPECT_TRUE(decoder.receivePart(second));
    EXPECT_TRUE(decoder.receivePart(second)); // a repeat is accepted and counted, nothing more
    EXPECT_EQ(decoder.processedPartsCount(), 2u);
    EXPECT_EQ(decoder.expectedPartCount(), 2u);
    EXPECT_DOUBLE_EQ(decoder.estimatedPercentComplete(), 2 / (2 * 1.75));
    EXPECT_FALSE(decoder.hasResult());
    EXPECT_TRUE(decoder.receivePart(first));
    ASSERT_TRUE(std::holds_alternative<Bytes>(decoder.result()));
    EXPECT_EQ(std::get<Bytes>(decoder.result()), message);
}

TEST(FountainDecoder, MixedPartWithAKnownFragmentIsReducedToSimple) {
    // 300 bytes: three fragments; find a mixed part covering exactly two of them.
    const Bytes message = makeMessage(300);
    FountainEncoder encoder(message);
    std::vector<FountainEncoderPart> parts;
    for (int i = 0; i < 40; ++i)
        parts.push_back(encoder.nextPart());
    const std::uint32_t checksum = crc32(message);
    const FountainEncoderPart* pair = nullptr;
    for (const auto& p : parts)
        if (p.seqNum > 3 && chooseFragments(p.seqNum, 3, checksum).size() == 2 && !pair)
            pair = &p;
    ASSERT_NE(pair, nullptr);
    const IndexSet pairIndexes = chooseFragments(pair->seqNum, 3, checksum);

    FountainDecoder decoder;
    ASSERT_TRUE(decoder.receivePart(parts[pairIndexes[0]])); // plain part of the first index
    ASSERT_TRUE(decoder.receivePart(*pair));
    EXPECT_EQ(decoder.receivedPartIndexes(), pairIndexes); // the other one was recovered at once
    EXPECT_EQ(decoder.mixedPartCount(), 0u);
}

TEST(FountainDecoder, RefusesPartsOfAnotherMessage) {
    FountainEncoder a(makeMessage(300));
    FountainDecoder decoder;
    const FountainEncoderPart first = a.nextPart();
    ASSERT_TRUE(decoder.receivePart(first));
    auto changed = [&](auto edit) {
        FountainEncoderPart p = first;
        p.seqNum = 2;
        edit(p);
        return decoder.receivePart(p);
    };
    EXPECT_FALSE(changed([](FountainEncoderPart& p) { p.checksum ^= 1; }));
    EXPECT_FALSE(changed([](FountainEncoderPart& p) { p.messageLen += 1; }));
    EXPECT_FALSE(changed([](FountainEncoderPart& p) { p.seqLen = 4; }));
    EXPECT_FALSE(changed([](FountainEncoderPart& p) { p.data.push_back(0); }));
    EXPECT_EQ(decoder.processedPartsCount(), 1u);
}

TEST(FountainDecoder, ChecksumFailureFinishesTheDecoder) {
    FountainEncoder encoder(makeMessage(121));
    FountainEncoderPart a = encoder.nextPart();
    FountainEncoderPart b = encoder.nextPart();
    b.data[0] ^= 0xFF;
    FountainDecoder decoder;
    ASSERT_TRUE(decoder.receivePart(a));
    ASSERT_TRUE(decoder.receivePart(b));
    ASSERT_TRUE(std::holds_alternative<URErrorKind>(decoder.result()));
    EXPECT_EQ(std::get<URErrorKind>(decoder.result()), URErrorKind::InvalidChecksum);
    EXPECT_EQ(decoder.estimatedPercentComplete(), 1.0);
    EXPECT_FALSE(decoder.receivePart(a));
}

TEST(FountainDecoder, ForgedShapesAreRefusedBeforeAnythingIsSized) {
    // Each announces a fragment count that its own data cannot have, or an oversized message.
    const struct {
        std::uint32_t seqNum, seqLen, messageLen;
        std::size_t dataLength;
    } forged[] = {
        {1, 4000000000u, 100, 100}, // the classic: a huge count for a small message
        {4000000001u, 4000000000u, 100, 100},
        {1, 2, 100, 100},           // one fragment of 100 holds 100 bytes, not two
        {1, 100001, 10000001, 100}, // over the message cap, though consistent
        {1, 0, 0, 10},              // empty message
        {1, 1, 10, 0},              // empty fragment
    };
    for (const auto& f : forged) {
        FountainDecoder decoder;
        const FountainEncoderPart part{f.seqNum, f.seqLen, f.messageLen, 0, Bytes(f.dataLength, 1)};
        EXPECT_FALSE(decoder.receivePart(part)) << f.seqLen;
        EXPECT_FALSE(decoder.expectedPartCount());
        EXPECT_EQ(decoder.processedPartsCount(), 0u);
    }
    // The largest accepted shape still works quickly: 10 MB in one-byte fragments, a mixed part.
    FountainDecoder decoder;
    EXPECT_TRUE(decoder.receivePart({10000001u, 10000000u, 10000000u, 0, Bytes{1}}));
}
