// The read side of an account's keys: viewing keys per pool, seed, fingerprint, pools, the diagnostic, and
// the operations that carry them across the bridge.

#include "account_fixture.h"
#include "bridge_harness.h"
#include "bridge_ops.h"
#include "coin/coin.h"
#include "temp_dir.h"

#include "qvcommon/encoding.h"

#include <algorithm>

using namespace zenvik;
using namespace zenvik::test;
using zcash_protocol::NetworkType;
using zcash_trees::Network;

namespace {

std::string sapling_key_text(NetworkType nt = NetworkType::Main) {
    return zcash_protocol::encode_sapling_extended_spending_key(
        zcash_protocol::SaplingExtendedSpendingKey::account(seed_bytes(), 133, 0), nt);
}

TEST(AccountViewingKeys, PoolsSelectTheComponentsAndATransparentKeyAloneIsAnXpub) {
    for (const auto& net : {Network::main(), Network::test()}) {
        AccountDatabase d;
        auto na = new_account_record(kPhrase);
        na.passphrase = "p";
        const auto id = account::new_account(net, d.c, na);
        const auto nt = net.network_type();
        const auto seed = qvcommon::bip39::toSeed(kPhrase, "p");
        const std::uint32_t coin = zcash_protocol::network_constants(nt).coin_type;
        const auto t = zcash_protocol::transparent_account_key(seed, coin, 0);
        const auto s = zcash_protocol::SaplingExtendedSpendingKey::account(seed, coin, 0).to_dfvk();
        const auto o =
            zcash_protocol::OrchardExtendedSpendingKey::account(seed, coin, 0).to_full_viewing_key();
        const struct {
            std::uint8_t pools;
            bool t, s, o;
        } cases[] = {
            {7, true, true, true}, {6, false, true, true}, {2, false, true, false}, {5, true, false, true}};
        for (const auto& c : cases) {
            const auto k = zcash_protocol::UnifiedFullViewingKey::decode(
                account::get_account_ufvk(net, d.c, id, c.pools), nt);
            EXPECT_EQ(k.transparent.has_value(), c.t) << int(c.pools);
            EXPECT_EQ(k.sapling.has_value(), c.s) << int(c.pools);
            EXPECT_EQ(k.orchard.has_value(), c.o) << int(c.pools);
            if (c.t) {
                EXPECT_EQ(*k.transparent, t);
            }
            if (c.s) {
                EXPECT_EQ(*k.sapling, s);
            }
            if (c.o) {
                EXPECT_EQ(*k.orchard, o);
            }
        }
        // The diagnostic prints the same key for the account's phrase and passphrase.
        EXPECT_EQ(account::print_keys_text(net, d.c, id),
                  "Has Sapling\nHas Orchard\nUnified Full Viewing Key: " +
                      account::get_account_ufvk(net, d.c, id, 7) + "\n");

        const auto xpub = account::get_account_ufvk(net, d.c, id, 1);
        EXPECT_EQ(xpub.substr(0, 4), "xpub") << "the public version on every network";
        const auto raw = qvcommon::base58CheckDecode(xpub);
        ASSERT_EQ(raw.size(), 78u);
        EXPECT_EQ(raw[4], 3);
        EXPECT_EQ(Blob(raw.begin() + 5, raw.begin() + 13), (Blob{0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0}));
        const auto account_key = t.to_bytes();
        EXPECT_EQ(Blob(raw.begin() + 13, raw.end()), Blob(account_key.begin(), account_key.end()));
        EXPECT_EQ(error_of([&] { account::get_account_ufvk(net, d.c, id, 0); }),
                  "Viewing key has no receivers");
    }
    AccountDatabase d;
    const auto sap = account::new_account(Network::main(), d.c, new_account_record(sapling_key_text()));
    const auto k = zcash_protocol::UnifiedFullViewingKey::decode(
        account::get_account_ufvk(Network::main(), d.c, sap, 7), NetworkType::Main);
    EXPECT_TRUE(k.sapling && !k.orchard && !k.transparent);
    EXPECT_EQ(error_of([&] { account::get_account_ufvk(Network::main(), d.c, sap, 1); }),
              "Viewing key has no receivers");
    EXPECT_EQ(error_of([&] { account::print_keys_text(Network::main(), d.c, sap); }),
              "Account has no seed phrase");
    EXPECT_EQ(error_of([&] { account::get_account_ufvk(Network::main(), d.c, 99, 7); }),
              "no rows returned by a query that expected to return at least one row");
}

TEST(AccountKeys, SeedFingerprintPoolsAndThePublicKeyFlagPerKind) {
    AccountDatabase d;
    const auto seed_account = account::new_account(Network::main(), d.c, new_account_record(kPhrase));
    const auto sap = account::new_account(Network::main(), d.c, new_account_record(sapling_key_text()));
    zcash_protocol::UnifiedFullViewingKey o;
    o.orchard =
        zcash_protocol::OrchardExtendedSpendingKey::account(seed_bytes(), 133, 0).to_full_viewing_key();
    const auto orchard =
        account::new_account(Network::main(), d.c, new_account_record(o.encode(NetworkType::Main)));

    const auto seed = account::get_account_seed(d.c, seed_account);
    ASSERT_TRUE(seed);
    EXPECT_EQ(seed->mnemonic, kPhrase);
    EXPECT_EQ(seed->phrase, "");
    EXPECT_EQ(seed->aindex, 0u);
    EXPECT_FALSE(account::get_account_seed(d.c, sap));
    EXPECT_THROW(account::get_account_seed(d.c, 99), db::NoRows);

    const auto fp = zcash_protocol::seed_fingerprint(qvcommon::bip39::toSeed(kPhrase, ""));
    EXPECT_EQ(account::get_account_fingerprint(d.c, seed_account), qvcommon::toHex(std::span(fp.data(), 4)));
    EXPECT_FALSE(account::get_account_fingerprint(d.c, sap));
    EXPECT_THROW(account::get_account_fingerprint(d.c, 99), db::NoRows);

    EXPECT_EQ(account::get_account_pools(d.c, seed_account), 15);
    EXPECT_EQ(account::get_account_pools(d.c, sap), 2);
    EXPECT_EQ(account::get_account_pools(d.c, orchard), 12);

    EXPECT_TRUE(account::has_transparent_pub_key(d.c, seed_account));
    EXPECT_FALSE(account::has_transparent_pub_key(d.c, sap));
    db::init_account_transparent(d.c, sap, 1); // a row whose xvk is NULL
    EXPECT_FALSE(account::has_transparent_pub_key(d.c, sap));

    EXPECT_TRUE(account::get_orchard_sk(d.c, seed_account));
    EXPECT_FALSE(account::get_orchard_sk(d.c, orchard));
    EXPECT_TRUE(account::get_orchard_vk(d.c, orchard));
    EXPECT_FALSE(account::get_sapling_vk(d.c, orchard));
    EXPECT_FALSE(account::get_sapling_sk(d.c, 99));
    // A stored key that does not decode is a damaged database, never a missing key.
    d.c.exec("UPDATE sapling_accounts SET xvk = zeroblob(127) WHERE account = " + std::to_string(sap));
    EXPECT_THROW(account::get_sapling_vk(d.c, sap), db::DecodeError);
    d.c.exec("UPDATE orchard_accounts SET xsk = zeroblob(31) WHERE account = " +
             std::to_string(seed_account));
    EXPECT_THROW(account::get_orchard_sk(d.c, seed_account), db::DecodeError);
}

TEST(AccountKeyOperations, TheBridgeCarriesTheKeysTheExportAndTheSigningEvent) {
    TempDir dir;
    wire::Coin c = api::coin::coin_open_database(api::coin::coin_new(0), dir.file("keys.db"), std::nullopt);
    const auto id = success<std::uint32_t>(call_async(119, Args() << new_account_record(kPhrase) << c));
    c.account = id;
    EXPECT_EQ(success<std::string>(call_async(62, Args() << id << std::uint8_t(7) << c)),
              api::account::get_account_ufvk(id, 7, c));
    EXPECT_EQ(success<std::optional<wire::Seed>>(call_async(61, Args() << id << c))->mnemonic, kPhrase);
    EXPECT_EQ(success<std::uint8_t>(call_async(60, Args() << id << c)), 15);
    EXPECT_EQ(success<std::optional<std::string>>(call_async(58, Args() << id << c))->size(), 8u);
    EXPECT_TRUE(success<bool>(call_async(82, Args() << c)));
    EXPECT_FALSE(success<std::optional<wire::FrostParams>>(call_async(59, Args() << c)));
    EXPECT_EQ(success<std::string>(call_async(70, Args() << std::uint8_t(0) << c)), "");
    EXPECT_EQ(failure(call_async(70, Args() << std::uint8_t(4) << c)).second, "Invalid exported data type");
    wire::SigningEvent event;
    event.tag = 3;
    success_void(call_async(40, Args() << event));
    const auto a = success<wire::Addresses>(call_async(63, Args() << std::uint8_t(7) << c));
    EXPECT_EQ(success<wire::Addresses>(call_async(57, Args() << id << std::uint8_t(7) << c)).ua, a.ua);
    const auto next = success<std::uint32_t>(call_async(55, Args() << c));
    EXPECT_GT(next, a.dindex);
    EXPECT_EQ(success<wire::Addresses>(call_async(63, Args() << std::uint8_t(7) << c)).dindex, next);
    const auto r = success<wire::Receivers>(call_sync(129, Args() << *a.ua << c));
    EXPECT_EQ(r.saddr, a.saddr);
    const auto none = success<wire::Receivers>(call_async(128));
    EXPECT_FALSE(none.taddr || none.saddr || none.oaddr);
    EXPECT_FALSE(success<std::vector<std::string>>(call_async(112, Args() << c)).empty());
    EXPECT_TRUE(success<std::optional<std::string>>(call_async(54, Args() << c)));
    EXPECT_EQ(failure(call_async(119, Args() << new_account_record("t1nothing") << c)).second,
              "Unsupported key");
    coin::close_pool(c.dbFilepath);
}

TEST(AccountExport, ASealedExportComesBackAsANewAccountOnlyWithItsPassphrase) {
    TempDir dir;
    wire::Coin c = api::coin::coin_open_database(api::coin::coin_new(0), dir.file("export.db"), std::nullopt);
    auto na = new_account_record(kPhrase);
    na.passphrase = "words";
    const auto id = success<std::uint32_t>(call_async(119, Args() << na << c));
    const auto sealed = success<wire::Bytes>(call_async(43, Args() << id << std::string("secret pass") << c));
    const std::string phrase_text(kPhrase);
    EXPECT_EQ(std::search(sealed.begin(), sealed.end(), phrase_text.begin(), phrase_text.end()), sealed.end())
        << "the phrase never leaves in the clear";
    const auto accounts = [&] {
        auto conn = coin::get_connection(c);
        auto s = conn->prepare("SELECT COUNT(*) FROM accounts");
        s.step();
        return s.i64(0);
    };
    const auto key_rows = [&] {
        auto conn = coin::get_connection(c);
        auto s = conn->prepare("SELECT (SELECT COUNT(*) FROM sapling_accounts) + (SELECT COUNT(*) FROM "
                               "orchard_accounts) + (SELECT COUNT(*) FROM transparent_address_accounts)");
        s.step();
        return s.i64(0);
    };
    const auto rows_before = key_rows();
    for (const auto& [passphrase, data] : {std::pair<std::string, wire::Bytes>{"another pass", sealed},
                                           {"secret pass", wire::Bytes{1, 2, 3}}}) {
        const auto [action, text] = failure(call_async(83, Args() << passphrase << data << c));
        EXPECT_EQ(action, 1);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(accounts(), 1) << "nothing imported";
        EXPECT_EQ(key_rows(), rows_before);
    }
    success_void(call_async(83, Args() << std::string("secret pass") << sealed << c));
    ASSERT_EQ(accounts(), 2);
    std::uint32_t copy = 0;
    {
        auto conn = coin::get_connection(c);
        auto s = conn->prepare("SELECT MAX(id_account) FROM accounts");
        s.step();
        copy = s.u32(0);
    }
    ASSERT_NE(copy, id);
    EXPECT_EQ(api::account::get_account_ufvk(copy, 7, c), api::account::get_account_ufvk(id, 7, c));
    EXPECT_EQ(api::account::get_account_seed(copy, c)->phrase, "words");
    EXPECT_EQ(api::account::get_addresses(7,
                                          [&] {
                                              auto other = c;
                                              other.account = copy;
                                              return other;
                                          }())
                  .ua,
              api::account::get_account_addresses(id, 7, c).ua);
    EXPECT_EQ(failure(call_async(43, Args() << std::uint32_t(99) << std::string("p") << c)).first, 1);
    coin::close_pool(c.dbFilepath);
}

} // namespace
