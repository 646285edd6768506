// Address and unified key texts: the published unified addresses and viewing keys (decoded, encoded back and
// derived from their seeds), TEX addresses, single addresses per network type, and what the decoders refuse.

#include "vectors.h"
#include "zcash_protocol/address.h"
#include "zcash_protocol/f4jumble.h"
#include "zcash_protocol/unified.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zcash_protocol;
using zcash_protocol::test::hex;
using zcash_protocol::test::load_vectors;
using zcash_protocol::test::Row;
using zcash_protocol::test::unhex;

namespace {

std::string field(const Row& row, const char* name) {
    return row.at(name).get<std::string>();
}

std::string hex_or_null(const Row& row, const char* name) {
    return row.at(name).is_null() ? "" : field(row, name);
}

template <class T> std::string hex_of(const std::optional<T>& v) {
    return v ? hex(v->to_bytes()) : "";
}

std::string unknown_hex(const std::vector<UnknownItem>& unknown) {
    return unknown.empty() ? "" : hex(unknown[0].data);
}

std::optional<std::uint32_t> unknown_typecode(const std::vector<UnknownItem>& unknown) {
    if (unknown.empty())
        return std::nullopt;
    return unknown[0].typecode;
}

// The published rows name a typecode even where they hold no unknown item; it counts only with its bytes.
std::optional<std::uint32_t> typecode_field(const Row& row, const char* name, const char* bytes) {
    if (row.at(name).is_null() || row.at(bytes).is_null())
        return std::nullopt;
    return row.at(name).get<std::uint32_t>();
}

// The published vectors are for the main network.
constexpr auto kMain = NetworkType::Main;
constexpr std::uint32_t kMainCoin = 133;

TEST(UnifiedAddresses, ThePublishedAddressesDecodeEncodeBackAndFollowFromTheirSeeds) {
    for (const auto& row : load_vectors("unified_address")) {
        const auto text = field(row, "unified_addr");
        SCOPED_TRACE(text);
        const auto ua = UnifiedAddress::decode(text, kMain);
        const auto p2pkh = ua.transparent && ua.transparent->kind == TransparentAddress::Kind::P2pkh;
        const auto p2sh = ua.transparent && ua.transparent->kind == TransparentAddress::Kind::P2sh;
        EXPECT_EQ(p2pkh ? hex(ua.transparent->hash) : "", hex_or_null(row, "p2pkh_bytes"));
        EXPECT_EQ(p2sh ? hex(ua.transparent->hash) : "", hex_or_null(row, "p2sh_bytes"));
        EXPECT_EQ(hex_of(ua.sapling), hex_or_null(row, "sapling_raw_addr"));
        EXPECT_EQ(hex_of(ua.orchard), hex_or_null(row, "orchard_raw_addr"));
        EXPECT_EQ(unknown_typecode(ua.unknown), typecode_field(row, "unknown_typecode", "unknown_bytes"));
        EXPECT_EQ(unknown_hex(ua.unknown), hex_or_null(row, "unknown_bytes"));
        EXPECT_EQ(ua.encode(kMain), text);

        // The receivers present are those of the seed's account at the diversifier index.
        const auto seed = unhex(field(row, "root_seed"));
        const auto account = row.at("account").get<std::uint32_t>();
        const auto index = diversifier_index(row.at("diversifier_index").get<std::uint64_t>());
        if (p2pkh) {
            const auto external = transparent_account_key(seed, kMainCoin, account).derive_child(0);
            EXPECT_EQ(hex(transparent_receiver(external,
                                               static_cast<std::uint32_t>(*diversifier_index_value(index)))),
                      field(row, "p2pkh_bytes"));
        }
        if (ua.sapling) {
            const auto ivk = SaplingExtendedSpendingKey::account(seed, kMainCoin, account).to_dfvk().to_ivk();
            EXPECT_EQ(hex_of(ivk.address(index)), field(row, "sapling_raw_addr"));
        }
        if (ua.orchard) {
            const auto fvk =
                OrchardExtendedSpendingKey::account(seed, kMainCoin, account).to_full_viewing_key();
            EXPECT_EQ(hex(fvk.address(index).to_bytes()), field(row, "orchard_raw_addr"));
        }
    }
}

TEST(UnifiedViewingKeys, ThePublishedFullViewingKeysDecodeEncodeBackAndFollowFromTheirSeeds) {
    for (const auto& row : load_vectors("unified_full_viewing_keys")) {
        const auto text = field(row, "unified_fvk");
        SCOPED_TRACE(text);
        const auto ufvk = UnifiedFullViewingKey::decode(text, kMain);
        EXPECT_EQ(hex_of(ufvk.transparent), hex_or_null(row, "t_key_bytes"));
        EXPECT_EQ(hex_of(ufvk.sapling), hex_or_null(row, "sapling_fvk_bytes"));
        EXPECT_EQ(hex_of(ufvk.orchard), hex_or_null(row, "orchard_fvk_bytes"));
        EXPECT_EQ(unknown_typecode(ufvk.unknown),
                  typecode_field(row, "unknown_fvk_typecode", "unknown_fvk_bytes"));
        EXPECT_EQ(unknown_hex(ufvk.unknown), hex_or_null(row, "unknown_fvk_bytes"));
        EXPECT_EQ(ufvk.encode(kMain), text);

        const auto seed = unhex(field(row, "root_seed"));
        const auto account = row.at("account").get<std::uint32_t>();
        if (ufvk.transparent) {
            EXPECT_EQ(*ufvk.transparent, transparent_account_key(seed, kMainCoin, account));
        }
        if (ufvk.sapling) {
            EXPECT_EQ(*ufvk.sapling, SaplingExtendedSpendingKey::account(seed, kMainCoin, account).to_dfvk());
        }
        if (ufvk.orchard) {
            EXPECT_EQ(*ufvk.orchard,
                      OrchardExtendedSpendingKey::account(seed, kMainCoin, account).to_full_viewing_key());
        }
    }
}

TEST(UnifiedViewingKeys, ThePublishedIncomingViewingKeysDecodeEncodeBackAndFollowFromTheirSeeds) {
    for (const auto& row : load_vectors("unified_incoming_viewing_keys")) {
        const auto text = field(row, "unified_ivk");
        SCOPED_TRACE(text);
        const auto uivk = UnifiedIncomingViewingKey::decode(text, kMain);
        EXPECT_EQ(hex_of(uivk.transparent), hex_or_null(row, "t_key_bytes"));
        EXPECT_EQ(hex_of(uivk.sapling), hex_or_null(row, "sapling_ivk_bytes"));
        EXPECT_EQ(hex_of(uivk.orchard), hex_or_null(row, "orchard_ivk_bytes"));
        EXPECT_EQ(unknown_typecode(uivk.unknown),
                  typecode_field(row, "unknown_ivk_typecode", "unknown_ivk_bytes"));
        EXPECT_EQ(unknown_hex(uivk.unknown), hex_or_null(row, "unknown_ivk_bytes"));
        EXPECT_EQ(uivk.encode(kMain), text);

        // The same keys follow from the seed's full viewing keys.
        const auto seed = unhex(field(row, "root_seed"));
        const auto account = row.at("account").get<std::uint32_t>();
        UnifiedFullViewingKey ufvk;
        if (uivk.transparent)
            ufvk.transparent = transparent_account_key(seed, kMainCoin, account);
        if (uivk.sapling)
            ufvk.sapling = SaplingExtendedSpendingKey::account(seed, kMainCoin, account).to_dfvk();
        if (uivk.orchard)
            ufvk.orchard =
                OrchardExtendedSpendingKey::account(seed, kMainCoin, account).to_full_viewing_key();
        auto derived = ufvk.to_uivk();
        derived.unknown = uivk.unknown;
        EXPECT_EQ(derived.encode(kMain), text);
    }
}

TEST(UnifiedAddresses, AnIncomingViewingKeyGivesTheAddressesOfItsIndexes) {
    const std::vector<std::uint8_t> seed(32, 9);
    UnifiedFullViewingKey ufvk;
    ufvk.transparent = transparent_account_key(seed, 1, 0);
    ufvk.sapling = SaplingExtendedSpendingKey::account(seed, 1, 0).to_dfvk();
    ufvk.orchard = OrchardExtendedSpendingKey::account(seed, 1, 0).to_full_viewing_key();
    const auto uivk =
        UnifiedIncomingViewingKey::decode(ufvk.to_uivk().encode(NetworkType::Test), NetworkType::Test);
    int found = 0;
    for (std::uint64_t j = 0; j < 16; ++j) {
        const auto a = uivk.address(diversifier_index(j));
        // An index whose Sapling diversifier is invalid gives no address.
        EXPECT_EQ(a.has_value(), ufvk.sapling->to_ivk().address(diversifier_index(j)).has_value());
        if (!a)
            continue;
        ++found;
        const auto back = UnifiedAddress::decode(a->encode(NetworkType::Test), NetworkType::Test);
        EXPECT_EQ(back.sapling, a->sapling);
        EXPECT_EQ(back.orchard, a->orchard);
        EXPECT_EQ(back.transparent, a->transparent);
        EXPECT_EQ(uivk.orchard->decrypt_diversifier(*back.orchard), diversifier_index(j));
        EXPECT_EQ(uivk.sapling->decrypt_diversifier(*back.sapling), diversifier_index(j));
        EXPECT_EQ(back.transparent->hash,
                  qvcommon::hash160(qvcommon::secp256k1::publicKeyFromPrivate(
                      transparent_private_key(seed, 1, 0, Scope::External, static_cast<std::uint32_t>(j)))));
    }
    EXPECT_GT(found, 0);
    // A transparent receiver exists only below the first hardened index.
    EXPECT_EQ(uivk.address(diversifier_index(kHardenedIndex)), std::nullopt);
}

// ---------------------------------------------------------------------------------------------------------

// The raw items of a unified address, jumbled and encoded as given, so that each test case can break one
// rule.
std::string unified_text(const std::vector<std::uint8_t>& raw, std::string_view hrp, bool bech32m = true,
                         bool pad = true) {
    std::vector<std::uint8_t> m = raw;
    std::array<std::uint8_t, 16> padding{};
    std::copy(hrp.begin(), hrp.end(), padding.begin());
    if (pad)
        m.insert(m.end(), padding.begin(), padding.end());
    const auto jumbled = f4jumble(m);
    if (!jumbled)
        return encode_bech32_text(hrp, m, bech32m);
    return encode_bech32_text(hrp, *jumbled, bech32m);
}

std::vector<std::uint8_t> item(std::uint32_t typecode, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    out.push_back(static_cast<std::uint8_t>(typecode));
    out.push_back(static_cast<std::uint8_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<std::uint8_t> cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(UnifiedAddresses, MalformedTextsAreRefusedWithTheirReason) {
    const auto row = load_vectors("unified_address").at(3); // p2pkh, Sapling and Orchard receivers
    const auto p2pkh = unhex(field(row, "p2pkh_bytes"));
    const auto sapling = unhex(field(row, "sapling_raw_addr"));
    const auto orchard = unhex(field(row, "orchard_raw_addr"));
    auto bad_orchard = orchard;
    std::fill(bad_orchard.begin() + 11, bad_orchard.end(), 0); // the identity as pk_d
    const auto good = cat({item(0, p2pkh), item(2, sapling), item(3, orchard)});
    ASSERT_NO_THROW(UnifiedAddress::decode(unified_text(good, "u"), kMain));

    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    const auto text = field(row, "unified_addr");
    std::string flipped = text;
    flipped[20] = flipped[20] == 'q' ? 'p' : 'q';
    const std::vector<Case> cases = {
        {"another network's prefix", unified_text(good, "utest"), "prefix"},
        {"Bech32 instead of Bech32m", unified_text(good, "u", false), "Bech32m"},
        {"a changed character", flipped, "checksum"},
        {"padding of another prefix", encode_bech32_text("u", *f4jumble(cat({good, std::vector<std::uint8_t>(16, 0)})),
                                                         true),
         "padding"},
        {"too short to unjumble", unified_text(std::vector<std::uint8_t>(10, 1), "u", true, false), "length"},
        {"P2PKH and P2SH", unified_text(cat({item(0, p2pkh), item(1, p2pkh), item(2, sapling)}), "u"), "both"},
        {"out of order", unified_text(cat({item(3, orchard), item(2, sapling)}), "u"), "order"},
        {"twice", unified_text(cat({item(2, sapling), item(2, sapling)}), "u"), "twice"},
        {"no shielded receiver", unified_text(cat({item(0, p2pkh), item(0x10, p2pkh)}), "u"), "shielded"},
        {"an invalid Orchard receiver", unified_text(cat({item(2, sapling), item(3, bad_orchard)}), "u"), "Orchard"},
        {"a receiver of the wrong length",
         unified_text(cat({item(0, std::vector<std::uint8_t>(19, 1)), item(3, orchard)}), "u"), "length"},
        {"an item longer than the rest", unified_text(cat({item(3, orchard), {4, 200, 1, 2, 3}}), "u"), "longer"},
        {"a size in three bytes", unified_text(cat({{0xfd, 0x02, 0x00, 43}, sapling}), "u"), "more bytes"},
        {"must-understand metadata", unified_text(cat({item(3, orchard), item(0xE0, {1, 0, 0, 0})}), "u"),
         "metadata"},
        {"an item cut short", unified_text(cat({item(3, orchard), {5}}), "u"), "cut short"},
        {"mixed case", [&] {
             std::string t = text;
             t[10] = static_cast<char>(std::toupper(t[10]));
             return t;
         }(), "case"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        try {
            UnifiedAddress::decode(c.text, kMain);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const AddressError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(UnifiedViewingKeys, KeysOfOtherKindsOrNetworksAndInvalidItemsAreRefused) {
    const auto fvk_row = load_vectors("unified_full_viewing_keys").at(0);
    const auto ivk_row = load_vectors("unified_incoming_viewing_keys").at(0);
    const auto ufvk = field(fvk_row, "unified_fvk");
    const auto uivk = field(ivk_row, "unified_ivk");
    EXPECT_THROW(UnifiedIncomingViewingKey::decode(ufvk, kMain), AddressError);
    EXPECT_THROW(UnifiedFullViewingKey::decode(uivk, kMain), AddressError);
    EXPECT_THROW(UnifiedFullViewingKey::decode(ufvk, NetworkType::Test), AddressError);
    EXPECT_THROW(UnifiedAddress::decode(ufvk, kMain), AddressError);

    const auto t_key = unhex(field(fvk_row, "t_key_bytes"));
    const auto orchard = unhex(field(fvk_row, "orchard_fvk_bytes"));
    auto bad_t_key = t_key;
    bad_t_key[32] = 0x05; // not a compressed point
    auto zero_ivk = unhex(field(ivk_row, "orchard_ivk_bytes"));
    std::fill(zero_ivk.begin() + 32, zero_ivk.end(), 0);
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a transparent key only",
         [&] { UnifiedFullViewingKey::decode(unified_text(item(0, t_key), "uview"), kMain); }},
        {"an invalid transparent key",
         [&] {
             UnifiedFullViewingKey::decode(unified_text(cat({item(0, bad_t_key), item(3, orchard)}), "uview"),
                                           kMain);
         }},
        {"an Orchard key of the wrong length",
         [&] {
             UnifiedFullViewingKey::decode(unified_text(item(3, std::vector<std::uint8_t>(95, 1)), "uview"),
                                           kMain);
         }},
        {"a zero Orchard ivk",
         [&] { UnifiedIncomingViewingKey::decode(unified_text(item(3, zero_ivk), "uivk"), kMain); }},
    };
    for (const auto& [what, decode] : cases)
        EXPECT_THROW(decode(), AddressError) << what;
    // P2SH items have no meaning in viewing keys of this revision: kept as unknown, not refused.
    const auto with_p2sh =
        unified_text(cat({item(1, std::vector<std::uint8_t>(20, 1)), item(3, orchard)}), "uview");
    const auto k = UnifiedFullViewingKey::decode(with_p2sh, kMain);
    ASSERT_EQ(k.unknown.size(), 1u);
    EXPECT_EQ(k.unknown[0].typecode, 1u);
    EXPECT_EQ(k.encode(kMain), with_p2sh);
    EXPECT_TRUE(k.to_uivk().unknown.empty());
}

// ---------------------------------------------------------------------------------------------------------

TEST(TexAddresses, ThePublishedTexAddressesAreThoseOfTheirP2pkhAddressesAndFollowFromTheSeed) {
    const std::vector<std::uint8_t> seed =
        unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    for (const auto& row : load_vectors("zip_0320")) {
        const auto t = decode_transparent_address(field(row, "t_addr"), kMain);
        EXPECT_EQ(t.kind, TransparentAddress::Kind::P2pkh);
        EXPECT_EQ(hex(t.hash), field(row, "p2pkh_bytes"));
        EXPECT_EQ(encode_transparent_address(t, kMain), field(row, "t_addr"));
        EXPECT_EQ(encode_tex_address(t.hash, kMain), field(row, "tex_addr"));
        EXPECT_EQ(hex(decode_tex_address(field(row, "tex_addr"), kMain)), field(row, "p2pkh_bytes"));
        const auto external =
            transparent_account_key(seed, kMainCoin, row.at("account").get<std::uint32_t>());
        EXPECT_EQ(
            hex(transparent_receiver(external.derive_child(0), row.at("child_index").get<std::uint32_t>())),
            field(row, "p2pkh_bytes"));
    }
    const auto tex = field(load_vectors("zip_0320").at(0), "tex_addr");
    EXPECT_THROW(decode_tex_address(tex, NetworkType::Test), AddressError);
    const Hash160 h{};
    EXPECT_THROW(decode_tex_address(encode_bech32_text("tex", h, false), kMain), AddressError);
    EXPECT_THROW(decode_tex_address(encode_bech32_text("tex", std::vector<std::uint8_t>(21, 0), true), kMain),
                 AddressError);
}

TEST(AddressTexts, EachNetworkTypeHasItsOwnPrefixes) {
    const std::vector<std::uint8_t> seed(32, 3);
    const auto sapling = SaplingExtendedSpendingKey::account(seed, 1, 0);
    const auto address = sapling.to_dfvk().default_address().second;
    const Hash160 hash = {1, 2, 3};
    struct Case {
        NetworkType network;
        const char* sapling;
        const char* p2pkh;
        const char* p2sh;
        const char* tex;
        const char* xsk;
        const char* xfvk;
    };
    const Case cases[] = {
        {NetworkType::Main, "zs1", "t1", "t3", "tex1", "secret-extended-key-main1", "zxviews1"},
        {NetworkType::Test, "ztestsapling1", "tm", "t2", "textest1", "secret-extended-key-test1",
         "zxviewtestsapling1"},
        {NetworkType::Regtest, "zregtestsapling1", "tm", "t2", "texregtest1", "secret-extended-key-regtest1",
         "zxviewregtestsapling1"},
    };
    for (const auto& c : cases) {
        const auto sapling_text = encode_sapling_address(address, c.network);
        EXPECT_EQ(sapling_text.rfind(c.sapling, 0), 0u) << sapling_text;
        EXPECT_EQ(decode_sapling_address(sapling_text, c.network), address);
        const TransparentAddress p2pkh{TransparentAddress::Kind::P2pkh, hash};
        const TransparentAddress p2sh{TransparentAddress::Kind::P2sh, hash};
        const auto p2pkh_text = encode_transparent_address(p2pkh, c.network);
        const auto p2sh_text = encode_transparent_address(p2sh, c.network);
        EXPECT_EQ(p2pkh_text.rfind(c.p2pkh, 0), 0u) << p2pkh_text;
        EXPECT_EQ(p2sh_text.rfind(c.p2sh, 0), 0u) << p2sh_text;
        EXPECT_EQ(decode_transparent_address(p2pkh_text, c.network), p2pkh);
        EXPECT_EQ(decode_transparent_address(p2sh_text, c.network), p2sh);
        EXPECT_EQ(encode_tex_address(hash, c.network).rfind(c.tex, 0), 0u);
        const auto xsk_text = encode_sapling_extended_spending_key(sapling, c.network);
        EXPECT_EQ(xsk_text.rfind(c.xsk, 0), 0u);
        EXPECT_EQ(decode_sapling_extended_spending_key(xsk_text, c.network).to_bytes(), sapling.to_bytes());
        const auto xfvk_text =
            encode_sapling_extended_full_viewing_key(sapling.to_extended_full_viewing_key(), c.network);
        EXPECT_EQ(xfvk_text.rfind(c.xfvk, 0), 0u);
        EXPECT_EQ(decode_sapling_extended_full_viewing_key(xfvk_text, c.network).to_bytes(),
                  sapling.to_extended_full_viewing_key().to_bytes());
        // The text of one network type is refused on the others.
        for (const auto& other : cases) {
            if (other.network == c.network)
                continue;
            EXPECT_THROW(decode_sapling_address(sapling_text, other.network), AddressError);
            EXPECT_THROW(decode_sapling_extended_spending_key(xsk_text, other.network), AddressError);
            if (std::string(other.p2pkh) != c.p2pkh) {
                EXPECT_THROW(decode_transparent_address(p2pkh_text, other.network), AddressError);
            }
        }
    }
}

TEST(AddressTexts, SproutAddressesDecodeAndBrokenSingleAddressesAreRefused) {
    // A Sprout address is a_pk || pk_enc behind a two-byte prefix.
    qvcommon::Bytes raw = {0x16, 0x9a};
    for (int i = 0; i < 64; ++i)
        raw.push_back(static_cast<std::uint8_t>(i));
    const auto sprout_text = qvcommon::base58CheckEncode(raw);
    EXPECT_EQ(sprout_text.rfind("zc", 0), 0u);
    const auto sprout = decode_sprout_address(sprout_text, kMain);
    EXPECT_EQ(sprout.a_pk[0], 0);
    EXPECT_EQ(sprout.pk_enc[31], 63);
    EXPECT_THROW(decode_sprout_address(sprout_text, NetworkType::Test), AddressError);

    const std::vector<std::uint8_t> seed(32, 3);
    const auto address = SaplingExtendedSpendingKey::account(seed, 133, 0).to_dfvk().default_address().second;
    const auto address_bytes = address.to_bytes();
    auto bytes = address_bytes;
    std::fill(bytes.begin() + 11, bytes.end(), 0xff); // pk_d not a point
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"sapling with a bad point",
         [&] { decode_sapling_address(encode_bech32_text("zs", bytes, false), kMain); }},
        {"sapling as Bech32m",
         [&] { decode_sapling_address(encode_bech32_text("zs", address.to_bytes(), true), kMain); }},
        {"sapling cut",
         [&] {
             decode_sapling_address(encode_bech32_text("zs", std::span(address_bytes).first(42), false),
                                    kMain);
         }},
        {"sapling too long", [&] { decode_sapling_address(std::string(91, 'q'), kMain); }},
        {"transparent with a bad checksum",
         [&] { decode_transparent_address("t1V9mnyk5Z5cTNMCkLbaDwSskgJZucTLdgX", kMain); }},
        {"transparent of another length",
         [&] { decode_transparent_address(qvcommon::base58CheckEncode(qvcommon::Bytes(23, 0x1c)), kMain); }},
        {"transparent of a long text", [&] { decode_transparent_address(std::string(5000, '2'), kMain); }},
        {"transparent with a Sprout prefix", [&] { decode_transparent_address(sprout_text, kMain); }},
        {"sprout of another length",
         [&] { decode_sprout_address(qvcommon::base58CheckEncode(qvcommon::Bytes(65, 0x16)), kMain); }},
        {"not base58", [&] { decode_transparent_address("t1V9mnyk5Z5cTNMCkLbaDwSskgJZucTLd0O", kMain); }},
    };
    for (const auto& [what, decode] : cases)
        EXPECT_THROW(decode(), AddressError) << what;
}

} // namespace
