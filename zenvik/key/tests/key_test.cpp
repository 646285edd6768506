// What the engine takes for a phrase, a key or an address, transparent secret keys in WIF, and the
// per-address derivations.

#include "bridge_harness.h"
#include "bridge_ops.h"
#include "key/key.h"

#include "bridge/dispatch.h"

#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace zenvik;
using zcash_protocol::NetworkType;
using zcash_trees::Network;

namespace {

const std::string kPhrase12 =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
const std::string kPhrase24 = [] {
    std::string s;
    for (int i = 0; i < 23; ++i)
        s += "abandon ";
    return s + "art";
}();

std::vector<std::uint8_t> seed32() {
    std::vector<std::uint8_t> s(32);
    for (int i = 0; i < 32; ++i)
        s[i] = std::uint8_t(i);
    return s;
}

std::array<std::uint8_t, 32> secret(std::uint8_t fill) {
    std::array<std::uint8_t, 32> k{};
    k.fill(fill);
    return k;
}

std::string wif_payload(const std::array<std::uint8_t, 32>& sk, std::vector<std::uint8_t> suffix,
                        std::uint8_t version = 0x80) {
    qvcommon::Bytes raw{version};
    raw.insert(raw.end(), sk.begin(), sk.end());
    raw.insert(raw.end(), suffix.begin(), suffix.end());
    return qvcommon::base58CheckEncode(raw);
}

std::string xprv_text(std::uint32_t version = qvcommon::bip32::kXprvVersion) {
    const auto key = qvcommon::bip32::ExtendedKey::fromSeed(seed32()).derivePath("m/44'/133'/0'");
    const auto t = key.toXprv(version);
    return std::string(t.begin(), t.end());
}

std::string xpub_text(std::uint32_t version = qvcommon::bip32::kXpubVersion) {
    return qvcommon::bip32::ExtendedKey::fromSeed(seed32()).derivePath("m/44'/133'/0'").toXpub(version);
}

std::string upper(std::string s) {
    for (auto& ch : s)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

std::vector<std::uint8_t> pubkey(bool compressed) {
    return qvcommon::secp256k1::publicKeyFromPrivate(secret(7), compressed);
}

struct Texts {
    std::string sapling_xsk_main, sapling_xfvk_main, sapling_xsk_test, ufvk_so, ufvk_tso, ufvk_test,
        taddr_main, taddr_test, tex_main, tex_test, zaddr_test;
};

Texts texts() {
    const auto seed = seed32();
    const auto xsk = zcash_protocol::SaplingExtendedSpendingKey::account(seed, 133, 0);
    const auto orchard = zcash_protocol::OrchardExtendedSpendingKey::account(seed, 133, 0);
    Texts t;
    t.sapling_xsk_main = zcash_protocol::encode_sapling_extended_spending_key(xsk, NetworkType::Main);
    t.sapling_xfvk_main = zcash_protocol::encode_sapling_extended_full_viewing_key(
        xsk.to_extended_full_viewing_key(), NetworkType::Main);
    t.sapling_xsk_test = zcash_protocol::encode_sapling_extended_spending_key(xsk, NetworkType::Test);
    zcash_protocol::UnifiedFullViewingKey k;
    k.sapling = xsk.to_dfvk();
    k.orchard = orchard.to_full_viewing_key();
    t.ufvk_so = k.encode(NetworkType::Main);
    t.ufvk_test = k.encode(NetworkType::Test);
    k.transparent = zcash_protocol::transparent_account_key(seed, 133, 0);
    t.ufvk_tso = k.encode(NetworkType::Main);
    zcash_protocol::TransparentAddress a;
    a.hash.fill(3);
    t.taddr_main = zcash_protocol::encode_transparent_address(a, NetworkType::Main);
    t.taddr_test = zcash_protocol::encode_transparent_address(a, NetworkType::Test);
    t.tex_main = zcash_protocol::encode_tex_address(a.hash, NetworkType::Main);
    t.tex_test = zcash_protocol::encode_tex_address(a.hash, NetworkType::Test);
    t.zaddr_test =
        zcash_protocol::encode_sapling_address(xsk.to_dfvk().default_address().second, NetworkType::Test);
    return t;
}

TEST(SeedPhrases, TheEnglishListChecksumAndWordCountsDecide) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {kPhrase12, true},
        {kPhrase24, true},
        {"  " + kPhrase12.substr(0, 8) + "\n\t" + kPhrase12.substr(8) + "  ", true},
        {kPhrase12 + " abandon", false},                                // 13 words
        {kPhrase12.substr(0, kPhrase12.size() - 5) + "zzzzz", false},   // not a word of the list
        {kPhrase12.substr(0, kPhrase12.size() - 5) + "abandon", false}, // wrong checksum
        {upper(kPhrase12), false},                                      // no case folding
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key::is_valid_phrase(c.text), c.valid) << c.text;
}

TEST(SeedPhrases, NewPhrasesHave24WordsAndDiffer) {
    const auto a = key::generate_seed(), b = key::generate_seed();
    EXPECT_NE(a, b);
    for (const auto& phrase : {a, b}) {
        EXPECT_TRUE(key::is_valid_phrase(phrase));
        std::istringstream words(phrase);
        std::string w;
        int n = 0;
        while (words >> w)
            ++n;
        EXPECT_EQ(n, 24);
        EXPECT_EQ(phrase.find("  "), std::string::npos);
    }
}

TEST(WalletImportFormat, PayloadLengthAndSuffixGiveTheCompressionFlag) {
    const auto sk = secret(0x11);
    const struct {
        std::vector<std::uint8_t> suffix;
        bool uncompressed;
    } ok[] = {{{}, true}, {{0x01}, false}, {{0x02}, true}};
    for (const auto& c : ok) {
        const auto text = wif_payload(sk, c.suffix);
        const auto key = bip38::import_tsk(text);
        EXPECT_EQ(key.sk, sk);
        EXPECT_EQ(key.uncompressed, c.uncompressed) << c.suffix.size();
        if (c.suffix.empty() || c.suffix[0] == 0x01) {
            EXPECT_EQ(bip38::export_tsk(key), text) << "the exact inverse";
        }
        EXPECT_TRUE(key::is_valid_transparent_key(text));
    }
    try {
        bip38::import_tsk(wif_payload(sk, {0x01, 0x01}));
        ADD_FAILURE() << "35 bytes accepted";
    } catch (const bridge::EngineError& e) {
        EXPECT_STREQ(e.what(), "Invalid TSK length 35");
    }
    const std::string wrong_version = wif_payload(sk, {0x01}, 0xEF);
    std::string bad_checksum = wif_payload(sk, {0x01});
    bad_checksum.back() = bad_checksum.back() == '1' ? '2' : '1';
    for (const auto& text : {wrong_version, bad_checksum, wif_payload(secret(0), {0x01}),
                             wif_payload(secret(0xFF), {0x01}), std::string("0OIl")}) {
        EXPECT_THROW(bip38::import_tsk(text), bridge::EngineError) << text;
        EXPECT_FALSE(key::is_valid_transparent_key(text)) << text;
    }
}

TEST(TransparentKeyForms, ExtendedKeysAndBech32PublicKeysAreTakenAsTheyAreWritten) {
    const auto zpk33 = zcash_protocol::encode_bech32_text("zpk", pubkey(true), false);
    const auto zpk65 = zcash_protocol::encode_bech32_text("zpk", pubkey(false), true);
    // The key field of an extended private key must start with a zero byte.
    auto raw = qvcommon::base58CheckDecode(xprv_text());
    raw[45] = 0x01;
    const std::string xprv_without_zero = qvcommon::base58CheckEncode(raw);
    auto bad_point = pubkey(true);
    bad_point[0] = 0x05;
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {xprv_text(), true},
        {xprv_text(0x04358394), true}, // tprv
        {xpub_text(), true},
        {xpub_text(0x043587CF), true}, // tpub
        {zpk33, true},
        {zpk65, true},
        {upper(zpk33), true},
        {xprv_without_zero, false},
        {zcash_protocol::encode_bech32_text("zpx", pubkey(true), false), false},
        {zcash_protocol::encode_bech32_text("zpk", bad_point, false), false},
        {zcash_protocol::encode_bech32_text("zpk", {}, false), false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key::is_valid_transparent_key(c.text), c.valid) << c.text;
}

TEST(KeyKinds, PoolsOfTheFirstKindThatAcceptsTheText) {
    const Texts t = texts();
    const auto main = Network::main();
    const auto wif = wif_payload(secret(0x11), {0x01});
    const struct {
        std::string text;
        std::uint8_t pools;
        bool valid_key;
    } cases[] = {
        {kPhrase12, 7, true},
        {wif, 1, true},
        {xprv_text(), 1, true},
        {xpub_text(), 1, true},
        {zcash_protocol::encode_bech32_text("zpk", pubkey(true), false), 1, true},
        {t.sapling_xsk_main, 2, true},
        {t.sapling_xfvk_main, 2, true},
        {t.ufvk_so, 6, true},
        {t.ufvk_tso, 7, true},
        {t.sapling_xsk_test, 0, false}, // another network's Sapling key
        {t.ufvk_test, 0, false},
        {t.taddr_main, 0, true}, // an address is a valid key text, with no pools
        {t.taddr_test, 0, false},
        {"", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(key::get_key_pools(main, c.text), c.pools) << c.text;
        EXPECT_EQ(key::is_valid_key(main, c.text), c.valid_key) << c.text;
    }
    EXPECT_TRUE(key::is_valid_key(Network::test(), wif)) << "WIF is not bound to a network";
    EXPECT_TRUE(key::is_valid_ufvk(main, t.ufvk_so));
    EXPECT_FALSE(key::is_valid_ufvk(main, t.sapling_xfvk_main)) << "only unified viewing keys";
    EXPECT_TRUE(key::is_valid_sapling_key(Network::test(), t.sapling_xsk_test));
}

TEST(Addresses, AnyNetworkForTheEncodingTheContextsNetworkForTheChecks) {
    const Texts t = texts();
    const auto main = Network::main();
    EXPECT_TRUE(key::is_valid_address(t.taddr_test));
    EXPECT_TRUE(key::is_valid_address(t.zaddr_test));
    EXPECT_TRUE(key::is_valid_address(t.tex_main));
    EXPECT_FALSE(key::is_valid_address("t1notanaddress"));
    EXPECT_TRUE(key::is_valid_transparent_address(main, t.taddr_main));
    EXPECT_FALSE(key::is_valid_transparent_address(main, t.taddr_test));
    EXPECT_TRUE(key::is_tex_address(main, t.tex_main));
    EXPECT_FALSE(key::is_tex_address(main, t.tex_test));
    EXPECT_FALSE(key::is_tex_address(main, t.taddr_main));
    EXPECT_FALSE(key::is_tex_address(main, "garbage"));
}

TEST(Derivations, TransparentKeysFollowTheAccountKeyAndRefuseWhatIsOutsideTheirDomain) {
    const auto seed = seed32();
    const Blob xprv = account::transparent_account_xprv(seed, 133, 0);
    const Blob xvk = account::transparent_account_xvk(xprv);
    EXPECT_EQ(zcash_protocol::TransparentKey::from_bytes(xvk),
              zcash_protocol::transparent_account_key(seed, 133, 0));
    std::set<Blob> seen;
    for (std::uint32_t scope : {0u, 1u})
        for (std::uint32_t index : {0u, 1u, 7u, 0x7FFFFFFFu}) {
            const auto sk = account::derive_transparent_sk(xprv, scope, index);
            EXPECT_EQ(sk, zcash_protocol::transparent_private_key(seed, 133, 0, zcash_protocol::Scope(scope),
                                                                  index));
            const auto d = account::derive_transparent_address(xvk, scope, index);
            ASSERT_EQ(d.pk.size(), 33u);
            EXPECT_TRUE(d.pk[0] == 2 || d.pk[0] == 3);
            EXPECT_EQ(d.pk, qvcommon::secp256k1::publicKeyFromPrivate(sk, true));
            EXPECT_EQ(d.address, account::p2pkh_of(d.pk));
            EXPECT_TRUE(seen.insert(d.pk).second);
        }
    // Broken preconditions are errors, never an abort.
    EXPECT_THROW(account::derive_transparent_sk(xprv, 2, 0), bridge::EngineError);
    EXPECT_THROW(account::derive_transparent_sk(xprv, 0, 0x80000000u), bridge::EngineError);
    EXPECT_THROW(account::derive_transparent_address(xvk, 0x80000000u, 0), bridge::EngineError);
    EXPECT_THROW(account::derive_transparent_address(xvk, 0, 0x80000000u), bridge::EngineError);
    EXPECT_THROW(keys::transparent_scope(2), bridge::EngineError);
    EXPECT_EQ(keys::transparent_scope(1), zcash_protocol::Scope::Internal);
}

TEST(Derivations, SaplingAddressesAndScopes) {
    const auto xsk = zcash_protocol::SaplingExtendedSpendingKey::account(seed32(), 133, 0);
    const auto dfvk = xsk.to_dfvk();
    const auto [j, address] = dfvk.default_address();
    const auto first = std::uint32_t(*zcash_protocol::diversifier_index_value(j));
    EXPECT_EQ(account::derive_sapling_address(Network::main(), dfvk, first),
              zcash_protocol::encode_sapling_address(address, NetworkType::Main));
    // An index without a valid diversifier is an error.
    bool refused = false;
    for (std::uint32_t i = 0; i < 64 && !refused; ++i) {
        if (!dfvk.to_ivk().address(zcash_protocol::diversifier_index(i))) {
            EXPECT_THROW(account::derive_sapling_address(Network::main(), dfvk, i), bridge::EngineError);
            refused = true;
        }
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(keys::sapling_dfvk_to_fvk(0, dfvk), dfvk.fvk);
    EXPECT_EQ(keys::sapling_dfvk_to_fvk(5, dfvk), dfvk.derive_internal().fvk);
    EXPECT_EQ(keys::sapling_ssk_for_scope(1, xsk).to_dfvk(), dfvk.derive_internal());
    EXPECT_EQ(keys::sapling_ivk_nk_for_scope(1, dfvk).first, dfvk.derive_internal().fvk.ivk());
}

TEST(KeyOperations, TheBridgeAnswersOnTheCallersThreadWithTheContextsNetwork) {
    using zenvik::test::Args;
    using zenvik::test::call_sync;
    using zenvik::test::success;
    const Texts t = texts();
    const auto main = api::coin::coin_new(0), test = api::coin::coin_new(1);
    const auto phrase = success<std::string>(call_sync(56));
    EXPECT_TRUE(success<bool>(call_sync(100, Args() << phrase)));
    EXPECT_FALSE(success<bool>(call_sync(100, Args() << upper(phrase))));
    EXPECT_EQ(success<std::uint8_t>(call_sync(71, Args() << t.ufvk_so << main)), 6);
    EXPECT_EQ(success<std::uint8_t>(call_sync(71, Args() << t.ufvk_so << test)), 0);
    EXPECT_TRUE(success<bool>(call_sync(96, Args() << t.tex_main << main)));
    EXPECT_FALSE(success<bool>(call_sync(96, Args() << t.tex_main << test)));
    EXPECT_TRUE(success<bool>(call_sync(97, Args() << t.taddr_test)));
    EXPECT_TRUE(success<bool>(call_sync(98, Args() << t.ufvk_test << test)));
    EXPECT_FALSE(success<bool>(call_sync(98, Args() << t.sapling_xfvk_main << main)));
    EXPECT_TRUE(success<bool>(call_sync(99, Args() << t.taddr_test << test)));
    EXPECT_FALSE(success<bool>(call_sync(101, Args() << t.taddr_test << main)));
}

} // namespace
