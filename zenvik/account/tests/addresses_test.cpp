// An account's current addresses, the next receiving index and change address, the addresses it owns, and
// unified texts split into receivers.

#include "account_fixture.h"

#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

using namespace zenvik;
using namespace zenvik::test;
using zcash_protocol::NetworkType;
using zcash_trees::Network;

namespace {

zcash_protocol::UnifiedAddress ua_of(const std::optional<std::string>& text) {
    EXPECT_TRUE(text);
    return zcash_protocol::UnifiedAddress::decode(text.value_or(""), NetworkType::Main);
}

TEST(AccountAddresses, ThePoolsChooseTheUnifiedReceiversAndNothingElse) {
    AccountDatabase d;
    const std::string phrase = phrase_with_default_index(0);
    const auto id = account::new_account(Network::main(), d.c, new_account_record(phrase));
    const auto seed = qvcommon::bip39::toSeed(phrase, "");
    const auto all = account::get_addresses(Network::main(), d.c, id, 7);
    const auto ua = ua_of(all.ua);
    EXPECT_TRUE(ua.orchard && ua.sapling && ua.transparent);
    EXPECT_EQ(all.dindex, 0u);
    EXPECT_EQ(ua.transparent->hash,
              zcash_protocol::transparent_receiver(
                  zcash_protocol::transparent_account_key(seed, 133, 0).derive_child(0), 0));
    EXPECT_EQ(all.taddr, zcash_protocol::encode_transparent_address(*ua.transparent, NetworkType::Main));
    EXPECT_EQ(all.saddr, zcash_protocol::encode_sapling_address(*ua.sapling, NetworkType::Main));
    EXPECT_EQ(ua_of(all.oaddr).orchard, ua.orchard);
    EXPECT_FALSE(ua_of(all.oaddr).sapling || ua_of(all.oaddr).transparent);

    const auto t_only = account::get_addresses(Network::main(), d.c, id, 1);
    EXPECT_FALSE(t_only.ua) << "a transparent receiver alone makes no unified address";
    EXPECT_EQ(t_only.taddr, all.taddr);
    EXPECT_EQ(t_only.saddr, all.saddr);
    EXPECT_EQ(t_only.oaddr, all.oaddr);
    const auto s_only = ua_of(account::get_addresses(Network::main(), d.c, id, 2).ua);
    EXPECT_TRUE(s_only.sapling && !s_only.orchard && !s_only.transparent);

    // Sapling and a stored transparent address without an account key: the stored address is taddr and never
    // enters the unified address.
    const auto xsk = zcash_protocol::SaplingExtendedSpendingKey::account(seed_bytes(), 133, 0);
    const auto sap = account::new_account(
        Network::main(), d.c,
        new_account_record(zcash_protocol::encode_sapling_extended_spending_key(xsk, NetworkType::Main)));
    const auto sap_index = std::uint32_t(d.column("dindex", sap));
    db::init_account_transparent(d.c, sap, 1);
    db::store_account_transparent_addr(d.c, sap, 0, sap_index, std::nullopt, Blob(33, 2), "t1stored", false);
    const auto mixed = account::get_addresses(Network::main(), d.c, sap, 3);
    EXPECT_EQ(mixed.taddr, std::optional<std::string>("t1stored"));
    const auto mixed_ua = ua_of(mixed.ua);
    EXPECT_TRUE(mixed_ua.sapling && !mixed_ua.transparent && !mixed_ua.orchard);
    EXPECT_FALSE(mixed.oaddr);

    EXPECT_EQ(error_of([&] { account::get_addresses(Network::main(), d.c, 99, 7); }),
              "no rows returned by a query that expected to return at least one row");
}

TEST(NextDiversifierIndex, FillsTheGapsSkipsInvalidSaplingIndexesAndMovesEveryAddress) {
    AccountDatabase d;
    const std::string phrase = phrase_with_default_index(3);
    const auto id = account::new_account(Network::main(), d.c, new_account_record(phrase));
    ASSERT_EQ(d.external_indices(id), (std::set<std::uint32_t>{0, 3}));
    // A row already there keeps what it holds.
    d.c.exec("UPDATE transparent_address_accounts SET address = 'kept' WHERE dindex = 0");
    const auto seed = qvcommon::bip39::toSeed(phrase, "");
    const auto dfvk = zcash_protocol::SaplingExtendedSpendingKey::account(seed, 133, 0).to_dfvk();
    const auto expected_next = *zcash_protocol::diversifier_index_value(
        dfvk.to_ivk().find_address(zcash_protocol::diversifier_index(4))->first);

    const auto next = account::generate_next_dindex(Network::main(), d.c, id);
    EXPECT_EQ(next, expected_next);
    std::set<std::uint32_t> rows{0, 1, 2, 3, std::uint32_t(next)};
    EXPECT_EQ(d.external_indices(id), rows);
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM transparent_address_accounts WHERE address = 'kept'"), 1);
    EXPECT_EQ(d.column("dindex", id), next);
    EXPECT_EQ(d.column("def_dindex", id), 3) << "the default index stays";
    const auto a = account::get_addresses(Network::main(), d.c, id, 7);
    EXPECT_EQ(a.dindex, next);
    EXPECT_EQ(a.saddr, account::derive_sapling_address(Network::main(), dfvk, std::uint32_t(next)));
    EXPECT_EQ(ua_of(a.ua).orchard, zcash_protocol::OrchardExtendedSpendingKey::account(seed, 133, 0)
                                       .to_full_viewing_key()
                                       .address(zcash_protocol::diversifier_index(next)));

    // Without Sapling every index is the next one.
    zcash_protocol::UnifiedFullViewingKey to;
    to.transparent = zcash_protocol::transparent_account_key(seed_bytes(), 133, 0);
    to.orchard =
        zcash_protocol::OrchardExtendedSpendingKey::account(seed_bytes(), 133, 0).to_full_viewing_key();
    const auto plain =
        account::new_account(Network::main(), d.c, new_account_record(to.encode(NetworkType::Main)));
    EXPECT_FALSE(account::get_addresses(Network::main(), d.c, plain, 7).saddr);
    EXPECT_EQ(account::generate_next_dindex(Network::main(), d.c, plain), 1u);
    EXPECT_EQ(account::generate_next_dindex(Network::main(), d.c, plain), 2u);
    EXPECT_EQ(d.external_indices(plain), (std::set<std::uint32_t>{0, 1, 2}));
}

TEST(NextDiversifierIndex, FailuresWriteNothing) {
    AccountDatabase d;
    const auto id =
        account::new_account(Network::main(), d.c, new_account_record(phrase_with_default_index(0)));
    // The last transparent child: there is no further transparent address.
    db::update_dindex(d.c, id, 0x7FFFFFFFu, false);
    EXPECT_EQ(error_of([&] { account::generate_next_dindex(Network::main(), d.c, id); }),
              "No further transparent address");
    EXPECT_EQ(d.column("dindex", id), 0x7FFFFFFF);
    // A device account needs the device for its next Sapling address.
    db::update_dindex(d.c, id, 0, false);
    d.c.exec("UPDATE accounts SET hw = 1 WHERE id_account = " + std::to_string(id));
    const auto rows = d.count("SELECT COUNT(*) FROM transparent_address_accounts");
    const auto sapling = d.count("SELECT COUNT(*) FROM sapling_accounts WHERE address IS NOT NULL");
    EXPECT_EQ(error_of([&] { account::generate_next_dindex(Network::main(), d.c, id); }), "not implemented");
    EXPECT_EQ(d.column("dindex", id), 0);
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM transparent_address_accounts"), rows);
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM sapling_accounts WHERE address IS NOT NULL"), sapling);
    EXPECT_EQ(error_of([&] { account::generate_next_dindex(Network::main(), d.c, 99); }),
              "no rows returned by a query that expected to return at least one row");
}

TEST(ChangeAddresses, EachCallTakesTheNextInternalIndex) {
    AccountDatabase d;
    const std::string phrase = phrase_with_default_index(0);
    const auto id = account::new_account(Network::main(), d.c, new_account_record(phrase));
    const auto seed = qvcommon::bip39::toSeed(phrase, "");
    for (std::uint32_t i = 0; i < 2; ++i) {
        const auto address = account::generate_next_change_address(Network::main(), d.c, id);
        const auto sk =
            zcash_protocol::transparent_private_key(seed, 133, 0, zcash_protocol::Scope::Internal, i);
        const auto pk = qvcommon::secp256k1::publicKeyFromPrivate(sk, true);
        EXPECT_EQ(address,
                  zcash_protocol::encode_transparent_address(account::p2pkh_of(pk), NetworkType::Main));
        auto s = d.c.prepare(
            "SELECT sk, pk FROM transparent_address_accounts WHERE account = ? AND scope = 1 AND dindex = ?");
        s.bind_all(id, i);
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.blob(0), Blob(sk.begin(), sk.end()));
        EXPECT_EQ(s.blob(1), pk);
    }
    // No account public key, or no account: no change address and nothing written.
    const auto xsk = zcash_protocol::SaplingExtendedSpendingKey::account(seed_bytes(), 133, 0);
    const auto sap = account::new_account(
        Network::main(), d.c,
        new_account_record(zcash_protocol::encode_sapling_extended_spending_key(xsk, NetworkType::Main)));
    EXPECT_FALSE(account::generate_next_change_address(Network::main(), d.c, sap));
    EXPECT_FALSE(account::generate_next_change_address(Network::main(), d.c, 99));
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM transparent_address_accounts WHERE scope = 1"), 2);
    // After the last non-hardened child there is no further change address, and nothing is written.
    db::store_account_transparent_addr(d.c, id, 1, 0x7FFFFFFFu, std::nullopt, Blob(33, 2), "t1last", false);
    EXPECT_EQ(error_of([&] { account::generate_next_change_address(Network::main(), d.c, id); }),
              "No further transparent change address");
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM transparent_address_accounts WHERE scope = 1"), 3);
}

TEST(OwnedAddresses, StoredRowsThenBothFullAddressesThenTheCurrentOnes) {
    AccountDatabase d;
    const auto id =
        account::new_account(Network::main(), d.c, new_account_record(phrase_with_default_index(3)));
    const auto net = Network::main();
    const auto list = account::list_owned_addresses(net, d.c, id);
    const auto a = account::get_addresses(net, d.c, id, 15);
    const auto external = account::get_account_full_address(net, d.c, id, 0, 0);
    const auto internal = account::get_account_full_address(net, d.c, id, 1, 0);
    std::vector<std::string> stored;
    auto s = d.c.prepare("SELECT address FROM transparent_address_accounts WHERE account = ?");
    s.bind(1, id);
    while (s.step())
        stored.push_back(s.text(0));
    ASSERT_EQ(stored.size(), 2u);
    std::vector<std::string> expected = stored;
    for (const auto& x : {external, internal, *a.taddr, *a.saddr, *a.oaddr, *a.ua})
        expected.push_back(x);
    EXPECT_EQ(list, expected);
    // The external full address carries the stored transparent address of the current index; the internal
    // one the change keys of Sapling and Orchard.
    const auto ext = ua_of(external), in = ua_of(internal);
    EXPECT_EQ(zcash_protocol::encode_transparent_address(*ext.transparent, NetworkType::Main), *a.taddr);
    EXPECT_EQ(in.transparent, ext.transparent);
    EXPECT_NE(in.sapling->to_bytes(), ext.sapling->to_bytes());
    EXPECT_NE(in.orchard->to_bytes(), ext.orchard->to_bytes());
    EXPECT_EQ(ext.orchard, ua_of(a.oaddr).orchard);
}

TEST(UnifiedTexts, ReceiversOfAnAddressAndAddressesOfAViewingKey) {
    const auto seed = seed_bytes();
    zcash_protocol::UnifiedFullViewingKey k;
    k.transparent = zcash_protocol::transparent_account_key(seed, 133, 0);
    k.sapling = zcash_protocol::SaplingExtendedSpendingKey::account(seed, 133, 0).to_dfvk();
    k.orchard = zcash_protocol::OrchardExtendedSpendingKey::account(seed, 133, 0).to_full_viewing_key();
    const auto net = Network::main();
    const auto ufvk = k.encode(NetworkType::Main);
    const auto [index, address] = account::default_unified_address(k);
    EXPECT_EQ(account::ua_from_ufvk(net, ufvk, std::nullopt), account::ua_from_ufvk(net, ufvk, index));
    EXPECT_EQ(account::ua_from_ufvk(net, ufvk, std::nullopt), address.encode(NetworkType::Main));
    EXPECT_EQ(error_of([&] { account::ua_from_ufvk(net, "uview1nothing", 0); }), "Invalid Key");
    EXPECT_EQ(error_of([&] { account::ua_from_ufvk(Network::test(), ufvk, 0); }), "Invalid Key");

    auto with_unknown = address;
    with_unknown.unknown.push_back({0xFFF0, {1, 2, 3}});
    const auto r = account::receivers_from_ua(net, with_unknown.encode(NetworkType::Main));
    EXPECT_EQ(r.taddr, zcash_protocol::encode_transparent_address(*address.transparent, NetworkType::Main));
    EXPECT_EQ(r.saddr, zcash_protocol::encode_sapling_address(*address.sapling, NetworkType::Main));
    zcash_protocol::UnifiedAddress o;
    o.orchard = address.orchard;
    EXPECT_EQ(r.oaddr, o.encode(NetworkType::Main));
    EXPECT_EQ(error_of([&] { account::receivers_from_ua(net, address.encode(NetworkType::Test)); }),
              "Invalid Network");
    EXPECT_EQ(
        error_of([&] { account::receivers_from_ua(Network::test(), address.encode(NetworkType::Regtest)); }),
        "Invalid Network");
    EXPECT_NE(error_of([&] { account::receivers_from_ua(net, "u1garbage"); }), "(no error)");
    EXPECT_NE(error_of([&] { account::receivers_from_ua(net, "u1garbage"); }), "Invalid Network");
}

} // namespace
