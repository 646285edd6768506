// Trial decryption of compact outputs: the published note-encryption vectors, notes the test chain's faucet
// encrypts, the lead bytes each height accepts, the Ironwood and issued-asset forms, the errors of a
// malformed action, and the outputs that cannot be read at all (no note, never an error).

#include "ruze/decrypter.h"

#include "init/log.h"

#include "zcash_chain.h"
#include "zcash_protocol/keys.h"
#include "zcash_protocol/pallas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace zp = zcash_protocol;
namespace rpc = cash::z::wallet::sdk::rpc;
using zcash_trees::Network;
using zcash_trees::types::Bytes;
using namespace zenvik::ruze;

std::vector<std::uint8_t> unhex(const std::string& s) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return out;
}
template <class C> std::string str(const C& c) {
    return std::string(c.begin(), c.end());
}
template <class C> Bytes bytes(const C& c) {
    return Bytes(c.begin(), c.end());
}

constexpr std::uint32_t kMainCanopy = 1046400;
constexpr std::uint32_t kAnyHeight = 3000000;

struct Keys {
    zp::OrchardFullViewingKey orchard;
    zp::SaplingDiversifiableFullViewingKey sapling;
    explicit Keys(std::uint8_t fill) {
        const std::vector<std::uint8_t> seed(32, fill);
        orchard = zp::OrchardExtendedSpendingKey::master(seed).to_full_viewing_key();
        sapling = zp::SaplingExtendedSpendingKey::master(seed).to_dfvk();
    }
    std::array<std::uint8_t, 64> orchard_ivk(zp::Scope scope = zp::Scope::External) const {
        return orchard.to_ivk(scope).to_bytes();
    }
};

zp::OrchardNote orchard_note(const Keys& k, std::uint64_t value, std::uint8_t lead,
                             std::optional<zp::Bytes32> asset = std::nullopt) {
    const auto addr = k.orchard.address(zp::DiversifierIndex{});
    zp::OrchardNote n;
    n.d = addr.d;
    n.pk_d = addr.pk_d.to_bytes();
    n.value = value;
    n.rho = zp::PallasBase::from_u64(0x1234567 + value);
    for (std::size_t i = 0; i < 32; ++i)
        n.rseed[i] = std::uint8_t(i * 7 + value);
    n.lead_byte = lead;
    n.asset_base = asset;
    return n;
}

// The compact action of an encrypted note: its nullifier field is the note's rho.
rpc::CompactOrchardAction compact_action(const zp::OrchardNote& note, const zp::Memo& memo = {},
                                         std::size_t ciphertext_bytes = 0) {
    const zp::Bytes32 cv{9};
    const auto enc = zp::orchard_encrypt_note(note, memo, std::nullopt, cv);
    EXPECT_TRUE(enc.has_value());
    const auto cmx = zp::orchard_cmx(note);
    EXPECT_TRUE(cmx.has_value());
    rpc::CompactOrchardAction a;
    a.set_nullifier(str(note.rho.to_bytes()));
    a.set_cmx(str(*cmx));
    a.set_ephemeral_key(str(enc->ephemeral_key));
    const std::size_t n = ciphertext_bytes  ? ciphertext_bytes
                          : note.asset_base ? zp::kAssetCompactCiphertextSize
                                            : zp::kCompactCiphertextSize;
    a.set_ciphertext(str(enc->enc_ciphertext).substr(0, n));
    return a;
}

zp::SaplingNote sapling_note(const Keys& k, std::uint64_t value, std::uint8_t lead) {
    const auto addr = k.sapling.default_address().second;
    zp::SaplingNote n;
    n.d = addr.d;
    n.pk_d = addr.pk_d.to_bytes();
    n.value = value;
    n.lead_byte = lead;
    // A lead byte 1 seed is the trapdoor itself and must be a scalar.
    n.rseed = zp::JubjubScalar::from_u64(777 + value).to_bytes();
    return n;
}

rpc::CompactSaplingOutput compact_output(const zp::SaplingNote& note) {
    const zp::Bytes32 cv{5};
    const auto enc = zp::sapling_encrypt_note(note, zp::Memo{}, std::nullopt, cv);
    EXPECT_TRUE(enc.has_value());
    rpc::CompactSaplingOutput o;
    o.set_cmu(str(*zp::sapling_cmu(note)));
    o.set_epk(str(enc->ephemeral_key));
    o.set_ciphertext(str(enc->enc_ciphertext).substr(0, zp::kCompactCiphertextSize));
    return o;
}

zp::Bytes32 other_asset_base() {
    const std::string tag = "asset of the decrypter test";
    return zp::group_hash_pallas(
               "z.cash:test",
               std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()))
        .to_bytes();
}

OrchardDecryptResult orchard(const Network& net, std::span<const std::uint8_t, 64> ivk, std::uint32_t height,
                             const rpc::CompactOrchardAction& a) {
    return try_orchard_decrypt(net, 4, 0, ivk, height, 6, 7, a);
}

TEST(TrialDecryption, PublishedOrchardVectorsDecryptFromTheirCompactPrefix) {
    // incoming_viewing_key, default_d, default_pk_d, v, rseed, rho, cmx, ephemeral_key, the first 52 c_enc
    // bytes.
    const struct {
        const char *ivk, *d;
        std::uint64_t v;
        const char *rseed, *rho, *cmx, *epk, *c52;
    } cases[] = {
        {"1039d8e64a80902e105947817df3bdfb7df7030e68739f9c533a36bf5a6a807243106de9a7ec54dd36dfa70bdbd9072dbdd"
         "ab5e0"
         "66aaeffcf9bba320d4fff712",
         "56e84b1adc9423c3676c04", 8567075990963576717ull,
         "bf69b8250c18ef41294ca97993db546c1fe01f7e9c8e36d6a5e29d4e30a73594",
         "ca1feb30ca111776c0417466bd69b3d213882eef55e60b6d9e2a98e705eef327",
         "23757c515821cbc1843c9a457b7e6ae601add2ea10b9c86d6b317ce2f17bd921",
         "8a5e132c3a0704f2456fbd777a13d6ec57655671db072a7d276ad969f5ec4517",
         "93e04874b5837c261daf1a27b783ec4865d3bb728eb161daedb8446ab38f078ea8662e4d2e9d00a39527dcde517ac3dbf9d"
         "27e3c"},
        {"fd9e9a1f381cbe75cd8d6ae12fca872e9400f00272b029652e656c8f3c4bf037eeef96421b2fab2fb3ad1e0ad8502d74e6f"
         "08f0d"
         "d518f8fa822a65be2740c021",
         "556e5e1bf51bc6a61158f7", 9072946746592546880ull,
         "aeab016b6bc1ec144b4e553acfd670f77e755fc88e0677e31ba459b44e307768",
         "c1e1595b8de7559766e5a6725f5be5742f43bf40623b7149cae2675c4db2c731",
         "59b6f3d403223d6ce43dedaee235fca95cc8b249941ccdb66f3f611cc5e9f90f",
         "d29e0d001ee71e0599086504d862c7f52b0860770d8a4b42a86811ac3169858c",
         "1b423480bf3767f5ebfc40b8c89cc534f165c35d19c8da6c3210e952cad823a7846021c3de4a8693b71e287f4686ac0addc"
         "ed94e"},
    };
    const Network main = Network::main();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        rpc::CompactOrchardAction a;
        a.set_nullifier(str(unhex(c.rho)));
        a.set_cmx(str(unhex(c.cmx)));
        a.set_ephemeral_key(str(unhex(c.epk)));
        a.set_ciphertext(str(unhex(c.c52)));
        const auto ivk = unhex(c.ivk);
        const auto r = orchard(main, std::span<const std::uint8_t, 64>(ivk.data(), 64), kAnyHeight, a);
        ASSERT_TRUE(r.has_value()) << r.error();
        ASSERT_TRUE(r->has_value()) << i;
        const auto& hit = **r;
        EXPECT_EQ(hit.note.value, c.v);
        EXPECT_EQ(hit.record.pool, 2);
        EXPECT_EQ(hit.record.value, c.v);
        EXPECT_EQ(hit.record.diversifier, unhex(c.d));
        EXPECT_EQ(hit.record.rcm, unhex(c.rseed));
        EXPECT_EQ(hit.record.rho, unhex(c.rho));
        EXPECT_EQ(hit.record.cmx, unhex(c.cmx));
        EXPECT_EQ(hit.record.account, 4u);
        EXPECT_EQ(hit.record.ivtx, 6u);
        EXPECT_EQ(hit.record.vout, 7u);
        EXPECT_EQ(hit.record.position, 0u);
        EXPECT_TRUE(hit.record.nf.empty());
        EXPECT_TRUE(hit.record.txid.empty());
        EXPECT_TRUE(hit.record.asset_base.empty());
        // The other case's key owns nothing here.
        const auto other = unhex(cases[1 - i].ivk);
        const auto miss = orchard(main, std::span<const std::uint8_t, 64>(other.data(), 64), kAnyHeight, a);
        ASSERT_TRUE(miss.has_value()) << miss.error();
        EXPECT_FALSE(miss->has_value());
    }
}

TEST(TrialDecryption, PublishedSaplingVectorsAreLeadByteOneNotes) {
    // ivk, default_d, v, rcm, cmu, epk, the first 52 c_enc bytes; their plaintexts have the lead byte 1.
    const struct {
        const char *ivk, *d;
        std::uint64_t v;
        const char *rcm, *cmu, *epk, *c52;
    } cases[] = {
        {"b70b7cd0ed03cbdfd7ada9502ee245b13e569d54a5719d2daa0f5f1451479204", "f19d9b797e39f337445839",
         100000000, "39176dac39ace4980ecc8d778e89860255ec3615060000000000000000000000",
         "635572f572a8a1a0b7acbc0afc6d66f14a02efacde7bdf03443ed4c3e551d470",
         "ded68f05c658fcae5ae218646ff844406f84426784040d0bef2b09cb3848c4dc",
         "8d6b27e7eff59bfba01d6588badd366ce59b4d5b0ef93bebcbf211417c56ae700ae18244bac2fb6437db01f83dc149e2786"
         "ec4ec"},
        {"c518384466b26988b5109067418d192d9d6bd0d9232205d77418c240fc68a406", "aef180f6e34e354b888f81",
         200000000, "478ba0ee6e1a75b600036f26f18b7015ab556beddf8b960238869f89dd804e06",
         "0c87417577480b6977ba92c55425d62b03b1e5f3c3829cac49bfe515ae722945",
         "f06cbaf8cb5c84823847a120104c85ad707228adba876c6d837efd414e1c1db4",
         "8a3f60252f4df996392e55afee0722f124b1a134e8a1fb1eaa88889e6ad489cf1ba91255ee56fa1a09db7156c3551aed296"
         "9a6ff"},
    };
    const Network main = Network::main();
    for (const auto& c : cases) {
        rpc::CompactSaplingOutput o;
        o.set_cmu(str(unhex(c.cmu)));
        o.set_epk(str(unhex(c.epk)));
        o.set_ciphertext(str(unhex(c.c52)));
        zp::SaplingIncomingViewingKey ivk;
        const auto ivk_bytes = unhex(c.ivk);
        std::copy(ivk_bytes.begin(), ivk_bytes.end(), ivk.ivk.begin());
        const auto hit = try_sapling_decrypt(main, 2, 1, ivk, kMainCanopy - 1, 3, 0, o);
        ASSERT_TRUE(hit.has_value()) << c.cmu;
        EXPECT_EQ(hit->record.pool, 1);
        EXPECT_EQ(hit->record.scope, 1);
        EXPECT_EQ(hit->record.value, c.v);
        EXPECT_EQ(hit->record.diversifier, unhex(c.d));
        EXPECT_EQ(hit->record.rcm, unhex(c.rcm));
        EXPECT_EQ(hit->record.cmx, unhex(c.cmu));
        EXPECT_TRUE(hit->record.rho.empty());
        EXPECT_TRUE(hit->record.nf.empty());
        EXPECT_TRUE(hit->record.asset_base.empty());
        // Once the grace period is over a lead byte 1 plaintext is no longer accepted.
        EXPECT_FALSE(try_sapling_decrypt(main, 2, 1, ivk, kMainCanopy + zp::kZip212GracePeriod, 3, 0, o));
    }
}

TEST(TrialDecryption, LeadBytesFollowTheHeightsAroundCanopy) {
    const Keys k(21);
    const Network main = Network::main();
    const Network test = Network::test();
    Network::Heights none{};
    const Network no_canopy(Network::Kind::Regtest, none, false);
    const auto sapling1 = compact_output(sapling_note(k, 1000, 1));
    const auto sapling2 = compact_output(sapling_note(k, 2000, 2));
    const auto orchard2 = compact_action(orchard_note(k, 3000, 2));
    // The same Orchard note with the plaintext's lead byte 1 (a keystream XOR flips it): an Orchard note's
    // trapdoor does not depend on the lead byte, so only the height decides.
    auto orchard1 = orchard2;
    {
        std::string ct = orchard1.ciphertext();
        ct[0] = char(ct[0] ^ (2 ^ 1));
        orchard1.set_ciphertext(ct);
    }
    const auto ironwood = compact_action(orchard_note(k, 4000, 3));
    const auto ivk = k.orchard_ivk();
    const struct {
        const Network* net;
        std::uint32_t height;
        bool lead1, lead2;
    } cases[] = {
        {&main, kMainCanopy - 1, true, false},    {&main, kMainCanopy, true, true},
        {&main, kMainCanopy + 32255, true, true}, {&main, kMainCanopy + 32256, false, true},
        {&test, 1028500 - 1, true, false},        {&test, 1028500, true, true},
        {&test, 1028500 + 32256, false, true},    {&no_canopy, 0, false, true},
        {&no_canopy, 4000000000u, false, true},
    };
    for (const auto& c : cases) {
        const auto h1 = try_sapling_decrypt(*c.net, 1, 0, k.sapling.to_ivk(), c.height, 0, 0, sapling1);
        const auto h2 = try_sapling_decrypt(*c.net, 1, 0, k.sapling.to_ivk(), c.height, 0, 0, sapling2);
        EXPECT_EQ(h1.has_value(), c.lead1) << c.height;
        EXPECT_EQ(h2.has_value(), c.lead2) << c.height;
        if (h2) {
            // A seed-derived note's record carries the trapdoor, not the seed.
            EXPECT_EQ(h2->record.rcm, bytes(zp::sapling_rcm(2, h2->note.rseed)->to_bytes()));
            EXPECT_NE(h2->record.rcm, bytes(h2->note.rseed));
        }
        const auto o = orchard(*c.net, ivk, c.height, orchard2);
        ASSERT_TRUE(o.has_value()) << o.error();
        EXPECT_EQ(o->has_value(), c.lead2) << c.height;
        const auto o1 = orchard(*c.net, ivk, c.height, orchard1);
        ASSERT_TRUE(o1.has_value()) << o1.error();
        EXPECT_EQ(o1->has_value(), c.lead1) << c.height;
        if (o1->has_value()) {
            EXPECT_EQ((*o1)->record.pool, 2);
            EXPECT_EQ((*o1)->record.value, 3000u);
        }
        // Ironwood notes are accepted at every height, in pool 3.
        const auto i = orchard(*c.net, ivk, c.height, ironwood);
        ASSERT_TRUE(i.has_value() && i->has_value()) << c.height;
        EXPECT_EQ((*i)->record.pool, 3);
        EXPECT_EQ((*i)->note.lead_byte, 3);
        EXPECT_EQ((*i)->record.value, 4000u);
    }
}

TEST(TrialDecryption, FaucetNotesAreFoundByTheirOwnersInTheirPools) {
    using namespace zenvik::test;
    ZcashChain chain;
    const Keys alice(7), bob(8);
    const auto sapling_addr = alice.sapling.default_address().second;
    const auto orchard_addr = alice.orchard.address(zp::DiversifierIndex{});
    const auto change_addr = alice.orchard.address(zp::DiversifierIndex{}, zp::Scope::Internal);
    chain.pay({SaplingRecipient{sapling_addr, 150000, {}}, OrchardRecipient{orchard_addr, 260000, {}},
               OrchardRecipient{change_addr, 270000, {}}});
    chain.mine_to(250);
    chain.pay({OrchardRecipient{orchard_addr, 4242, {}, ShieldedPool::Ironwood}});
    chain.mine();

    struct Found {
        std::uint32_t height;
        std::uint8_t pool, scope;
        std::uint64_t value;
    };
    std::vector<Found> found;
    const auto ext = alice.orchard_ivk(), internal = alice.orchard_ivk(zp::Scope::Internal),
               other = bob.orchard_ivk();
    for (std::uint32_t h = 2; h <= chain.tip_height(); ++h) {
        const auto& block = chain.block(h);
        for (const auto& tx : block.compact.vtx()) {
            for (int i = 0; i < tx.outputs_size(); ++i) {
                if (const auto s =
                        try_sapling_decrypt(chain.network(), 1, 0, alice.sapling.to_ivk(), h,
                                            std::uint32_t(tx.index()), std::uint32_t(i), tx.outputs(i))) {
                    EXPECT_EQ(s->record.vout, std::uint32_t(i));
                    EXPECT_EQ(s->record.ivtx, tx.index());
                    EXPECT_EQ(s->note.pk_d, sapling_addr.pk_d.to_bytes());
                    found.push_back({h, s->record.pool, s->record.scope, s->record.value});
                }
                EXPECT_FALSE(
                    try_sapling_decrypt(chain.network(), 2, 0, bob.sapling.to_ivk(), h, 0, 0, tx.outputs(i)));
            }
            for (const auto* actions : {&tx.actions(), &tx.ironwood_actions()}) {
                for (int i = 0; i < actions->size(); ++i) {
                    const auto& a = (*actions)[i];
                    for (const auto& [key, scope] :
                         {std::pair{ext, std::uint8_t(0)}, std::pair{internal, std::uint8_t(1)}}) {
                        const auto r = try_orchard_decrypt(chain.network(), 1, scope, key, h,
                                                           std::uint32_t(tx.index()), std::uint32_t(i), a);
                        ASSERT_TRUE(r.has_value()) << r.error();
                        if (r->has_value()) {
                            const auto& hit = **r;
                            // The returned note commits to the action's cmx: the nullifier is derived from
                            // it.
                            EXPECT_EQ(str(*zp::orchard_cmx(hit.note)), a.cmx());
                            found.push_back({h, hit.record.pool, hit.record.scope, hit.record.value});
                        }
                    }
                    const auto r = try_orchard_decrypt(chain.network(), 2, 0, other, h, 0, 0, a);
                    ASSERT_TRUE(r.has_value()) << r.error();
                    EXPECT_FALSE(r->has_value());
                }
            }
        }
    }
    ASSERT_EQ(found.size(), 4u);
    const Found expected[] = {{2, 1, 0, 150000}, {2, 2, 0, 260000}, {2, 2, 1, 270000}, {251, 3, 0, 4242}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(found[i].height, expected[i].height) << i;
        EXPECT_EQ(found[i].pool, expected[i].pool) << i;
        EXPECT_EQ(found[i].scope, expected[i].scope) << i;
        EXPECT_EQ(found[i].value, expected[i].value) << i;
    }
}

TEST(TrialDecryption, IssuedAssetFormAcceptsLeadByteThreeOnlyAndKeepsTheCommittedNote) {
    const Keys k(33);
    const auto ivk = k.orchard_ivk();
    const Network main = Network::main();
    const zp::Bytes32 asset = other_asset_base();

    // An issued-asset note read from its 84-byte prefix, and from a longer one: pool 2 with its asset base.
    const auto note = orchard_note(k, 500, 3, asset);
    for (const std::size_t n : {std::size_t(84), std::size_t(200), zp::kAssetEncCiphertextSize}) {
        const auto a = compact_action(note, {}, n);
        const auto r = orchard(main, ivk, kAnyHeight, a);
        ASSERT_TRUE(r.has_value() && r->has_value()) << n;
        EXPECT_EQ((*r)->record.pool, 2);
        EXPECT_EQ((*r)->record.asset_base, bytes(asset));
        EXPECT_EQ((*r)->note.asset_base, asset);
        EXPECT_EQ((*r)->record.value, 500u);
    }

    // The same plaintext with the lead byte 2 (the keystream is XORed, so flipping a ciphertext bit flips the
    // plaintext's): no note in this form, at any height.
    auto lead2 = compact_action(note);
    std::string ct = lead2.ciphertext();
    ct[0] = char(ct[0] ^ (3 ^ 2));
    lead2.set_ciphertext(ct);
    for (const std::uint32_t h : {kMainCanopy - 1, kMainCanopy, kAnyHeight}) {
        const auto r = orchard(main, ivk, h, lead2);
        ASSERT_TRUE(r.has_value()) << r.error();
        EXPECT_FALSE(r->has_value()) << h;
    }

    // Each reading of the issued-asset form is logged at debug level.
    zenvik::log::install(zenvik::log::Filter::parse("info"));
    zenvik::log::set_filter(zenvik::log::Filter::parse("zenvik::ruze::decrypter=debug"));
    std::mutex mutex;
    std::vector<std::string> lines;
    zenvik::log::set_forwarder([&](const zenvik::log::Record& rec) {
        std::lock_guard lock(mutex);
        lines.push_back(rec.message);
    });
    struct LogReset {
        ~LogReset() {
            zenvik::log::set_forwarder({});
            zenvik::log::set_filter(zenvik::log::Filter::parse("info"));
        }
    } log_reset;
    const auto logged = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };

    // A native Orchard note whose plaintext says lead byte 3 and carries another asset's base after its seed
    // (here: the first memo bytes) commits only as the native note: that one comes back, without an asset
    // base, as the Orchard note a stored pool-2 row rebuilds.
    zp::Memo memo{};
    std::copy(asset.begin(), asset.end(), memo.begin());
    const auto native = orchard_note(k, 600, 2);
    auto as_lead3 = [](rpc::CompactOrchardAction a) {
        std::string c = a.ciphertext();
        c[0] = char(c[0] ^ (2 ^ 3));
        a.set_ciphertext(c);
        return a;
    };
    const auto mislabelled = as_lead3(compact_action(native, memo, zp::kAssetCompactCiphertextSize));
    const auto r = orchard(main, ivk, kAnyHeight, mislabelled);
    ASSERT_TRUE(r.has_value() && r->has_value());
    EXPECT_TRUE((*r)->record.asset_base.empty());
    EXPECT_FALSE((*r)->note.asset_base.has_value());
    EXPECT_EQ((*r)->note.lead_byte, 2);
    EXPECT_EQ(str(*zp::orchard_cmx((*r)->note)), mislabelled.cmx());
    EXPECT_EQ((*r)->record.pool, 2);
    EXPECT_EQ((*r)->record.value, 600u);
    EXPECT_TRUE(logged("ZSA parsed result: height=3000000 vout=7 is_some=true"));
    EXPECT_TRUE(logged("ZSA legacy cmx: height=3000000 vout=7 matched=true"));

    // ... and one that names the native base itself is the native note at once.
    const auto native_base = zp::orchard_native_asset_base().to_bytes();
    std::copy(native_base.begin(), native_base.end(), memo.begin());
    const auto labelled = as_lead3(compact_action(native, memo, zp::kAssetCompactCiphertextSize));
    const auto r2 = orchard(main, ivk, kAnyHeight, labelled);
    ASSERT_TRUE(r2.has_value() && r2->has_value());
    EXPECT_TRUE((*r2)->record.asset_base.empty());
    EXPECT_EQ(str(*zp::orchard_cmx((*r2)->note)), labelled.cmx());

    // An issued-asset note whose commitment matches neither reading is no note.
    auto wrong_cmx = compact_action(note);
    wrong_cmx.set_cmx(mislabelled.cmx());
    const auto r4 = orchard(main, ivk, kAnyHeight, wrong_cmx);
    ASSERT_TRUE(r4.has_value()) << r4.error();
    EXPECT_FALSE(r4->has_value());
    EXPECT_TRUE(logged("ZSA legacy cmx: height=3000000 vout=7 matched=false"));

    // Bytes there that are no point do not parse: no note.
    std::fill(memo.begin(), memo.begin() + 32, 0xff);
    const auto unparsable = as_lead3(compact_action(native, memo, zp::kAssetCompactCiphertextSize));
    const auto r3 = orchard(main, ivk, kAnyHeight, unparsable);
    ASSERT_TRUE(r3.has_value()) << r3.error();
    EXPECT_FALSE(r3->has_value());
    EXPECT_TRUE(logged("ZSA parsed result: height=3000000 vout=7 is_some=false"));
}

TEST(TrialDecryption, MalformedActionsGiveTheirErrorsAndUnreadableOutputsNoNote) {
    const Keys k(44), stranger(45);
    const Network main = Network::main();
    const auto ivk = k.orchard_ivk();
    const auto good = compact_action(orchard_note(k, 700, 2));

    auto bad_ivk = ivk;
    std::fill(bad_ivk.begin() + 32, bad_ivk.end(), 0xff);
    EXPECT_EQ(orchard(main, bad_ivk, kAnyHeight, good).error(), "Invalid ivk Fq repr");

    const struct {
        const char* what;
        void (*edit)(rpc::CompactOrchardAction&);
        const char* owner_error; // for the key whose plaintext lead byte is accepted
        bool stranger_error;     // whether another key meets the same error
    } cases[] = {
        {"31-byte ephemeral key",
         [](rpc::CompactOrchardAction& a) { a.set_ephemeral_key(a.ephemeral_key().substr(0, 31)); },
         "Invalid ephemeral key length", true},
        {"ephemeral key not a point",
         [](rpc::CompactOrchardAction& a) { a.set_ephemeral_key(std::string(32, '\xff')); },
         "Invalid ephemeral key bytes", true},
        {"31-byte nullifier",
         [](rpc::CompactOrchardAction& a) { a.set_nullifier(a.nullifier().substr(0, 31)); },
         "Invalid nullifier length", false},
        {"nullifier not canonical",
         [](rpc::CompactOrchardAction& a) { a.set_nullifier(std::string(32, '\xff')); }, "Invalid Rho bytes",
         false},
        {"33-byte cmx", [](rpc::CompactOrchardAction& a) { a.set_cmx(a.cmx() + '\0'); }, "Invalid cmx length",
         false},
        {"cmx not canonical", [](rpc::CompactOrchardAction& a) { a.set_cmx(std::string(32, '\xff')); },
         "Invalid cmx", false},
        {"empty ciphertext", [](rpc::CompactOrchardAction& a) { a.set_ciphertext(""); }, nullptr, false},
        {"51-byte ciphertext",
         [](rpc::CompactOrchardAction& a) { a.set_ciphertext(a.ciphertext().substr(0, 51)); }, nullptr,
         false},
        {"53-byte ciphertext", [](rpc::CompactOrchardAction& a) { a.set_ciphertext(a.ciphertext() + '\0'); },
         nullptr, false},
        {"83-byte ciphertext",
         [](rpc::CompactOrchardAction& a) { a.set_ciphertext(a.ciphertext() + std::string(31, '\0')); },
         nullptr, false},
    };
    const auto stranger_ivk = stranger.orchard_ivk();
    for (const auto& c : cases) {
        auto a = good;
        c.edit(a);
        const auto r = orchard(main, ivk, kAnyHeight, a);
        if (c.owner_error) {
            EXPECT_EQ(r.error(), c.owner_error) << c.what;
        } else {
            ASSERT_TRUE(r.has_value()) << c.what << ": " << r.error();
            EXPECT_FALSE(r->has_value()) << c.what;
        }
        // A key whose plaintext lead byte is not accepted never reaches the nullifier and cmx checks.
        const auto s = orchard(main, stranger_ivk, kAnyHeight, a);
        if (c.stranger_error) {
            EXPECT_EQ(s.error(), c.owner_error) << c.what;
        } else {
            ASSERT_TRUE(s.has_value()) << c.what << ": " << s.error();
            EXPECT_FALSE(s->has_value()) << c.what;
        }
    }

    // Sapling outputs that cannot be read are no note, never a failure.
    const auto output = compact_output(sapling_note(k, 800, 2));
    ASSERT_TRUE(try_sapling_decrypt(main, 1, 0, k.sapling.to_ivk(), kAnyHeight, 0, 0, output));
    const std::vector<void (*)(rpc::CompactSaplingOutput&)> sapling_edits = {
        [](rpc::CompactSaplingOutput& o) { o.set_epk(o.epk().substr(0, 31)); },
        [](rpc::CompactSaplingOutput& o) { o.set_epk(o.epk() + '\0'); },
        [](rpc::CompactSaplingOutput& o) { o.set_epk(std::string(32, '\xff')); },
        [](rpc::CompactSaplingOutput& o) { o.set_ciphertext(o.ciphertext().substr(0, 51)); },
        [](rpc::CompactSaplingOutput& o) { o.set_ciphertext(o.ciphertext() + '\0'); },
        [](rpc::CompactSaplingOutput& o) { o.set_cmu(o.cmu().substr(0, 31)); },
        [](rpc::CompactSaplingOutput& o) { o.set_cmu(o.cmu() + '\0'); },
        [](rpc::CompactSaplingOutput& o) {
            std::string c = o.cmu();
            c[0] = char(c[0] ^ 1);
            o.set_cmu(c);
        },
    };
    for (std::size_t i = 0; i < sapling_edits.size(); ++i) {
        auto o = output;
        sapling_edits[i](o);
        EXPECT_FALSE(try_sapling_decrypt(main, 1, 0, k.sapling.to_ivk(), kAnyHeight, 0, 0, o)) << i;
    }
}

} // namespace
