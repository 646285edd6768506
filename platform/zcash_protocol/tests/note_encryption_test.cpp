// In-band note encryption against the published cases, the lead-byte rules by height, the recoverable and
// issued-asset forms by round trip, and hostile ciphertexts that must fail cleanly.

#include "vectors.h"
#include "zcash_protocol/note_encryption.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <random>

using namespace zcash_protocol;
using zcash_protocol::test::hex;
using zcash_protocol::test::load_vectors;
using zcash_protocol::test::Row;
using zcash_protocol::test::unhex;
using zcash_protocol::test::unhex32;

namespace {

std::string str(const Row& row, const char* field) {
    return row.at(field).get<std::string>();
}

Memo memo_of(const Row& row) {
    const auto v = unhex(str(row, "memo"));
    Memo m{};
    EXPECT_EQ(v.size(), m.size());
    std::copy_n(v.begin(), std::min(v.size(), m.size()), m.begin());
    return m;
}

Diversifier diversifier(const std::string& h) {
    const auto v = unhex(h);
    Diversifier d{};
    std::copy_n(v.begin(), std::min(v.size(), d.size()), d.begin());
    return d;
}

SaplingNote sapling_note(const Row& row) {
    SaplingNote n;
    n.d = diversifier(str(row, "default_d"));
    n.pk_d = unhex32(str(row, "default_pk_d"));
    n.value = row.at("v").get<std::uint64_t>();
    n.lead_byte = 1;
    n.rseed = unhex32(str(row, "rcm"));
    return n;
}

OrchardNote orchard_note(const Row& row) {
    OrchardNote n;
    n.d = diversifier(str(row, "default_d"));
    n.pk_d = unhex32(str(row, "default_pk_d"));
    n.value = row.at("v").get<std::uint64_t>();
    n.rho = *PallasBase::from_bytes(unhex32(str(row, "rho")));
    n.rseed = unhex32(str(row, "rseed"));
    return n;
}

PallasScalar orchard_ivk(const Row& row) {
    const auto key = unhex(str(row, "incoming_viewing_key"));
    EXPECT_EQ(key.size(), 64u);
    std::array<std::uint8_t, 32> ivk{};
    std::copy_n(key.begin() + 32, 32, ivk.begin());
    return *PallasScalar::from_bytes(ivk);
}

std::span<const std::uint8_t> first(const std::vector<std::uint8_t>& v, std::size_t n) {
    return std::span(v).first(std::min(n, v.size()));
}

TEST(SaplingNoteEncryption, ReproducesThePublishedCiphertextsAndDecryptsThem) {
    for (const auto& row : load_vectors("sapling_note_encryption")) {
        const SaplingNote note = sapling_note(row);
        const auto ovk = unhex32(str(row, "ovk"));
        const auto cv = unhex32(str(row, "cv"));
        const auto epk = unhex32(str(row, "epk"));
        const auto cmu = unhex32(str(row, "cmu"));
        EXPECT_EQ(hex(sapling_kdf(unhex32(str(row, "shared_secret")), epk)), str(row, "k_enc"));
        EXPECT_EQ(hex(sapling_ock(ovk, cv, cmu, epk)), str(row, "ock"));
        const auto esk = *JubjubScalar::from_bytes(unhex32(str(row, "esk")));
        const auto enc = sapling_encrypt_note(note, memo_of(row), ovk, cv, esk);
        ASSERT_TRUE(enc.has_value());
        EXPECT_EQ(hex(enc->ephemeral_key), str(row, "epk"));
        EXPECT_EQ(hex(enc->enc_ciphertext), str(row, "c_enc"));
        EXPECT_EQ(hex(enc->out_ciphertext), str(row, "c_out"));

        const auto ivk = *JubjubScalar::from_bytes(unhex32(str(row, "ivk")));
        const auto c_enc = unhex(str(row, "c_enc"));
        const auto c_out = unhex(str(row, "c_out"));
        const auto got = sapling_decrypt_note(ivk, Zip212::GracePeriod, epk, cmu, c_enc);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->note.d, note.d);
        EXPECT_EQ(got->note.pk_d, note.pk_d);
        EXPECT_EQ(got->note.value, note.value);
        EXPECT_EQ(got->note.rseed, note.rseed);
        EXPECT_EQ(got->memo, memo_of(row));
        const auto compact = sapling_decrypt_compact(ivk, Zip212::Off, epk, cmu, first(c_enc, 52));
        ASSERT_TRUE(compact.has_value());
        EXPECT_EQ(compact->value, note.value);
        const auto recovered = sapling_recover_output(ovk, Zip212::Off, cv, cmu, epk, c_enc, c_out);
        ASSERT_TRUE(recovered.has_value());
        EXPECT_EQ(recovered->note.pk_d, note.pk_d);
        EXPECT_EQ(recovered->memo, memo_of(row));
        // Lead byte 1 is over once the grace period ends; another key owns nothing here.
        EXPECT_FALSE(sapling_decrypt_note(ivk, Zip212::On, epk, cmu, c_enc));
        EXPECT_FALSE(sapling_decrypt_compact(ivk, Zip212::On, epk, cmu, first(c_enc, 52)));
        EXPECT_FALSE(sapling_recover_output(ovk, Zip212::On, cv, cmu, epk, c_enc, c_out));
        EXPECT_FALSE(sapling_decrypt_note(ivk + JubjubScalar::one(), Zip212::Off, epk, cmu, c_enc));
    }
}

TEST(OrchardNoteEncryption, ReproducesThePublishedCiphertextsAndDecryptsThem) {
    for (const auto& row : load_vectors("orchard_note_encryption")) {
        const OrchardNote note = orchard_note(row);
        const auto ovk = unhex32(str(row, "ovk"));
        const auto cv = unhex32(str(row, "cv_net"));
        const auto ek = unhex32(str(row, "ephemeral_key"));
        const auto cmx = unhex32(str(row, "cmx"));
        const auto rho = unhex32(str(row, "rho"));
        EXPECT_EQ(hex(orchard_kdf(unhex32(str(row, "shared_secret")), ek)), str(row, "k_enc"));
        EXPECT_EQ(hex(orchard_ock(ovk, cv, cmx, ek)), str(row, "ock"));
        const auto enc = orchard_encrypt_note(note, memo_of(row), ovk, cv);
        ASSERT_TRUE(enc.has_value());
        EXPECT_EQ(hex(enc->ephemeral_key), str(row, "ephemeral_key"));
        EXPECT_EQ(hex(enc->enc_ciphertext), str(row, "c_enc"));
        EXPECT_EQ(hex(enc->out_ciphertext), str(row, "c_out"));

        const auto ivk = orchard_ivk(row);
        const auto c_enc = unhex(str(row, "c_enc"));
        const auto c_out = unhex(str(row, "c_out"));
        const auto got = orchard_decrypt_note(ivk, Zip212::On, rho, ek, cmx, c_enc);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->note.d, note.d);
        EXPECT_EQ(got->note.pk_d, note.pk_d);
        EXPECT_EQ(got->note.value, note.value);
        EXPECT_EQ(got->note.rseed, note.rseed);
        EXPECT_EQ(got->note.lead_byte, 2);
        EXPECT_FALSE(got->note.asset_base.has_value());
        EXPECT_EQ(got->memo, memo_of(row));
        const auto compact = orchard_decrypt_compact(ivk, Zip212::On, rho, ek, cmx, first(c_enc, 52));
        ASSERT_TRUE(compact.has_value());
        EXPECT_EQ(compact->value, note.value);
        const auto recovered = orchard_recover_output(ovk, Zip212::On, rho, cv, cmx, ek, c_enc, c_out);
        ASSERT_TRUE(recovered.has_value());
        EXPECT_EQ(recovered->note.pk_d, note.pk_d);
        EXPECT_EQ(recovered->memo, memo_of(row));
        // Lead byte 2 is not yet accepted before Canopy; rho is part of what the note commits to.
        EXPECT_FALSE(orchard_decrypt_note(ivk, Zip212::Off, rho, ek, cmx, c_enc));
        auto other_rho = rho;
        other_rho[0] ^= 1;
        EXPECT_FALSE(orchard_decrypt_note(ivk, Zip212::On, other_rho, ek, cmx, c_enc));
    }
}

TEST(NoteEncryptionRules, LeadBytesFollowTheHeightAndTheForm) {
    constexpr std::uint32_t c = 1046400;
    struct Case {
        std::uint32_t height;
        Zip212 expected;
    };
    for (const auto& k : {Case{c - 1, Zip212::Off}, Case{c, Zip212::GracePeriod},
                          Case{c + 32255, Zip212::GracePeriod}, Case{c + 32256, Zip212::On}, Case{0, Zip212::Off}})
        EXPECT_EQ(zip212_enforcement(k.height, c), k.expected) << k.height;
    EXPECT_EQ(zip212_enforcement(0, std::nullopt), Zip212::On);
    EXPECT_EQ(zip212_enforcement(~std::uint32_t(0), ~std::uint32_t(0) - 5), Zip212::GracePeriod);

    struct Lead {
        Zip212 e;
        std::uint8_t lead;
        bool sapling, orchard, asset;
    };
    const std::vector<Lead> table = {
        {Zip212::Off, 1, true, true, false},          {Zip212::Off, 2, false, false, false},
        {Zip212::Off, 3, false, true, true},          {Zip212::GracePeriod, 1, true, true, false},
        {Zip212::GracePeriod, 2, true, true, false},  {Zip212::GracePeriod, 3, false, true, true},
        {Zip212::On, 1, false, false, false},         {Zip212::On, 2, true, true, false},
        {Zip212::On, 3, false, true, true},           {Zip212::On, 0, false, false, false},
        {Zip212::GracePeriod, 4, false, false, false}, {Zip212::On, 255, false, false, false},
    };
    for (const auto& l : table) {
        EXPECT_EQ(sapling_lead_byte_allowed(l.e, l.lead), l.sapling) << int(l.lead);
        EXPECT_EQ(orchard_lead_byte_allowed(l.e, l.lead, false), l.orchard) << int(l.lead);
        EXPECT_EQ(orchard_lead_byte_allowed(l.e, l.lead, true), l.asset) << int(l.lead);
    }
}

TEST(NoteEncryptionRules, PlaintextsParseOnlyAtTheirFourLengths) {
    NotePlaintext p;
    p.lead_byte = 3;
    p.d[0] = 9;
    p.value = 0x0102030405060708;
    p.rseed[31] = 7;
    p.memo[511] = 0xf6;
    const auto plain = encode_note_plaintext(p);
    ASSERT_EQ(plain.size(), kNotePlaintextSize);
    p.asset_base = Bytes32{};
    (*p.asset_base)[0] = 5;
    const auto asset = encode_note_plaintext(p);
    ASSERT_EQ(asset.size(), kAssetNotePlaintextSize);
    const auto back = parse_note_plaintext(asset);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->value, p.value);
    EXPECT_EQ(back->asset_base, p.asset_base);
    EXPECT_EQ(back->memo, p.memo);
    EXPECT_EQ(parse_note_plaintext(first(asset, 84))->asset_base, p.asset_base);
    EXPECT_FALSE(parse_note_plaintext(plain)->asset_base.has_value());
    EXPECT_EQ(parse_note_plaintext(first(plain, 52))->rseed, p.rseed);
    for (std::size_t n : {0, 1, 51, 53, 83, 85, 563, 565, 595, 597})
        EXPECT_FALSE(parse_note_plaintext(std::vector<std::uint8_t>(n, 1)).has_value()) << n;
}

// A lead byte 2 Sapling note of the first published address, and its incoming viewing key.
struct SeededSapling {
    SaplingNote note;
    JubjubScalar ivk;
    Bytes32 ovk;
};

SeededSapling seeded_sapling() {
    const auto row = load_vectors("sapling_note_encryption").at(0);
    SeededSapling s{sapling_note(row), *JubjubScalar::from_bytes(unhex32(str(row, "ivk"))),
                    unhex32(str(row, "ovk"))};
    s.note.lead_byte = 2;
    s.note.rseed.fill(0x42);
    return s;
}

TEST(SaplingNoteEncryption, SeededNotesRoundTripAndTheirEphemeralKeyIsChecked) {
    const auto s = seeded_sapling();
    const Bytes32 cv = sapling_value_commitment(JubjubScalar::from_u64(s.note.value), JubjubScalar::from_u64(3)).to_bytes();
    Memo memo{};
    memo[0] = 'h';
    const auto enc = sapling_encrypt_note(s.note, memo, s.ovk, cv);
    ASSERT_TRUE(enc.has_value());
    const auto cmu = *sapling_cmu(s.note);
    const auto got = sapling_decrypt_note(s.ivk, Zip212::On, enc->ephemeral_key, cmu, enc->enc_ciphertext);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->note.lead_byte, 2);
    EXPECT_EQ(got->memo, memo);
    EXPECT_TRUE(sapling_recover_output(s.ovk, Zip212::On, cv, cmu, enc->ephemeral_key, enc->enc_ciphertext,
                                       enc->out_ciphertext));
    EXPECT_FALSE(sapling_decrypt_note(s.ivk, Zip212::Off, enc->ephemeral_key, cmu, enc->enc_ciphertext));

    // The same plaintext sent under an ephemeral secret the seed does not fix: full decryption refuses it,
    // the compact trial (which does not re-derive it) still finds the note by its commitment.
    const JubjubScalar esk = JubjubScalar::from_u64(123456789);
    const auto g_d = *sapling_diversify_hash(s.note.d);
    const Bytes32 epk = g_d.mul(esk).to_bytes();
    const Bytes32 shared = JubjubPoint::from_bytes(s.note.pk_d)->mul(esk).mul_by_cofactor().to_bytes();
    const Bytes32 key = sapling_kdf(shared, epk);
    NotePlaintext p{2, s.note.d, s.note.value, s.note.rseed, std::nullopt, memo};
    const auto plain = encode_note_plaintext(p);
    std::vector<std::uint8_t> c(plain.size() + 16);
    unsigned long long len = 0;
    const std::array<std::uint8_t, 12> nonce{};
    crypto_aead_chacha20poly1305_ietf_encrypt(c.data(), &len, plain.data(), plain.size(), nullptr, 0, nullptr,
                                              nonce.data(), key.data());
    EXPECT_FALSE(sapling_decrypt_note(s.ivk, Zip212::On, epk, cmu, c));
    EXPECT_TRUE(sapling_decrypt_compact(s.ivk, Zip212::On, epk, cmu, first(c, 52)));

    // Without an outgoing viewing key nobody recovers the output; the recipient still reads it.
    const auto blind = sapling_encrypt_note(s.note, memo, std::nullopt, cv);
    ASSERT_TRUE(blind.has_value());
    EXPECT_FALSE(sapling_recover_output(s.ovk, Zip212::On, cv, cmu, blind->ephemeral_key, blind->enc_ciphertext,
                                        blind->out_ciphertext));
    EXPECT_TRUE(sapling_decrypt_note(s.ivk, Zip212::On, blind->ephemeral_key, cmu, blind->enc_ciphertext));
}

struct OrchardCase {
    OrchardNote note;
    PallasScalar ivk;
    Bytes32 ovk;
    Bytes32 cv;
};

OrchardCase orchard_case(std::uint8_t lead, std::optional<Bytes32> asset) {
    const auto row = load_vectors("orchard_note_encryption").at(2);
    OrchardCase c{orchard_note(row), orchard_ivk(row), unhex32(str(row, "ovk")), unhex32(str(row, "cv_net"))};
    c.note.lead_byte = lead;
    c.note.asset_base = asset;
    return c;
}

TEST(OrchardNoteEncryption, RecoverableAndIssuedAssetNotesRoundTripInTheirOwnForms) {
    const Bytes32 asset = group_hash_pallas("z.cash:test-asset", std::array<std::uint8_t, 1>{'a'}).to_bytes();
    struct Form {
        std::uint8_t lead;
        std::optional<Bytes32> asset;
        std::size_t enc_size;
        bool found;
    };
    // Lead byte 3 at any height, in both forms; the issued-asset form refuses lead byte 2.
    for (const auto& f : {Form{3, std::nullopt, 580, true}, Form{3, asset, 612, true}, Form{2, asset, 612, false}}) {
        const auto c = orchard_case(f.lead, f.asset);
        Memo memo{};
        memo[0] = 0xf6;
        const auto enc = orchard_encrypt_note(c.note, memo, c.ovk, c.cv);
        ASSERT_TRUE(enc.has_value());
        ASSERT_EQ(enc->enc_ciphertext.size(), f.enc_size);
        const auto cmx = *orchard_cmx(c.note);
        const Bytes32 rho = c.note.rho.to_bytes();
        for (const auto e : {Zip212::Off, Zip212::On}) {
            const auto got = orchard_decrypt_note(c.ivk, e, rho, enc->ephemeral_key, cmx, enc->enc_ciphertext);
            ASSERT_EQ(got.has_value(), f.found);
            const auto compact = orchard_decrypt_compact(c.ivk, e, rho, enc->ephemeral_key, cmx,
                                                         first(enc->enc_ciphertext, f.asset ? 84 : 52));
            ASSERT_EQ(compact.has_value(), f.found);
            const auto rec = orchard_recover_output(c.ovk, e, rho, c.cv, cmx, enc->ephemeral_key,
                                                    enc->enc_ciphertext, enc->out_ciphertext);
            ASSERT_EQ(rec.has_value(), f.found);
            if (!f.found)
                continue;
            EXPECT_EQ(got->note.lead_byte, 3);
            EXPECT_EQ(got->note.asset_base, f.asset);
            EXPECT_EQ(compact->asset_base, f.asset);
            EXPECT_EQ(rec->note.asset_base, f.asset);
            EXPECT_EQ(got->memo, memo);
        }
    }
    // An issued-asset plaintext that names the native base is a native note.
    auto c = orchard_case(3, std::nullopt);
    const auto cmx = *orchard_cmx(c.note);
    NotePlaintext p{3, c.note.d, c.note.value, c.note.rseed, orchard_native_asset_base().to_bytes(), Memo{}};
    const PallasScalar esk = orchard_esk(c.note.rseed, c.note.rho);
    const Bytes32 ek = orchard_diversify_hash(c.note.d).mul(esk).to_bytes();
    const Bytes32 key = orchard_kdf(PallasPoint::from_bytes(c.note.pk_d)->mul(esk).to_bytes(), ek);
    const auto plain = encode_note_plaintext(p);
    std::vector<std::uint8_t> ct(plain.size() + 16);
    unsigned long long len = 0;
    const std::array<std::uint8_t, 12> nonce{};
    crypto_aead_chacha20poly1305_ietf_encrypt(ct.data(), &len, plain.data(), plain.size(), nullptr, 0, nullptr,
                                              nonce.data(), key.data());
    const auto got = orchard_decrypt_note(c.ivk, Zip212::On, c.note.rho.to_bytes(), ek, cmx, ct);
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->note.asset_base.has_value());
}

TEST(NoteEncryptionHostileInput, CutFlippedOrForeignCiphertextsFailCleanly) {
    const auto row = load_vectors("orchard_note_encryption").at(0);
    const auto ivk = orchard_ivk(row);
    const auto ovk = unhex32(str(row, "ovk"));
    const auto cv = unhex(str(row, "cv_net"));
    const auto ek = unhex(str(row, "ephemeral_key"));
    const auto cmx = unhex(str(row, "cmx"));
    const auto rho = unhex(str(row, "rho"));
    const auto c_enc = unhex(str(row, "c_enc"));
    const auto c_out = unhex(str(row, "c_out"));
    ASSERT_TRUE(orchard_decrypt_note(ivk, Zip212::On, rho, ek, cmx, c_enc));

    // Every length but the right one, of each input.
    for (std::size_t n : {0, 1, 51, 53, 83, 85, 579, 581, 611, 613, 2000}) {
        std::vector<std::uint8_t> cut(c_enc.begin(), c_enc.begin() + std::min(n, c_enc.size()));
        cut.resize(n, 0);
        EXPECT_FALSE(orchard_decrypt_note(ivk, Zip212::On, rho, ek, cmx, cut)) << n;
        EXPECT_FALSE(orchard_recover_output(ovk, Zip212::On, rho, cv, cmx, ek, cut, c_out)) << n;
        if (n != 52 && n != 84) {
            EXPECT_FALSE(orchard_decrypt_compact(ivk, Zip212::On, rho, ek, cmx, cut)) << n;
        }
    }
    for (std::size_t n : {0, 31, 33}) {
        const std::vector<std::uint8_t> b(n, 1);
        EXPECT_FALSE(orchard_decrypt_note(ivk, Zip212::On, b, ek, cmx, c_enc));
        EXPECT_FALSE(orchard_decrypt_note(ivk, Zip212::On, rho, b, cmx, c_enc));
        EXPECT_FALSE(orchard_decrypt_compact(ivk, Zip212::On, rho, ek, b, first(c_enc, 52)));
        EXPECT_FALSE(orchard_recover_output(ovk, Zip212::On, rho, b, cmx, ek, c_enc, c_out));
        EXPECT_FALSE(orchard_recover_output(ovk, Zip212::On, rho, cv, cmx, ek, c_enc, b));
    }
    // Non-canonical rho and cmx, and an ephemeral key that is no point.
    const std::vector<std::uint8_t> ones(32, 0xff);
    EXPECT_FALSE(orchard_decrypt_note(ivk, Zip212::On, ones, ek, cmx, c_enc));
    EXPECT_FALSE(orchard_decrypt_compact(ivk, Zip212::On, rho, ek, ones, first(c_enc, 52)));
    EXPECT_FALSE(orchard_decrypt_note(ivk, Zip212::On, rho, ones, cmx, c_enc));
    // One flipped bit anywhere in the ciphertext, the tag included, or in the recovery ciphertext.
    for (std::size_t i = 0; i < c_enc.size(); i += 7) {
        auto f = c_enc;
        f[i] ^= std::uint8_t(1u << (i % 8));
        EXPECT_FALSE(orchard_decrypt_note(ivk, Zip212::On, rho, ek, cmx, f)) << i;
        if (i < 52) {
            EXPECT_FALSE(orchard_decrypt_compact(ivk, Zip212::On, rho, ek, cmx, first(f, 52))) << i;
        }
    }
    for (std::size_t i = 0; i < c_out.size(); ++i) {
        auto f = c_out;
        f[i] ^= 0x80;
        EXPECT_FALSE(orchard_recover_output(ovk, Zip212::On, rho, cv, cmx, ek, c_enc, f)) << i;
    }
    auto other_cmx = cmx;
    other_cmx[3] ^= 1;
    EXPECT_FALSE(orchard_decrypt_compact(ivk, Zip212::On, rho, ek, other_cmx, first(c_enc, 52)));

    // Random bytes of random lengths never decrypt, whatever they are taken for.
    std::mt19937_64 rng(std::random_device{}());
    const auto seed = rng();
    rng.seed(seed);
    const auto s_row = load_vectors("sapling_note_encryption").at(0);
    const auto s_ivk = *JubjubScalar::from_bytes(unhex32(str(s_row, "ivk")));
    const auto s_epk = unhex(str(s_row, "epk"));
    const auto s_cmu = unhex(str(s_row, "cmu"));
    for (int k = 0; k < 200; ++k) {
        const std::size_t choices[] = {52, 84, 580, 612, std::size_t(rng() % 700)};
        std::vector<std::uint8_t> junk(choices[rng() % 5]);
        for (auto& b : junk)
            b = std::uint8_t(rng());
        EXPECT_FALSE(orchard_decrypt_note(ivk, Zip212::On, rho, ek, cmx, junk)) << "seed " << seed;
        EXPECT_FALSE(orchard_decrypt_compact(ivk, Zip212::On, rho, ek, cmx, junk)) << "seed " << seed;
        EXPECT_FALSE(sapling_decrypt_note(s_ivk, Zip212::Off, s_epk, s_cmu, junk)) << "seed " << seed;
        EXPECT_FALSE(sapling_decrypt_compact(s_ivk, Zip212::Off, s_epk, s_cmu, junk)) << "seed " << seed;
        EXPECT_FALSE(sapling_recover_output(ovk, Zip212::Off, cv, s_cmu, s_epk, junk, c_out)) << "seed " << seed;
    }
}

} // namespace
