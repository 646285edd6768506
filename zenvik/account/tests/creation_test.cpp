// Account creation: which path each key text takes, the rows each path writes, and that a failure leaves
// nothing behind.

#include "account_fixture.h"
#include "ledger/ledger.h"

#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <iterator>
#include <sstream>

using namespace zenvik;
using namespace zenvik::test;
using zcash_protocol::NetworkType;
using zcash_trees::Network;

namespace {

std::array<std::uint8_t, 32> secret(std::uint8_t fill) {
    std::array<std::uint8_t, 32> k{};
    k.fill(fill);
    return k;
}

std::string wif(const std::array<std::uint8_t, 32>& sk, bool compressed) {
    qvcommon::Bytes raw{0x80};
    raw.insert(raw.end(), sk.begin(), sk.end());
    if (compressed)
        raw.push_back(0x01);
    return qvcommon::base58CheckEncode(raw);
}

TEST(AccountCreation, AnEmptyKeyMakesANewPhraseWithAllPoolsAtItsDefaultIndex) {
    AccountDatabase d;
    const auto id = account::new_account(Network::main(), d.c, new_account_record(""));
    const auto seed = account::get_account_seed(d.c, id);
    ASSERT_TRUE(seed);
    EXPECT_TRUE(key::is_valid_phrase(seed->mnemonic));
    std::istringstream words(seed->mnemonic);
    EXPECT_EQ(std::distance(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()),
              24);
    for (const char* t : {"transparent_accounts", "sapling_accounts", "orchard_accounts"})
        EXPECT_EQ(d.rows(t, id), 1) << t;
    const auto index = default_index_of(seed->mnemonic);
    EXPECT_EQ(d.column("dindex", id), index);
    EXPECT_EQ(d.column("def_dindex", id), index);
    EXPECT_EQ(d.column("hw", id), 0);
    EXPECT_EQ(d.column("saved", id), 0);
    EXPECT_EQ(d.column("use_internal", id), 1);
}

TEST(AccountCreation, BirthHeightsDefaultToTheNetworksSaplingActivation) {
    const struct {
        Network network;
        std::optional<std::uint32_t> birth;
        std::uint32_t stored, transparent, sapling, orchard;
    } cases[] = {
        {Network::main(), std::nullopt, 419200, 419200, 419200, 1687104},
        {Network::test(), std::nullopt, 280000, 280000, 280000, 1842420},
        {Network::main(), 2000000, 2000000, 2000000, 2000000, 2000000},
        {Network::regtest(false), std::nullopt, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        AccountDatabase d;
        auto na = new_account_record(kPhrase);
        na.birth = c.birth;
        const auto id = account::new_account(c.network, d.c, na);
        const std::string where = " FROM sync_heights WHERE account = " + std::to_string(id) + " AND pool = ";
        EXPECT_EQ(d.column("birth", id), c.stored);
        EXPECT_EQ(d.count("SELECT height" + where + "0"), c.transparent);
        EXPECT_EQ(d.count("SELECT height" + where + "1"), c.sapling);
        EXPECT_EQ(d.count("SELECT height" + where + "2"), c.orchard);
    }
    // A local network without a Sapling height has no default: the birth height must be given.
    const Network bare(Network::Kind::Regtest, {}, false);
    AccountDatabase d;
    EXPECT_EQ(error_of([&] { account::new_account(bare, d.c, new_account_record(kPhrase)); }),
              "A birth height is required on a network without Sapling");
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM accounts"), 0);
    auto na = new_account_record(kPhrase);
    na.birth = 5;
    EXPECT_NO_THROW(account::new_account(bare, d.c, na));
}

TEST(AccountCreation, APhraseStoresItselfItsPassphraseAndFingerprint) {
    AccountDatabase d;
    std::string typed = "  " + kPhrase + " ";
    typed.replace(typed.find(" abandon"), 1, " \t\n ");
    auto with = new_account_record(typed);
    with.passphrase = "TREZOR";
    with.aindex = 3;
    const auto a = account::new_account(Network::main(), d.c, with);
    const auto b = account::new_account(Network::main(), d.c, new_account_record(typed));
    EXPECT_NE(a, b) << "the same phrase twice is two accounts";
    auto s =
        d.c.prepare("SELECT seed, passphrase, seed_fingerprint, aindex FROM accounts WHERE id_account = ?");
    s.bind(1, a);
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0), typed);
    EXPECT_EQ(s.text(1), "TREZOR");
    const auto fp_with = s.blob(2);
    // Spaces around and between the words do not change the seed.
    const auto expected_fp = zcash_protocol::seed_fingerprint(qvcommon::bip39::toSeed(kPhrase, "TREZOR"));
    EXPECT_EQ(fp_with, Blob(expected_fp.begin(), expected_fp.end()));
    EXPECT_EQ(s.i64(3), 3);
    auto t = d.c.prepare("SELECT passphrase, seed_fingerprint FROM accounts WHERE id_account = ?");
    t.bind(1, b);
    ASSERT_TRUE(t.step());
    EXPECT_EQ(t.text(0), "");
    EXPECT_EQ(t.blob(1).size(), 32u);
    EXPECT_NE(t.blob(1), fp_with);
    // The keys follow the account index.
    const auto seed = qvcommon::bip39::toSeed(kPhrase, "TREZOR");
    EXPECT_EQ(account::get_sapling_vk(d.c, a)->to_bytes(),
              zcash_protocol::SaplingExtendedSpendingKey::account(seed, 133, 3).to_dfvk().to_bytes());
}

TEST(AccountCreation, TransparentRowsPerMaskAndDefaultIndex) {
    const struct {
        std::uint32_t index;
        std::uint8_t pools;
        std::set<std::uint32_t> rows;
        bool sapling, orchard;
    } cases[] = {
        {3, 1, {0, 1, 2, 3}, false, false}, {3, 7, {0, 3}, true, true}, {0, 7, {0}, true, true},
        {3, 0, {}, false, false},           {3, 6, {}, true, true},
    };
    for (const auto& c : cases) {
        AccountDatabase d;
        const std::string phrase = phrase_with_default_index(c.index);
        const auto id = account::new_account(Network::main(), d.c, new_account_record(phrase, c.pools));
        SCOPED_TRACE(::testing::Message() << "index " << c.index << " pools " << int(c.pools));
        EXPECT_EQ(d.external_indices(id), c.rows);
        EXPECT_EQ(d.rows("transparent_accounts", id), (c.pools & 1) ? 1 : 0);
        EXPECT_EQ(d.rows("sapling_accounts", id), c.sapling ? 1 : 0);
        EXPECT_EQ(d.rows("orchard_accounts", id), c.orchard ? 1 : 0);
        EXPECT_EQ(d.rows("sync_heights", id), int(c.rows.size() > 0) + int(c.sapling) + int(c.orchard));
        EXPECT_EQ(d.column("dindex", id), c.index);
        EXPECT_EQ(d.column("def_dindex", id), c.index);
        EXPECT_EQ(d.count("SELECT seed IS NOT NULL FROM accounts WHERE id_account = " + std::to_string(id)),
                  1);
        // Each row carries the key of its own index.
        const auto seed = qvcommon::bip39::toSeed(phrase, "");
        auto s = d.c.prepare("SELECT dindex, sk, pk, address, uncompressed FROM transparent_address_accounts "
                             "WHERE account = ?");
        s.bind(1, id);
        while (s.step()) {
            const auto sk = zcash_protocol::transparent_private_key(
                seed, 133, 0, zcash_protocol::Scope::External, s.u32(0));
            EXPECT_EQ(s.blob(1), Blob(sk.begin(), sk.end()));
            EXPECT_EQ(s.blob(2), qvcommon::secp256k1::publicKeyFromPrivate(sk, true));
            EXPECT_EQ(s.text(3), zcash_protocol::encode_transparent_address(account::p2pkh_of(s.blob(2)),
                                                                            NetworkType::Main));
            EXPECT_EQ(s.i64(4), 0);
        }
    }
}

TEST(AccountCreation, TransparentKeysGiveOneAddressRowAndNoDiversifierIndex) {
    const auto sk = secret(0x22);
    const auto xkey = qvcommon::bip32::ExtendedKey::fromSeed(seed_bytes()).derivePath("m/44'/133'/0'");
    const auto xprv = xkey.toXprv();
    const struct {
        std::string key;
        std::size_t pk_size;
        bool uncompressed, has_sk, has_xsk, has_xvk;
    } cases[] = {
        {wif(sk, true), 33, false, true, false, false},
        {wif(sk, false), 65, true, true, false, false},
        {std::string(xprv.begin(), xprv.end()), 33, false, true, true, true},
        {xkey.toXpub(), 33, false, false, false, true},
        {zcash_protocol::encode_bech32_text("zpk", qvcommon::secp256k1::publicKeyFromPrivate(sk, false),
                                            false),
         65, false, false, false, false},
    };
    for (const auto& c : cases) {
        AccountDatabase d;
        auto na = new_account_record(c.key, 7);
        const auto id = account::new_account(Network::main(), d.c, na);
        SCOPED_TRACE(c.key);
        EXPECT_EQ(d.rows("sapling_accounts", id) + d.rows("orchard_accounts", id), 0);
        EXPECT_EQ(d.column("dindex", id), 0);
        EXPECT_EQ(d.count("SELECT seed IS NULL FROM accounts WHERE id_account = " + std::to_string(id)), 1);
        auto t = d.c.prepare(
            "SELECT xsk IS NOT NULL, xvk IS NOT NULL FROM transparent_accounts WHERE account = ?");
        t.bind(1, id);
        ASSERT_TRUE(t.step());
        EXPECT_EQ(t.i64(0), c.has_xsk);
        EXPECT_EQ(t.i64(1), c.has_xvk);
        auto s = d.c.prepare(
            "SELECT scope, dindex, sk, pk, address, uncompressed FROM transparent_address_accounts "
            "WHERE account = ?");
        s.bind(1, id);
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.i64(0), 0);
        EXPECT_EQ(s.i64(1), 0);
        EXPECT_EQ(!s.is_null(2), c.has_sk);
        EXPECT_EQ(s.blob(3).size(), c.pk_size);
        EXPECT_EQ(s.text(4), zcash_protocol::encode_transparent_address(account::p2pkh_of(s.blob(3)),
                                                                        NetworkType::Main));
        EXPECT_EQ(s.i64(5), c.uncompressed);
        if (c.has_sk && !c.has_xsk) {
            EXPECT_EQ(s.blob(2), Blob(sk.begin(), sk.end()));
        }
        EXPECT_FALSE(s.step()) << "one address row";
    }
}

TEST(AccountCreation, ViewingKeysCreateOnlyThePoolsTheyAndTheMaskHave) {
    const auto seed = seed_bytes();
    const auto xsk = zcash_protocol::SaplingExtendedSpendingKey::account(seed, 133, 0);
    const auto xfvk = zcash_protocol::encode_sapling_extended_full_viewing_key(
        xsk.to_extended_full_viewing_key(), NetworkType::Main);
    zcash_protocol::UnifiedFullViewingKey so;
    so.sapling = xsk.to_dfvk();
    so.orchard = zcash_protocol::OrchardExtendedSpendingKey::account(seed, 133, 0).to_full_viewing_key();
    const struct {
        std::string key;
        std::optional<std::uint8_t> pools;
        int transparent, sapling, orchard;
    } cases[] = {
        {xfvk, 1, 0, 1, 0}, // a Sapling key ignores the mask
        {so.encode(NetworkType::Main), 7, 0, 1, 1},
        {so.encode(NetworkType::Main), 4, 0, 0, 1},
    };
    for (const auto& c : cases) {
        AccountDatabase d;
        const auto id = account::new_account(Network::main(), d.c, new_account_record(c.key, c.pools));
        EXPECT_EQ(d.rows("transparent_accounts", id), c.transparent);
        EXPECT_EQ(d.rows("sapling_accounts", id), c.sapling);
        EXPECT_EQ(d.rows("orchard_accounts", id), c.orchard);
        EXPECT_EQ(d.count("SELECT COUNT(*) FROM sapling_accounts WHERE xsk IS NOT NULL"), 0)
            << "no spending key";
        const auto index =
            std::uint32_t(*zcash_protocol::diversifier_index_value(xsk.to_dfvk().default_address().first));
        EXPECT_EQ(d.column("dindex", id), index);
    }
}

TEST(AccountCreation, AKeyNoKindAcceptsFailsAndLeavesNoRow) {
    const auto xsk = zcash_protocol::SaplingExtendedSpendingKey::account(seed_bytes(), 133, 0);
    zcash_protocol::TransparentAddress address;
    address.hash.fill(9);
    const struct {
        Network network;
        std::string key;
        std::string error;
    } cases[] = {
        {Network::main(), zcash_protocol::encode_transparent_address(address, NetworkType::Main),
         "Unsupported key"},
        {Network::test(), zcash_protocol::encode_sapling_extended_spending_key(xsk, NetworkType::Main),
         "Unsupported key"},
        {Network::main(), "not a key at all", "Unsupported key"},
    };
    for (const auto& c : cases) {
        AccountDatabase d;
        EXPECT_EQ(error_of([&] { account::new_account(c.network, d.c, new_account_record(c.key)); }),
                  c.error);
        for (const char* t : {"accounts", "transparent_accounts", "sapling_accounts", "orchard_accounts",
                              "sync_heights", "transparent_address_accounts"})
            EXPECT_EQ(d.count(std::string("SELECT COUNT(*) FROM ") + t), 0) << t;
    }
    // An account number that is no hardened child is refused before anything is written.
    AccountDatabase d;
    auto na = new_account_record(kPhrase);
    na.aindex = 0x80000000u;
    EXPECT_EQ(error_of([&] { account::new_account(Network::main(), d.c, na); }), "Invalid account index");
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM accounts"), 0);
    na.aindex = 0x7FFFFFFFu;
    EXPECT_NO_THROW(account::new_account(Network::main(), d.c, na));
}

TEST(AccountCreation, ALedgerPhraseRestoresItsSaplingKeysAndADeviceAccountReachesNoDevice) {
    AccountDatabase d;
    auto ledger = new_account_record(kPhrase);
    ledger.ledger = true;
    ledger.passphrase = "ignored";
    ledger.aindex = 2;
    const auto id = account::new_account(Network::main(), d.c, ledger);
    EXPECT_EQ(d.rows("sapling_accounts", id), 1);
    EXPECT_EQ(d.rows("transparent_accounts", id) + d.rows("orchard_accounts", id), 0);
    EXPECT_EQ(d.column("hw", id), 0);
    EXPECT_EQ(d.column("aindex", id), 0);
    EXPECT_EQ(d.count("SELECT seed IS NULL FROM accounts WHERE id_account = " + std::to_string(id)), 1);

    const auto seed = qvcommon::bip39::toSeed(kPhrase, "");
    const std::uint32_t H = 0x80000000u;
    const std::uint32_t device_path[] = {44 | H, 133 | H, H, H, H};
    const std::uint32_t account_path[] = {32 | H, 133 | H, 2 | H};
    const auto expected = zcash_protocol::SaplingExtendedSpendingKey::master(
                              recover::derive_ed25519_private_key(seed, device_path))
                              .derive_path(account_path);
    const auto stored = account::get_sapling_sk(d.c, id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->to_bytes(), expected.to_bytes());
    const auto dindex =
        std::uint32_t(*zcash_protocol::diversifier_index_value(expected.to_dfvk().default_address().first));
    EXPECT_EQ(d.column("dindex", id), dindex);
    // Not the keys an ordinary account of the same phrase and index has.
    auto plain = new_account_record(kPhrase);
    plain.aindex = 2;
    const auto other = account::new_account(Network::main(), d.c, plain);
    EXPECT_NE(account::get_sapling_sk(d.c, other)->to_bytes(), stored->to_bytes());

    // A device account asks the device for its keys: nothing answers, nothing stays.
    const auto before = d.count("SELECT COUNT(*) FROM accounts");
    auto device = new_account_record("");
    device.ledger = true;
    EXPECT_EQ(error_of([&] { account::new_account(Network::main(), d.c, device); }), "not implemented");
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM accounts"), before);
    auto broken = new_account_record("not a phrase");
    broken.ledger = true;
    EXPECT_NE(error_of([&] { account::new_account(Network::main(), d.c, broken); }), "(no error)");
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM accounts"), before);
}

} // namespace
