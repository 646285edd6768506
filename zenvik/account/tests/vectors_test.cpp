// Accounts of the published seeds: their viewing keys, addresses and fingerprints equal the published
// values (tests/fixtures/zcash, copied from the Zcash test vectors).

#include "account_fixture.h"
#include "vectors.h"

#include "qvcommon/encoding.h"

using namespace zenvik;
using namespace zenvik::test;
using zcash_protocol::NetworkType;
using zcash_trees::Network;

namespace {

using zcash_protocol::test::load_vectors;
using zcash_protocol::test::Row;

Blob bytes(const nlohmann::json& v) {
    return qvcommon::fromHex(v.get<std::string>());
}

std::uint32_t new_row(AccountDatabase& d) {
    return db::store_account_metadata(d.c, "vector", std::nullopt, std::nullopt, 419200, true, false);
}

TEST(PublishedSeeds, UnifiedViewingKeysEqualThePublishedOnes) {
    int checked = 0;
    AccountDatabase d;
    for (const auto& row : load_vectors("unified_full_viewing_keys")) {
        const std::uint8_t mask = std::uint8_t((row.at("t_key_bytes").is_null() ? 0 : 1) |
                                               (row.at("sapling_fvk_bytes").is_null() ? 0 : 2) |
                                               (row.at("orchard_fvk_bytes").is_null() ? 0 : 4));
        const auto id = new_row(d);
        account::store_seed_keys(Network::main(), d.c, id, bytes(row.at("root_seed")),
                                 row.at("account").get<std::uint32_t>(), mask, 419200);
        // The published keys carry an item of an unknown type besides the keys, which no account has.
        auto expected = zcash_protocol::UnifiedFullViewingKey::decode(
            row.at("unified_fvk").get<std::string>(), NetworkType::Main);
        expected.unknown.clear();
        EXPECT_EQ(account::get_account_ufvk(Network::main(), d.c, id, 7), expected.encode(NetworkType::Main))
            << row.at("unified_fvk");
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST(PublishedSeeds, AddressesAtThePublishedIndexesEqualThePublishedOnes) {
    AccountDatabase d;
    for (const auto& row : load_vectors("unified_address")) {
        if (!row.at("unknown_typecode").is_null())
            continue;
        const bool t = !row.at("p2pkh_bytes").is_null(), s = !row.at("sapling_raw_addr").is_null(),
                   o = !row.at("orchard_raw_addr").is_null();
        const auto id = new_row(d);
        const auto first = account::store_seed_keys(
            Network::main(), d.c, id, bytes(row.at("root_seed")), row.at("account").get<std::uint32_t>(),
            std::uint8_t((t ? 1 : 0) | (s ? 2 : 0) | (o ? 4 : 0)), 419200);
        const auto target = row.at("diversifier_index").get<std::uint32_t>();
        // Without Sapling every index has an address: the account may start right at the published one.
        db::update_dindex(d.c, id, s ? first : std::min(first, target), true);
        std::uint32_t index = s ? first : std::min(first, target);
        SCOPED_TRACE(row.at("unified_addr").get<std::string>());
        // The account reaches the published index the way the application does.
        while (index < target)
            index = account::generate_next_dindex(Network::main(), d.c, id);
        ASSERT_EQ(index, target);
        const auto a = account::get_addresses(Network::main(), d.c, id, 7);
        EXPECT_EQ(a.ua, std::optional<std::string>(row.at("unified_addr").get<std::string>()));
        if (t) {
            zcash_protocol::TransparentAddress p2pkh;
            const auto h = bytes(row.at("p2pkh_bytes"));
            std::copy(h.begin(), h.end(), p2pkh.hash.begin());
            EXPECT_EQ(a.taddr, zcash_protocol::encode_transparent_address(p2pkh, NetworkType::Main));
        }
        if (s) {
            EXPECT_EQ(a.saddr, zcash_protocol::encode_sapling_address(
                                   zcash_protocol::SaplingPaymentAddress::from_bytes(
                                       bytes(row.at("sapling_raw_addr"))),
                                   NetworkType::Main));
        }
    }
}

TEST(PublishedSeeds, TransparentAccountKeysAndTheSeedFingerprint) {
    const auto seed = seed_bytes();
    AccountDatabase d;
    for (const auto& row : load_vectors("bip_0032")) {
        const auto id = new_row(d);
        account::store_seed_keys(Network::main(), d.c, id, seed, row.at("account").get<std::uint32_t>(), 1,
                                 419200);
        const auto raw = qvcommon::base58CheckDecode(account::get_account_ufvk(Network::main(), d.c, id, 1));
        ASSERT_EQ(raw.size(), 78u);
        EXPECT_EQ(qvcommon::toHex(std::span(raw.data() + 13, 32)), row.at("c").get<std::string>());
        EXPECT_EQ(qvcommon::toHex(std::span(raw.data() + 45, 33)), row.at("pk").get<std::string>());
    }
    for (const auto& row : load_vectors("zip_0032_registered")) {
        if (row.at("seedfp").is_null())
            continue;
        const auto s = bytes(row.at("seed"));
        const auto id = new_row(d);
        const auto fp = zcash_protocol::seed_fingerprint(s);
        EXPECT_EQ(zcash_protocol::encode_seed_fingerprint(fp), row.at("seedfp").get<std::string>());
        db::store_account_seed(d.c, id, "phrase", "", Blob(fp.begin(), fp.end()), 0);
        const auto published = zcash_protocol::decode_seed_fingerprint(row.at("seedfp").get<std::string>());
        EXPECT_EQ(account::get_account_fingerprint(d.c, id), qvcommon::toHex(std::span(published.data(), 4)));
    }
}

TEST(PublishedSeeds, SaplingExtendedKeysRestoreSaplingOnlyAccountsOnTheirOwnNetwork) {
    AccountDatabase d, t;
    for (const auto& row : load_vectors("sapling_zip32")) {
        const auto xfvk = zcash_protocol::SaplingExtendedFullViewingKey::from_bytes(bytes(row.at("xfvk")));
        std::vector<std::pair<std::string, std::optional<zcash_protocol::SaplingExtendedSpendingKey>>> keys =
            {{zcash_protocol::encode_sapling_extended_full_viewing_key(xfvk, NetworkType::Main),
              std::nullopt}};
        if (!row.at("xsk").is_null()) {
            const auto xsk = zcash_protocol::SaplingExtendedSpendingKey::from_bytes(bytes(row.at("xsk")));
            keys.emplace_back(zcash_protocol::encode_sapling_extended_spending_key(xsk, NetworkType::Main),
                              xsk);
        }
        for (const auto& [text, xsk] : keys) {
            SCOPED_TRACE(text);
            const auto id = account::new_account(Network::main(), d.c, new_account_record(text));
            EXPECT_EQ(d.rows("sapling_accounts", id), 1);
            EXPECT_EQ(d.rows("transparent_accounts", id) + d.rows("orchard_accounts", id), 0);
            const auto sk = account::get_sapling_sk(d.c, id);
            EXPECT_EQ(sk.has_value(), xsk.has_value());
            if (sk && xsk) {
                EXPECT_EQ(sk->to_bytes(), xsk->to_bytes());
            }
            EXPECT_EQ(account::get_sapling_vk(d.c, id)->to_bytes(), xfvk.to_dfvk().to_bytes());
            // The default address is at the first published diversifier that is valid.
            std::optional<std::string> first;
            for (const char* f : {"d0", "d1", "d2"})
                if (!first && !row.at(f).is_null())
                    first = row.at(f).get<std::string>();
            const auto saddr = account::get_addresses(Network::main(), d.c, id, 7).saddr;
            ASSERT_TRUE(saddr);
            if (first) {
                EXPECT_EQ(
                    qvcommon::toHex(zcash_protocol::decode_sapling_address(*saddr, NetworkType::Main).d),
                    *first);
            }
            // The same text on the test network is no key at all.
            EXPECT_EQ(error_of([&] { account::new_account(Network::test(), t.c, new_account_record(text)); }),
                      "Unsupported key");
            EXPECT_EQ(t.count("SELECT COUNT(*) FROM accounts"), 0);
        }
    }
}

} // namespace
