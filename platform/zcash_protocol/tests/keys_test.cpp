// PRF^expand, FF1 and F4Jumble, and the shielded and transparent keys on the published vectors.

#include "vectors.h"
#include "zcash_protocol/blake2.h"
#include "zcash_protocol/f4jumble.h"
#include "zcash_protocol/ff1.h"
#include "zcash_protocol/keys.h"

#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace zcash_protocol;
using zcash_protocol::test::hex;
using zcash_protocol::test::load_vectors;
using zcash_protocol::test::Row;
using zcash_protocol::test::unhex;
using zcash_protocol::test::unhex32;

namespace {

std::string field(const Row& row, const char* name) {
    return row.at(name).get<std::string>();
}

std::vector<std::uint8_t> seed_0_to_31() {
    std::vector<std::uint8_t> s(32);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::uint8_t>(i);
    return s;
}

DiversifierIndex max_index() {
    DiversifierIndex j;
    j.fill(0xff);
    return j;
}

// ---------------------------------------------------------------------------------------------------------

TEST(SaplingKeyComponents, ThePublishedSpendingKeysGiveTheirKeysAndDefaultAddress) {
    for (const auto& row : load_vectors("sapling_key_components")) {
        const auto sk = unhex32(field(row, "sk"));
        const auto expsk = SaplingExpandedSpendingKey::from_spending_key(sk);
        EXPECT_EQ(hex(expsk.ask.to_bytes()), field(row, "ask"));
        EXPECT_EQ(hex(expsk.nsk.to_bytes()), field(row, "nsk"));
        EXPECT_EQ(hex(expsk.ovk), field(row, "ovk"));
        const auto fvk = expsk.to_full_viewing_key();
        EXPECT_EQ(hex(fvk.ak.to_bytes()), field(row, "ak"));
        EXPECT_EQ(hex(fvk.nk.to_bytes()), field(row, "nk"));
        EXPECT_EQ(hex(fvk.ivk()), field(row, "ivk"));
        const auto d = sapling_default_diversifier(sk);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(hex(*d), field(row, "default_d"));
        const SaplingIncomingViewingKey ivk{{}, fvk.ivk()};
        EXPECT_EQ(hex(ivk.address_for_diversifier(*d).pk_d.to_bytes()), field(row, "default_pk_d"));
        // The full viewing key reads back from its bytes.
        EXPECT_EQ(SaplingFullViewingKey::from_bytes(fvk.to_bytes()), fvk);
    }
}

TEST(OrchardKeyComponents, ThePublishedSpendingKeysGiveTheirExternalAndInternalKeys) {
    for (const auto& row : load_vectors("orchard_key_components")) {
        const auto sk = unhex32(field(row, "sk"));
        const auto ask = orchard_spend_authorizing_key(sk);
        ASSERT_TRUE(ask.has_value());
        EXPECT_EQ(hex(ask->to_bytes()), field(row, "ask"));
        const auto fvk = OrchardFullViewingKey::from_spending_key(sk);
        ASSERT_TRUE(fvk.has_value());
        EXPECT_EQ(hex(fvk->ak.to_bytes()), field(row, "ak"));
        EXPECT_EQ(hex(fvk->nk.to_bytes()), field(row, "nk"));
        EXPECT_EQ(hex(fvk->rivk.to_bytes()), field(row, "rivk"));
        EXPECT_EQ(hex(fvk->ivk().to_bytes()), field(row, "ivk"));
        EXPECT_EQ(hex(fvk->dk_ovk().first), field(row, "dk"));
        EXPECT_EQ(hex(fvk->dk_ovk().second), field(row, "ovk"));
        const auto address = fvk->address(DiversifierIndex{});
        EXPECT_EQ(hex(address.d), field(row, "default_d"));
        EXPECT_EQ(hex(address.pk_d.to_bytes()), field(row, "default_pk_d"));

        const auto internal = fvk->derive_internal();
        EXPECT_EQ(hex(internal.rivk.to_bytes()), field(row, "internal_rivk"));
        EXPECT_EQ(hex(fvk->ivk(Scope::Internal).to_bytes()), field(row, "internal_ivk"));
        EXPECT_EQ(hex(internal.ivk().to_bytes()), field(row, "internal_ivk"));
        EXPECT_EQ(hex(fvk->dk_ovk(Scope::Internal).first), field(row, "internal_dk"));
        EXPECT_EQ(hex(fvk->dk_ovk(Scope::Internal).second), field(row, "internal_ovk"));

        EXPECT_EQ(OrchardFullViewingKey::from_bytes(fvk->to_bytes()), *fvk);
        const auto ivk = OrchardIncomingViewingKey::from_bytes(fvk->to_ivk().to_bytes());
        EXPECT_EQ(ivk.decrypt_diversifier(address), DiversifierIndex{});
        EXPECT_EQ(internal.to_ivk().decrypt_diversifier(address), std::nullopt);
    }
}

// ---------------------------------------------------------------------------------------------------------

// FF1-AES256 samples of NIST SP 800-38G (samples 7 to 9).
TEST(Ff1, EncryptsAndDecryptsTheNistSamples) {
    const auto key = unhex32("2b7e151628aed2a6abf7158809cf4f3cef4359d8d580aa4f7f036d6f04fc6a94");
    struct Case {
        std::uint32_t radix;
        const char* tweak;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {10, "", "0123456789", "6657667009"},
        {10, "39383736353433323130", "0123456789", "1001623463"},
        {36, "3737373770717273373737", "0123456789abcdefghi", "xs8a0azh2avyalyzuwd"},
    };
    const auto numerals = [](const char* text) {
        Numerals x;
        for (const char* c = text; *c; ++c)
            x.push_back(static_cast<std::uint32_t>(*c <= '9' ? *c - '0' : *c - 'a' + 10));
        return x;
    };
    for (const auto& c : cases) {
        const auto tweak = unhex(c.tweak);
        EXPECT_EQ(ff1_aes256_encrypt(key, c.radix, tweak, numerals(c.plain)), numerals(c.cipher)) << c.plain;
        EXPECT_EQ(ff1_aes256_decrypt(key, c.radix, tweak, numerals(c.cipher)), numerals(c.plain)) << c.cipher;
    }
}

TEST(Ff1, RefusesWhatTheCipherIsNotDefinedFor) {
    const Bytes32 key{};
    EXPECT_THROW(ff1_aes256_encrypt(key, 1, {}, Numerals(40, 0)), std::invalid_argument);
    EXPECT_THROW(ff1_aes256_encrypt(key, 65537, {}, Numerals(4, 0)), std::invalid_argument);
    EXPECT_THROW(ff1_aes256_encrypt(key, 10, {}, Numerals{1, 2, 3, 4, 5, 10}), std::invalid_argument);
    // 10^5 values are below the million the cipher needs; 10^6 are enough.
    EXPECT_THROW(ff1_aes256_encrypt(key, 10, {}, Numerals(5, 1)), std::invalid_argument);
    EXPECT_NO_THROW(ff1_aes256_encrypt(key, 10, {}, Numerals(6, 1)));
    EXPECT_THROW(ff1_aes256_encrypt(key, 2, {}, Numerals(1, 1)), std::invalid_argument);
}

TEST(Ff1, DiversifierIndexesRoundTripAndDifferPerKey) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 50; ++i) {
        Bytes32 dk{};
        for (auto& b : dk)
            b = static_cast<std::uint8_t>(rng());
        DiversifierIndex j{};
        for (auto& b : j)
            b = static_cast<std::uint8_t>(rng());
        const auto d = diversifier_of_index(dk, j);
        EXPECT_EQ(index_of_diversifier(dk, d), j);
        dk[0] ^= 1;
        EXPECT_NE(diversifier_of_index(dk, j), d);
    }
    EXPECT_EQ(diversifier_index_value(diversifier_index(0x0123456789abcdefull)), 0x0123456789abcdefull);
    EXPECT_EQ(diversifier_index_value(max_index()), std::nullopt);
}

// ---------------------------------------------------------------------------------------------------------

TEST(F4Jumble, ThePublishedMessagesJumbleAndUnjumble) {
    for (const auto& row : load_vectors("f4jumble")) {
        const auto normal = unhex(field(row, "normal"));
        const auto jumbled = unhex(field(row, "jumbled"));
        EXPECT_EQ(f4jumble(normal), jumbled) << normal.size();
        EXPECT_EQ(f4jumble_inv(jumbled), normal) << normal.size();
    }
}

TEST(F4Jumble, LongMessagesUpToTheLimitMatchTheirPublishedHashes) {
    // The published long cases jumble the bytes 0, 1, ..., 255, 0, 1, ... and give BLAKE2b-512 of the result.
    for (const auto& row : load_vectors("f4jumble_long")) {
        const auto length = row.at("length").get<std::size_t>();
        std::vector<std::uint8_t> m(length);
        for (std::size_t i = 0; i < length; ++i)
            m[i] = static_cast<std::uint8_t>(i);
        const auto jumbled = f4jumble(m);
        ASSERT_TRUE(jumbled.has_value()) << length;
        const std::array<std::uint8_t, 16> none{};
        EXPECT_EQ(hex(blake2b(64, none, {*jumbled})), field(row, "jumbled_hash")) << length;
        EXPECT_EQ(f4jumble_inv(*jumbled), m);
    }
}

TEST(F4Jumble, LengthsOutsideItsRangeAreRefused) {
    for (const std::size_t n : {std::size_t{0}, std::size_t{37}, kF4JumbleMaxLength + 1}) {
        const std::vector<std::uint8_t> m(n, 7);
        EXPECT_EQ(f4jumble(m), std::nullopt) << n;
        EXPECT_EQ(f4jumble_inv(m), std::nullopt) << n;
    }
    EXPECT_TRUE(f4jumble(std::vector<std::uint8_t>(38, 7)).has_value());
}

// ---------------------------------------------------------------------------------------------------------

void check_viewing_key(const Row& row, const SaplingExtendedFullViewingKey& xfvk) {
    EXPECT_EQ(hex(xfvk.to_bytes()), field(row, "xfvk"));
    EXPECT_EQ(hex(xfvk.fvk.ak.to_bytes()), field(row, "ak"));
    EXPECT_EQ(hex(xfvk.fvk.nk.to_bytes()), field(row, "nk"));
    EXPECT_EQ(hex(xfvk.fvk.ovk), field(row, "ovk"));
    EXPECT_EQ(hex(xfvk.dk), field(row, "dk"));
    EXPECT_EQ(hex(xfvk.chain_code), field(row, "c"));
    EXPECT_EQ(hex(xfvk.fvk.ivk()), field(row, "ivk"));
    EXPECT_EQ(hex(xfvk.fvk.fingerprint()), field(row, "fp"));
    const auto ivk = xfvk.to_dfvk().to_ivk();
    const std::pair<const char*, DiversifierIndex> indexes[] = {{"d0", diversifier_index(0)},
                                                                {"d1", diversifier_index(1)},
                                                                {"d2", diversifier_index(2)},
                                                                {"dmax", max_index()}};
    for (const auto& [name, j] : indexes) {
        const auto a = ivk.address(j);
        if (row.at(name).is_null()) {
            EXPECT_FALSE(a.has_value()) << name;
        } else {
            ASSERT_TRUE(a.has_value()) << name;
            EXPECT_EQ(hex(a->d), field(row, name));
            EXPECT_EQ(ivk.decrypt_diversifier(*a), j);
        }
    }
    const auto internal = xfvk.derive_internal();
    EXPECT_EQ(hex(internal.fvk.nk.to_bytes()), field(row, "internal_nk"));
    EXPECT_EQ(hex(internal.fvk.ovk), field(row, "internal_ovk"));
    EXPECT_EQ(hex(internal.dk), field(row, "internal_dk"));
    EXPECT_EQ(hex(internal.fvk.ivk()), field(row, "internal_ivk"));
    EXPECT_EQ(hex(internal.to_bytes()), field(row, "internal_xfvk"));
    EXPECT_EQ(hex(internal.fvk.fingerprint()), field(row, "internal_fp"));
    EXPECT_EQ(hex(SaplingExtendedFullViewingKey::from_bytes(xfvk.to_bytes()).to_bytes()), field(row, "xfvk"));
}

void check_viewing_row(const Row& row, std::vector<SaplingExtendedFullViewingKey>& viewing) {
    const auto bytes = unhex(field(row, "xfvk"));
    const std::uint32_t index = std::uint32_t(bytes[5]) | std::uint32_t(bytes[6]) << 8 |
                                std::uint32_t(bytes[7]) << 16 | std::uint32_t(bytes[8]) << 24;
    for (auto it = viewing.rbegin(); it != viewing.rend(); ++it) {
        if (hex(it->to_bytes()) == field(row, "xfvk")) {
            check_viewing_key(row, *it);
            return;
        }
        if (it->depth + 1 == bytes[0] && index < kHardenedIndex) {
            const auto child = it->derive_child(index);
            if (std::equal(child.parent_fvk_tag.begin(), child.parent_fvk_tag.end(), bytes.begin() + 1)) {
                check_viewing_key(row, child);
                viewing.push_back(child);
                return;
            }
        }
    }
    ADD_FAILURE() << "no key above gives " << field(row, "xfvk");
}

// Each published key is the child (by the index and parent tag in its encoding) of the master key of the seed
// 0..31 or of an earlier key.
template <class Key> std::vector<Key> derive_rows(const std::vector<Row>& rows, const char* xsk_field) {
    const auto seed = seed_0_to_31();
    std::vector<Key> keys;
    for (const auto& row : rows) {
        if (row.at(xsk_field).is_null())
            continue;
        const auto xsk = unhex(field(row, xsk_field));
        if (xsk.at(0) == 0) {
            keys.push_back(Key::master(seed));
            continue;
        }
        const std::uint32_t index = std::uint32_t(xsk[5]) | std::uint32_t(xsk[6]) << 8 |
                                    std::uint32_t(xsk[7]) << 16 | std::uint32_t(xsk[8]) << 24;
        bool found = false;
        for (auto it = keys.rbegin(); it != keys.rend() && !found; ++it) {
            if (it->depth + 1 != xsk[0])
                continue;
            const auto child = it->derive_child(index);
            if (std::equal(child.parent_fvk_tag.begin(), child.parent_fvk_tag.end(), xsk.begin() + 1)) {
                keys.push_back(child);
                found = true;
            }
        }
        EXPECT_TRUE(found) << field(row, xsk_field);
        if (!found)
            keys.push_back(Key::from_bytes(xsk));
    }
    return keys;
}

TEST(SaplingZip32, TheKeysOfTheSeedMatchThePublishedTrees) {
    for (const char* file : {"sapling_zip32", "sapling_zip32_hard"}) {
        const auto rows = load_vectors(file);
        const auto keys = derive_rows<SaplingExtendedSpendingKey>(rows, "xsk");
        std::vector<SaplingExtendedFullViewingKey> viewing;
        for (const auto& k : keys)
            viewing.push_back(k.to_extended_full_viewing_key());
        for (std::size_t r = 0, next = 0; r < rows.size(); ++r) {
            const auto& row = rows[r];
            SCOPED_TRACE(std::string(file) + " row " + std::to_string(r));
            if (row.at("xsk").is_null()) {
                // A viewing key only: the viewing key of a spending key above, or a normal child of one.
                check_viewing_row(row, viewing);
                continue;
            }
            const auto& k = keys.at(next++);
            EXPECT_EQ(hex(k.expsk.ask.to_bytes()), field(row, "ask"));
            EXPECT_EQ(hex(k.expsk.nsk.to_bytes()), field(row, "nsk"));
            EXPECT_EQ(hex(k.expsk.ovk), field(row, "ovk"));
            EXPECT_EQ(hex(k.dk), field(row, "dk"));
            EXPECT_EQ(hex(k.chain_code), field(row, "c"));
            EXPECT_EQ(hex(k.to_bytes()), field(row, "xsk"));
            // Its viewing key, addresses and internal viewing key.
            const auto xfvk = k.to_extended_full_viewing_key();
            check_viewing_key(row, xfvk);

            const auto internal = k.derive_internal();
            EXPECT_EQ(hex(internal.expsk.nsk.to_bytes()), field(row, "internal_nsk"));
            EXPECT_EQ(hex(internal.expsk.ovk), field(row, "internal_ovk"));
            EXPECT_EQ(hex(internal.dk), field(row, "internal_dk"));
            EXPECT_EQ(hex(internal.to_bytes()), field(row, "internal_xsk"));
            // The spending side gives the internal viewing key the viewing side derives on its own.
            EXPECT_EQ(hex(internal.to_extended_full_viewing_key().to_bytes()), field(row, "internal_xfvk"));
            EXPECT_EQ(hex(SaplingExtendedSpendingKey::from_bytes(k.to_bytes()).to_bytes()),
                      field(row, "xsk"));
        }
        // Normal children of a viewing key equal the viewing keys of the spending key's normal children.
        for (const auto& k : keys) {
            for (const std::uint32_t i : {0u, 7u}) {
                EXPECT_EQ(hex(k.to_extended_full_viewing_key().derive_child(i).to_bytes()),
                          hex(k.derive_child(i).to_extended_full_viewing_key().to_bytes()));
            }
            EXPECT_THROW(k.to_extended_full_viewing_key().derive_child(kHardenedIndex), KeyError);
        }
    }
}

TEST(OrchardZip32, TheKeysOfTheSeedMatchThePublishedTree) {
    const auto rows = load_vectors("orchard_zip32");
    const auto keys = derive_rows<OrchardExtendedSpendingKey>(rows, "xsk");
    ASSERT_EQ(keys.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(hex(keys[r].sk), field(rows[r], "sk"));
        EXPECT_EQ(hex(keys[r].chain_code), field(rows[r], "c"));
        EXPECT_EQ(hex(keys[r].to_bytes()), field(rows[r], "xsk"));
        EXPECT_EQ(hex(keys[r].to_full_viewing_key().fingerprint()), field(rows[r], "fp"));
        EXPECT_EQ(hex(OrchardExtendedSpendingKey::from_bytes(keys[r].to_bytes()).to_bytes()),
                  field(rows[r], "xsk"));
    }
    EXPECT_THROW(keys[0].derive_child(1), KeyError);
}

TEST(HardenedKeyTrees, RegisteredAndAdHocTreesAndSeedFingerprintsMatchThePublishedCases) {
    for (const auto& row : load_vectors("zip_0032_registered")) {
        const auto context = unhex(field(row, "context_string"));
        const auto seed = unhex(field(row, "seed"));
        EXPECT_EQ(encode_seed_fingerprint(seed_fingerprint(seed)), field(row, "seedfp"));
        EXPECT_EQ(decode_seed_fingerprint(field(row, "seedfp")), seed_fingerprint(seed));
        HardenedKey k = registered_subtree_root(context, seed, row.at("zip_number").get<std::uint32_t>());
        HardenedKey parent = k;
        std::uint32_t last_index = 0;
        std::vector<std::uint8_t> last_tag;
        for (const auto& step : row.at("subpath")) {
            parent = k;
            last_index = step.at(0).get<std::uint32_t>();
            last_tag = unhex(step.at(1).get<std::string>());
            k = registered_child(k, last_index, last_tag);
        }
        EXPECT_EQ(hex(k.sk), field(row, "sk"));
        EXPECT_EQ(hex(k.chain_code), field(row, "c"));
        if (!row.at("full_width").is_null()) {
            EXPECT_EQ(hex(registered_child_cryptovalue(parent, last_index, last_tag)),
                      field(row, "full_width"));
        }
    }
    std::optional<HardenedKey> previous;
    for (const auto& row : load_vectors("zip_0032_arbitrary")) {
        const auto context = unhex(field(row, "context_string"));
        const auto seed = unhex(field(row, "seed"));
        EXPECT_EQ(encode_seed_fingerprint(seed_fingerprint(seed)), field(row, "seedfp"));
        HardenedKey k = adhoc_master(context, seed);
        if (!row.at("ikm").is_null()) {
            const std::array<std::uint8_t, 16> domain = {'Z', 'c', 'a', 's', 'h', 'A', 'r', 'b',
                                                         'i', 't', 'r', 'a', 'r', 'y', 'K', 'D'};
            EXPECT_EQ(hex(hardened_master(domain, unhex(field(row, "ikm"))).sk), hex(k.sk));
        }
        for (const auto& i : row.at("path"))
            k = adhoc_child(k, i.get<std::uint32_t>());
        EXPECT_EQ(hex(k.sk), field(row, "sk"));
        EXPECT_EQ(hex(k.chain_code), field(row, "c"));
    }
}

TEST(HardenedKeyTrees, BadSeedsContextsAndIndexesAreRefused) {
    const auto seed = seed_0_to_31();
    const std::vector<std::uint8_t> context = {'x'};
    EXPECT_THROW(seed_fingerprint(std::vector<std::uint8_t>(31, 1)), KeyError);
    EXPECT_THROW(seed_fingerprint(std::vector<std::uint8_t>(253, 1)), KeyError);
    EXPECT_NO_THROW(seed_fingerprint(std::vector<std::uint8_t>(252, 1)));
    EXPECT_THROW(SaplingExtendedSpendingKey::master(std::vector<std::uint8_t>(16, 1)), KeyError);
    EXPECT_THROW(registered_subtree_root({}, seed, 1), KeyError);
    EXPECT_THROW(registered_subtree_root(std::vector<std::uint8_t>(253, 'x'), seed, 1), KeyError);
    EXPECT_THROW(registered_child(registered_subtree_root(context, seed, 1), 5, {}), KeyError);
    EXPECT_THROW(adhoc_child(adhoc_master(context, seed), 5), KeyError);
    for (const char* text : {"zip32seedfp1qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqzkxm7c",
                             "zip32seedfp1", "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4", ""})
        EXPECT_THROW(decode_seed_fingerprint(text), KeyError) << text;
}

// ---------------------------------------------------------------------------------------------------------

TEST(TransparentKeys, AccountKeysOfTheSeedAndTheirOutgoingViewingKeysMatchThePublishedCases) {
    const auto seed = seed_0_to_31();
    for (const auto& row : load_vectors("bip_0032")) {
        const auto account = row.at("account").get<std::uint32_t>();
        const auto key = transparent_account_key(seed, 133, account);
        EXPECT_EQ(hex(key.chain_code), field(row, "c"));
        EXPECT_EQ(hex(key.pubkey), field(row, "pk"));
        // The published address is the pubkey hash of the account key itself.
        EXPECT_EQ(hex(key.pubkey_hash()), field(row, "address"));
        const auto [external, internal] = transparent_ovks(key);
        EXPECT_EQ(hex(external), field(row, "external_ovk"));
        EXPECT_EQ(hex(internal), field(row, "internal_ovk"));
        // The private key of the first external address has that address's public key.
        const auto sk = transparent_private_key(seed, 133, account, Scope::External, 0);
        EXPECT_EQ(hex(qvcommon::hash160(qvcommon::secp256k1::publicKeyFromPrivate(sk))),
                  hex(transparent_receiver(key.derive_child(0), 0)));
    }
    for (const auto& row : load_vectors("zip_0316")) {
        std::vector<std::uint8_t> bytes = unhex(field(row, "c"));
        const auto pk = unhex(field(row, "pk"));
        bytes.insert(bytes.end(), pk.begin(), pk.end());
        const auto [external, internal] = transparent_ovks(TransparentKey::from_bytes(bytes));
        EXPECT_EQ(hex(external), field(row, "external_ovk"));
        EXPECT_EQ(hex(internal), field(row, "internal_ovk"));
    }
}

// ---------------------------------------------------------------------------------------------------------

TEST(KeyDecoding, InvalidKeysAndAddressesAreRefused) {
    const auto seed = seed_0_to_31();
    const auto xsk = SaplingExtendedSpendingKey::master(seed);
    const auto dfvk = xsk.to_dfvk().to_bytes();
    const auto orchard = OrchardExtendedSpendingKey::master(seed).to_full_viewing_key();
    const auto sapling_address = xsk.to_dfvk().default_address().second.to_bytes();
    const auto orchard_address = orchard.address(DiversifierIndex{}).to_bytes();

    const auto with = [](auto bytes, std::size_t at, std::initializer_list<std::uint8_t> values) {
        std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    const std::vector<std::uint8_t> ff32(32, 0xff);
    const auto all_ff = [&](auto bytes, std::size_t at) {
        std::copy(ff32.begin(), ff32.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    // The identity with the sign bit set: u = 0 encoded non-canonically.
    std::vector<std::uint8_t> noncanonical_identity(32, 0);
    noncanonical_identity[0] = 1;
    noncanonical_identity[31] = 0x80;
    std::vector<std::uint8_t> identity(32, 0);
    identity[0] = 1;
    const auto at = [](auto bytes, std::size_t pos, const std::vector<std::uint8_t>& part) {
        std::copy(part.begin(), part.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pos));
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };

    struct Case {
        const char* what;
        std::function<void()> decode;
    };
    const std::vector<Case> cases = {
        {"dfvk cut", [&] { SaplingDiversifiableFullViewingKey::from_bytes(std::span(dfvk).first(127)); }},
        {"dfvk ak not a point", [&] { SaplingDiversifiableFullViewingKey::from_bytes(all_ff(dfvk, 0)); }},
        {"dfvk ak identity", [&] { SaplingDiversifiableFullViewingKey::from_bytes(at(dfvk, 0, identity)); }},
        {"dfvk nk non-canonical",
         [&] { SaplingDiversifiableFullViewingKey::from_bytes(at(dfvk, 32, noncanonical_identity)); }},
        {"xsk ask above the order",
         [&] { SaplingExtendedSpendingKey::from_bytes(all_ff(xsk.to_bytes(), 41)); }},
        {"xsk too long", [&] { SaplingExtendedSpendingKey::from_bytes(std::vector<std::uint8_t>(170)); }},
        {"sapling ivk above 2^251",
         [&] { SaplingIncomingViewingKey::from_bytes(with(xsk.to_dfvk().to_ivk().to_bytes(), 63, {0x08})); }},
        {"sapling ivk zero",
         [&] { SaplingIncomingViewingKey::from_bytes(std::vector<std::uint8_t>(64, 0)); }},
        {"sapling address pk_d identity",
         [&] { SaplingPaymentAddress::from_bytes(at(sapling_address, 11, identity)); }},
        {"sapling address cut",
         [&] { SaplingPaymentAddress::from_bytes(std::span(sapling_address).first(42)); }},
        {"orchard fvk ak not canonical",
         [&] { OrchardFullViewingKey::from_bytes(all_ff(orchard.to_bytes(), 0)); }},
        {"orchard fvk ak zero",
         [&] {
             OrchardFullViewingKey::from_bytes(at(orchard.to_bytes(), 0, std::vector<std::uint8_t>(32, 0)));
         }},
        {"orchard fvk rivk above the order",
         [&] { OrchardFullViewingKey::from_bytes(all_ff(orchard.to_bytes(), 64)); }},
        {"orchard ivk zero",
         [&] { OrchardIncomingViewingKey::from_bytes(std::vector<std::uint8_t>(64, 0)); }},
        {"orchard address identity",
         [&] {
             OrchardPaymentAddress::from_bytes(at(orchard_address, 11, std::vector<std::uint8_t>(32, 0)));
         }},
        {"orchard address not a point",
         [&] { OrchardPaymentAddress::from_bytes(all_ff(orchard_address, 11)); }},
        {"orchard xsk cut", [&] { OrchardExtendedSpendingKey::from_bytes(std::vector<std::uint8_t>(72)); }},
        {"transparent key not a point",
         [&] { TransparentKey::from_bytes(std::vector<std::uint8_t>(65, 0)); }},
    };
    for (const auto& c : cases)
        EXPECT_THROW(c.decode(), KeyError) << c.what;

    // An invalid diversifier is refused in an address; an address of another key has no index under this one.
    const auto ivk = xsk.to_dfvk().to_ivk();
    for (std::uint64_t j = 0;; ++j) {
        const auto d = diversifier_of_index(ivk.dk, diversifier_index(j));
        if (!sapling_diversify_hash(d)) {
            EXPECT_THROW(SaplingPaymentAddress::from_bytes(at(sapling_address, 0, {d.begin(), d.end()})),
                         KeyError);
            break;
        }
    }
    const auto other = xsk.derive_child(kHardenedIndex).to_dfvk();
    EXPECT_EQ(other.to_ivk().decrypt_diversifier(xsk.to_dfvk().default_address().second), std::nullopt);
}

} // namespace
