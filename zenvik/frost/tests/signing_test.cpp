// A signing session's stored state: its parameters as JSON, starting one only when none is under way, the
// Ed25519 authentication of signing messages, the coordinator's randomised package and the bookkeeping
// reads.

#include "frost/session.h"
#include "frost/signing.h"
#include "frost_test_support.h"
#include "scratch_database.h"

#include <gtest/gtest.h>
#include <sodium.h>

using namespace zenvik;
using namespace zenvik::frost;
namespace fc = ::frost::codec;

using zenvik::frost::tests::error_of;

namespace {

TEST(FrostSigning, ParametersAsJson) {
    EXPECT_EQ(to_json(FrostSignParams{0, 0, 0}), R"({"account":0,"coordinator":0,"funding_account":0})");
    const auto p = sign_params_from_json(R"({"coordinator":2,"funding_account":5,"account":9,"later":[1]})");
    EXPECT_EQ(p, (FrostSignParams{9, 2, 5}));
    EXPECT_EQ(sign_params_from_json("[9,2,5]"), (FrostSignParams{9, 2, 5}));
    EXPECT_EQ(sign_params_from_json(to_json({4294967295u, 255, 7})), (FrostSignParams{4294967295u, 255, 7}));
    const char* refused[] = {
        R"({"coordinator":2,"funding_account":5})",
        R"({"account":1,"coordinator":2,"funding_account":5,"account":1})",
        R"({"account":1,"coordinator":256,"funding_account":5})",
        R"({"account":-1,"coordinator":2,"funding_account":5})",
        R"({"account":4294967296,"coordinator":2,"funding_account":5})",
        R"({"account":"1","coordinator":2,"funding_account":5})",
        "[1,2]",
        "7",
        "{",
    };
    for (const char* text : refused)
        EXPECT_NE(error_of([&] { sign_params_from_json(text); }), "(no error)") << text;
    EXPECT_NE(error_of([&] { sign_params_from_json(refused[0]); }).find("missing field `account`"),
              std::string::npos);
}

wire::PcztPackage package_with(std::uint8_t tag) {
    wire::PcztPackage p;
    p.pczt = Bytes(40, tag);
    p.nSpends = {1, 2, 3, 4};
    p.orchardIndices = {0, 2};
    p.canSign = true;
    p.price = 12.5;
    p.category = 3;
    return p;
}

TEST(FrostSigning, OneSessionAtATime) {
    test::ScratchDatabase db;
    EXPECT_FALSE(is_signing_in_progress(db.c));
    const auto first = package_with(1);
    EXPECT_EQ(decode_package(encode_package(first)), first);
    init_sign(db.c, 7, 2, 3, first);
    EXPECT_TRUE(is_signing_in_progress(db.c));
    EXPECT_EQ(get_sign_params(db.c), (FrostSignParams{7, 2, 3}));
    EXPECT_EQ(get_funding_account(db.c), 3u);

    // A second session is refused, and the first one's transaction stays.
    EXPECT_EQ(error_of([&] { init_sign(db.c, 8, 1, 4, package_with(2)); }),
              "A signing session is already in progress");
    auto s = db.c.prepare("SELECT value FROM props WHERE key = 'frost_pczt'");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(decode_package(s.blob(0)), first);
    EXPECT_EQ(get_sign_params(db.c), (FrostSignParams{7, 2, 3}));

    delete_frost_state(db.c);
    EXPECT_FALSE(is_signing_in_progress(db.c));
    delete_frost_state(db.c); // nothing left to remove is no error
    // The package alone is what counts as a session.
    db.c.prepare("INSERT INTO props(key, value) VALUES ('frost_pczt', x'00')").run();
    EXPECT_TRUE(is_signing_in_progress(db.c));
}

TEST(FrostSigning, MessagesAreSignedAndCheckedStrictly) {
    SigningKey seed{};
    randombytes_buf(seed.data(), seed.size());
    std::array<std::uint8_t, 32> pk{};
    std::array<std::uint8_t, 64> sk{};
    crypto_sign_seed_keypair(pk.data(), sk.data(), seed.data());
    SigningKey other_seed{};
    randombytes_buf(other_seed.data(), other_seed.size());

    FrostSigMessage m;
    m.sighash.fill(3);
    m.from_id = 1;
    m.idx = 2;
    m.data = {5, 6, 7};
    EXPECT_TRUE(verify_message(m, pk)) << "an unsigned message is for the caller to judge";
    sign_message(m, seed);
    ASSERT_TRUE(m.signature);
    EXPECT_TRUE(verify_message(m, pk));

    const std::vector<std::pair<const char*, std::function<void(FrostSigMessage&)>>> changes{
        {"sighash", [](FrostSigMessage& x) { x.sighash[0] ^= 1; }},
        {"sender", [](FrostSigMessage& x) { x.from_id = 2; }},
        {"index", [](FrostSigMessage& x) { x.idx = 3; }},
        {"data", [](FrostSigMessage& x) { x.data.push_back(0); }},
        {"signature", [](FrostSigMessage& x) { (*x.signature)[10] ^= 1; }},
        // S + L is the same scalar, not the same encoding: strict verification refuses it.
        {"non-canonical S",
         [](FrostSigMessage& x) {
             static const std::uint8_t L[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                                0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                                                0,    0,    0,    0,    0,    0,    0,    0,
                                                0,    0,    0,    0,    0,    0,    0,    0x10};
             unsigned carry = 0;
             for (int i = 0; i < 32; ++i) {
                 const unsigned sum = (*x.signature)[32 + i] + L[i] + carry;
                 (*x.signature)[32 + i] = std::uint8_t(sum);
                 carry = sum >> 8;
             }
         }},
    };
    for (const auto& [what, change] : changes) {
        FrostSigMessage changed = m;
        change(changed);
        EXPECT_FALSE(verify_message(changed, pk)) << what;
    }
    FrostSigMessage by_other = m;
    sign_message(by_other, other_seed);
    EXPECT_FALSE(verify_message(by_other, pk));
    // A key of small order verifies nothing.
    std::array<std::uint8_t, 32> small{};
    small[0] = 1; // the identity
    EXPECT_FALSE(verify_message(m, small));
}

TEST(FrostSigning, StoredKeys) {
    test::ScratchDatabase db;
    EXPECT_FALSE(load_signing_key(db.c, 5));
    EXPECT_FALSE(load_peer_verifying_key(db.c, 5, 2));
    std::array<std::uint8_t, 32> pk{};
    std::array<std::uint8_t, 64> sk{};
    crypto_sign_keypair(pk.data(), sk.data());
    db.c.prepare("INSERT INTO dkg_peers(account, round, from_id, data) VALUES (5, 0, 2, ?)")
        .bind(1, Bytes(pk.begin(), pk.end()))
        .run();
    EXPECT_EQ(load_peer_verifying_key(db.c, 5, 2), pk);
    // Only the low 8 bits of a 16-bit sender name a participant of the key generation.
    EXPECT_EQ(load_peer_verifying_key(db.c, 5, 0x0102), pk);
    db.c.exec("INSERT INTO dkg_peers(account, round, from_id, data) VALUES (5, 0, 3, x'0102')");
    EXPECT_EQ(error_of([&] { load_peer_verifying_key(db.c, 5, 3); }), "invalid VerifyingKey length");
    db.c.prepare("INSERT INTO dkg_peers(account, round, from_id, data) VALUES (5, 0, 4, ?)")
        .bind(1, Bytes(32, 0xff))
        .run();
    EXPECT_EQ(error_of([&] { load_peer_verifying_key(db.c, 5, 4); }), "invalid VerifyingKey");
    db.c.exec("INSERT INTO dkg_state(account, signing_keypair) VALUES (5, x'01')");
    EXPECT_EQ(error_of([&] { load_signing_key(db.c, 5); }), "invalid SigningKey length");
}

TEST(FrostSigning, RandomizedSigPackageBytes) {
    const RandomizedSigPackage p{Bytes(100, 9), Bytes(32, 1)};
    const Bytes bytes = encode(p);
    EXPECT_EQ(bytes.size(), 100u + 48);
    Bytes longer = bytes;
    longer.push_back(0xAA);
    const auto [decoded, read] = decode_randomized_sig_package(longer);
    EXPECT_EQ(decoded, p);
    EXPECT_EQ(read, bytes.size()) << "bytes after the second string are not looked at";
    EXPECT_EQ(error_of([&] { decode_randomized_sig_package(std::span(bytes).first(bytes.size() - 1)); }),
              "Error deserializing value.");
    Bytes huge = bytes;
    std::fill(huge.begin(), huge.begin() + 8, 0xff);
    EXPECT_EQ(error_of([&] { decode_randomized_sig_package(huge); }), "Error deserializing value.");
    EXPECT_EQ(error_of([&] { decode_randomized_sig_package(std::span(bytes).first(5)); }),
              "Error deserializing value.");
}

TEST(FrostSigning, BookkeepingReads) {
    test::ScratchDatabase db;
    const Bytes sighash(32, 7);
    const auto nonces = ::frost::commit<Suite>(Suite::random_scalar());
    const auto commitments = fc::to_bytes(nonces.commitments);
    for (const int idx : {1, 0}) {
        db.c.prepare("INSERT INTO frost_signatures(account, sighash, idx, nonce, sigshare) VALUES (4, ?, ?, "
                     "x'00', ?)")
            .bind_all(sighash, idx,
                      fc::scalar_to_bytes<Suite>(Suite::Scalar::from_u64(std::uint64_t(10 + idx))))
            .run();
        for (const int from : {1, 3})
            db.c.prepare("INSERT INTO frost_commitments(account, sighash, idx, from_id, commitment, "
                         "sigshare) VALUES "
                         "(4, ?, ?, ?, ?, ?)")
                .bind_all(
                    sighash, idx, from, commitments,
                    fc::scalar_to_bytes<Suite>(Suite::Scalar::from_u64(std::uint64_t(100 * from + idx))))
                .run();
    }
    const auto shares = get_sigshares(db.c, 4, sighash);
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0], Suite::Scalar::from_u64(10));
    EXPECT_EQ(shares[1], Suite::Scalar::from_u64(11));
    const auto all = get_commitments(db.c, 4, sighash, 2);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].size(), 2u);
    EXPECT_EQ(all[1].at(3), nonces.commitments);
    const auto peer_shares = get_all_sigshares(db.c, 4, sighash, 2);
    EXPECT_EQ(peer_shares[1].at(3), Suite::Scalar::from_u64(301));
    EXPECT_TRUE(get_commitments(db.c, 4, Bytes(32, 8), 1)[0].empty());
    // A zero sender is a damaged row: the read fails rather than skipping it.
    db.c.prepare("INSERT INTO frost_commitments(account, sighash, idx, from_id, commitment) VALUES (4, ?, 0, "
                 "0, ?)")
        .bind_all(sighash, commitments)
        .run();
    EXPECT_NE(error_of([&] { get_commitments(db.c, 4, sighash, 1); }), "(no error)");
}

} // namespace
