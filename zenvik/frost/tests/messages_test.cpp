// FROST messages as memos: the record encoding, the payload limits of one memo, what the decoders skip,
// and the byte forms carried inside messages.

#include "frost/messages.h"
#include "frost_test_support.h"
#include "scratch_database.h"

#include <gtest/gtest.h>
#include <sodium.h>

using namespace zenvik::frost;

using zenvik::frost::tests::error_of;

namespace {

TEST(FrostMessages, OneMemoHoldsTheLargestPayloads) {
    struct Case {
        const char* what;
        std::size_t payload;
        bool sig_message;
        bool signed_message;
        std::size_t memo;
    };
    const Case cases[] = {
        {"signed key-generation message", kMaxDkgPayload, false, true, 512},
        {"signed key-generation message, one byte more", kMaxDkgPayload + 1, false, true, 513},
        {"unsigned key-generation message", kMaxDkgPayload, false, false, 447},
        {"signed signing message", kMaxSignedPayload, true, true, 512},
        {"signed, one byte more", kMaxSignedPayload + 1, true, true, 513},
        {"unsigned signing message", kMaxUnsignedPayload, true, false, 512},
    };
    EXPECT_EQ(kMaxDkgPayload, 433u);
    EXPECT_EQ(kMaxSignedPayload, 396u);
    EXPECT_EQ(kMaxUnsignedPayload, 460u);
    for (const auto& c : cases) {
        Bytes record;
        if (c.sig_message) {
            FrostSigMessage m{{}, 3, 9, Bytes(c.payload, 0xAB), std::nullopt};
            if (c.signed_message)
                m.signature.emplace();
            record = encode_with_prefix(m, kSignatureSharePrefix);
            EXPECT_EQ(decode_frost_sig_message(std::span(record).subspan(4)), m) << c.what;
        } else {
            FrostMessage m{7, Bytes(c.payload, 0xCD), std::nullopt};
            if (c.signed_message)
                m.signature.emplace();
            record = encode_with_prefix(m, kRound1Prefix);
            EXPECT_EQ(decode_frost_message(std::span(record).subspan(4)), m) << c.what;
        }
        EXPECT_EQ(to_arb_memo(record).size(), c.memo) << c.what;
    }
}

TEST(FrostMessages, RecordLayoutAndSignedBytes) {
    FrostMessage dkg{2, {0x10, 0x20}, std::nullopt};
    EXPECT_EQ(encode_with_prefix(dkg, kRound0Prefix),
              (Bytes{'D', 'K', '0', '0', 2, 2, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x20}));
    // A signature follows the value behind a tag of 1, as in a signing message; what the signature covers
    // names the session and the round.
    dkg.signature.emplace();
    dkg.signature->fill(0x77);
    const Bytes signed_record = encode(dkg);
    ASSERT_EQ(signed_record.size(), 1u + 8 + 2 + 1 + 64);
    EXPECT_EQ(signed_record[11], 1);
    EXPECT_EQ(decode_frost_message(signed_record), dkg);
    DkgSession session{};
    session.fill(0x33);
    Bytes covered_dkg(32, 0x33);
    for (const char c : std::string_view("DK11"))
        covered_dkg.push_back(std::uint8_t(c));
    for (const std::uint8_t b : {2, 0x10, 0x20})
        covered_dkg.push_back(b);
    EXPECT_EQ(dkg_signed_bytes(session, kRound1Prefix, dkg), covered_dkg);
    EXPECT_NE(dkg_session(3, 2, {"a", "bc"}), dkg_session(3, 2, {"ab", "c"})) << "each address is delimited";
    EXPECT_NE(dkg_session(3, 2, {"a"}), dkg_session(3, 3, {"a"}));
    FrostSigMessage sig;
    sig.sighash.fill(0x55);
    sig.from_id = 1;
    sig.idx = 2;
    const Bytes covered = signed_bytes(sig);
    ASSERT_EQ(covered.size(), 38u);
    EXPECT_EQ(Bytes(covered.end() - 6, covered.end()), (Bytes{0, 1, 0, 0, 0, 2}));
    sig.data = {9};
    EXPECT_EQ(signed_bytes(sig).back(), 9);
    // Little-endian in the record itself, with the absent signature as one zero byte.
    const Bytes record = encode(sig);
    EXPECT_EQ(Bytes(record.begin() + 32, record.begin() + 38), (Bytes{1, 0, 2, 0, 0, 0}));
    EXPECT_EQ(record.back(), 0);
    EXPECT_EQ(to_arb_memo(Bytes{1, 2}), (Bytes{0xFF, 1, 2}));
}

struct MemoTable : zenvik::test::ScratchDatabase {
    int next = 0;
    void add(std::uint32_t account, const Bytes& memo) {
        c.prepare("INSERT INTO memos(account, height, tx, pool, vout, memo_bytes) VALUES (?, 1, ?, 4, 0, ?)")
            .bind_all(account, ++next, memo)
            .run();
    }
    void add_message(std::uint32_t account, std::string_view prefix, const FrostMessage& m) {
        add(account, to_arb_memo(encode_with_prefix(m, prefix)));
    }
};

TEST(FrostMessages, DecodersTakeOnlyWellFormedMessagesOfTheirPrefix) {
    MemoTable t;
    t.add_message(1, kRound0Prefix, {2, Bytes(32, 1), std::nullopt});
    t.add_message(1, kRound1Prefix, {3, Bytes(5, 2), std::nullopt});
    t.add_message(2, kRound0Prefix, {4, Bytes(32, 3), std::nullopt}); // another account's
    Bytes padded = to_arb_memo(encode_with_prefix(FrostMessage{5, {7}, std::nullopt}, kRound0Prefix));
    padded.resize(512, 0);
    t.add(1, padded);
    Bytes not_arbitrary = padded;
    not_arbitrary[0] = 0xF6;
    t.add(1, not_arbitrary);
    // A length of 10 000 bytes in a memo of 512.
    Bytes too_long = to_arb_memo(encode_with_prefix(FrostMessage{6, {}, std::nullopt}, kRound0Prefix));
    too_long[6] = 0x10;
    too_long[7] = 0x27;
    t.add(1, too_long);
    Bytes oversized = padded;
    oversized.push_back(0);
    t.add(1, oversized);
    t.add(1, {0xFF, 'D', 'K'});

    const auto round0 = decode_dkg_memos(t.c, 1, kRound0Prefix);
    ASSERT_EQ(round0.size(), 2u);
    EXPECT_EQ(round0[0], (FrostMessage{2, Bytes(32, 1), std::nullopt}));
    EXPECT_EQ(round0[1], (FrostMessage{5, {7}, std::nullopt})) << "zero padding is no signature";
    const auto round1 = decode_dkg_memos(t.c, 1, kRound1Prefix);
    ASSERT_EQ(round1.size(), 1u);
    EXPECT_EQ(round1[0].from_id, 3);
    EXPECT_TRUE(decode_dkg_memos(t.c, 1, kRound2Prefix).empty());

    FrostSigMessage share{{}, 2, 0, {1, 2, 3}, std::array<std::uint8_t, 64>{}};
    t.add(1, to_arb_memo(encode_with_prefix(share, kSignatureSharePrefix)));
    Bytes bad_tag = to_arb_memo(encode_with_prefix(share, kSignatureSharePrefix));
    bad_tag[5 + 32 + 2 + 4 + 8 + 3] = 2;
    t.add(1, bad_tag);
    const auto shares = decode_memos(t.c, 1, kSignatureSharePrefix);
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0], share);
    EXPECT_TRUE(decode_memos(t.c, 1, "SSH").empty());
}

TEST(FrostMessages, CarriedValues) {
    const std::vector<Indexed> list{{0, {}}, {7, {1, 2, 3}}};
    const Bytes bytes = indexed_to_bytes(list);
    EXPECT_EQ(bytes.size(), 8u + 12 + 15);
    EXPECT_EQ(indexed_from_bytes(bytes), list);
    Bytes huge = bytes;
    huge[7] = 0x7f;
    EXPECT_EQ(error_of([&] { indexed_from_bytes(huge); }), "Error deserializing value.");
    EXPECT_EQ(error_of([&] { indexed_from_bytes(Bytes(bytes.begin(), bytes.end() - 1)); }),
              "Error deserializing value.");

    std::array<std::uint8_t, 32> pk{};
    std::array<std::uint8_t, 64> sk{};
    crypto_sign_keypair(pk.data(), sk.data());
    EXPECT_EQ(verifying_key_from_bytes(pk), pk);
    EXPECT_EQ(error_of([&] { verifying_key_from_bytes(std::span(pk).first(31)); }),
              "Invalid VerifyingKey length: expected 32, got 31");
    Bytes not_a_point(32, 0xFF);
    EXPECT_EQ(error_of([&] { verifying_key_from_bytes(not_a_point); }).rfind("Invalid VerifyingKey: ", 0),
              0u);

    const std::vector<std::string> addresses{"u1one", "u1two", "u1three"};
    std::map<std::uint8_t, ::frost::dkg::Round2Package<Suite>> packages;
    packages[3].signing_share = Suite::Scalar::from_u64(3);
    packages[1].signing_share = Suite::Scalar::from_u64(1);
    const auto recipients = per_peer(packages, addresses);
    ASSERT_EQ(recipients.size(), 2u);
    EXPECT_EQ(recipients[0].first, "u1one");
    EXPECT_EQ(recipients[1].first, "u1three");
    EXPECT_EQ(recipients[1].second.size(), 37u);
    packages[4].signing_share = Suite::Scalar::from_u64(4);
    EXPECT_EQ(error_of([&] { per_peer(packages, addresses); }), "no address for participant 4");
    packages.erase(4);
    packages[0].signing_share = Suite::Scalar::one();
    EXPECT_EQ(error_of([&] { per_peer(packages, addresses); }), "no address for participant 0");
}

} // namespace
