// Stored Sapling, Orchard and Ironwood notes rebuilt for a payment: the note gives the commitment it was
// received with, its path leads to the tree's root, and missing or broken rows fail.

#include "account/spendable.h"
#include "history_fixture.h"
#include "tree_fixture.h"

#include "zcash_trees/orchard.h"
#include "zcash_trees/sapling.h"

using namespace zenvik;
using namespace zenvik::test;
namespace zp = zcash_protocol;
namespace zt = zcash_trees::ruze;

namespace {

constexpr std::uint32_t kAnchor = 1000;
constexpr std::uint32_t kPosition = 3;

zt::Hash filler(std::uint64_t i) {
    zt::Hash h{};
    h[0] = std::uint8_t(i * 11 + 1);
    h[1] = 0x21;
    return h;
}

template <class H>
zt::Hash fold(const H& h, zt::Hash cur, std::uint32_t position, const account::AuthenticationPath& path) {
    for (std::size_t i = 0; i < zt::kTreeDepth; ++i)
        cur = (position >> i) & 1 ? h.combine(std::uint8_t(i), path[i], cur)
                                  : h.combine(std::uint8_t(i), cur, path[i]);
    return cur;
}

// A tree of six leaves with the note's commitment at position 3, and what a loader needs of it.
template <class H> struct Tree {
    H hasher;
    zt::test::WholeTree<H> whole;
    Tree(const zt::Hash& commitment) : whole(hasher, leaves(commitment)) {}
    static std::vector<zt::Hash> leaves(const zt::Hash& commitment) {
        std::vector<zt::Hash> out;
        for (std::uint64_t i = 0; i < 6; ++i)
            out.push_back(i == kPosition ? commitment : filler(i));
        return out;
    }
    zt::AuthPath edge() { return whole.edge().to_auth_path(hasher); }
    account::AuthenticationPath empty() { return zt::empty_roots(hasher); }
    std::vector<std::uint8_t> witness() { return whole.witness(kPosition).encode(); }
};

std::vector<std::uint8_t> bytes(std::span<const std::uint8_t> s) {
    return {s.begin(), s.end()};
}

struct SaplingCase : HistoryDatabase {
    zp::SaplingDiversifiableFullViewingKey dfvk =
        zp::SaplingExtendedSpendingKey::account(seed_bytes(), 133, 0).to_dfvk();
    std::uint32_t account_id = account();

    // A note received with a ZIP-212 seed, stored the way synchronisation stores it: with its trapdoor.
    std::pair<std::uint32_t, zt::Hash> store(std::uint8_t scope, std::uint64_t value) {
        const auto key = scope ? dfvk.derive_internal() : dfvk;
        const auto [index, address] = key.default_address();
        zp::SaplingNote received;
        received.d = address.d;
        const auto encoded = address.to_bytes();
        std::copy(encoded.begin() + 11, encoded.end(), received.pk_d.begin());
        received.value = value;
        received.lead_byte = 2;
        received.rseed.fill(std::uint8_t(0x30 + scope));
        const auto cmu = *zp::sapling_cmu(received);
        const auto rcm = zp::sapling_rcm(2, received.rseed)->to_bytes();
        const auto t = tx(account_id, 900);
        const auto id = note(account_id, t, 900, std::int64_t(value));
        c.prepare("UPDATE notes SET scope = ?2, position = ?3, diversifier = ?4, rcm = ?5 WHERE id_note = ?1")
            .bind_all(id, std::uint32_t(scope), kPosition, bytes(address.d), bytes(rcm))
            .run();
        return {id, cmu};
    }
};

TEST(SpendableSaplingNotes, RebuiltWithTheKeyOfTheirScopeAndAPathToTheRoot) {
    for (const std::uint8_t scope : {0, 1}) {
        SaplingCase d;
        const auto [id, cmu] = d.store(scope, 123456);
        Tree<zt::SaplingHasher> tree(cmu);
        d.witness(d.account_id, id, kAnchor, tree.witness());
        d.witness(d.account_id, id, kAnchor - 10, {0xEE});

        const auto input = account::get_sapling_note(d.c, id, kAnchor, d.dfvk, tree.edge(), tree.empty());
        EXPECT_EQ(zp::sapling_cmu(input.note), std::optional(cmu)) << "scope " << int(scope);
        EXPECT_EQ(input.note.value, 123456u);
        EXPECT_EQ(input.note.lead_byte, 1);
        EXPECT_EQ(input.position, kPosition);
        EXPECT_EQ(fold(tree.hasher, cmu, input.position, input.path), tree.whole.root());

        // The other scope's key gives another note: the scope column decides.
        d.c.exec("UPDATE notes SET scope = " + std::to_string(1 - scope));
        EXPECT_NE(zp::sapling_cmu(
                      account::get_sapling_note(d.c, id, kAnchor, d.dfvk, tree.edge(), tree.empty()).note),
                  std::optional(cmu));
        if (scope) {
            d.c.exec("UPDATE notes SET scope = 7");
            EXPECT_EQ(
                zp::sapling_cmu(
                    account::get_sapling_note(d.c, id, kAnchor, d.dfvk, tree.edge(), tree.empty()).note),
                std::optional(cmu))
                << "any scope but 0 is the change key";
        }
    }
}

TEST(SpendableSaplingNotes, AMissingWitnessOrBrokenRowFails) {
    SaplingCase d;
    const auto [id, cmu] = d.store(0, 5);
    Tree<zt::SaplingHasher> tree(cmu);
    d.witness(d.account_id, id, kAnchor, tree.witness());
    const std::string no_rows = "retrieve sinput\n\nCaused by:\n    no rows returned by a query that "
                                "expected to return at least one row";
    EXPECT_EQ(
        error_of([&] { account::get_sapling_note(d.c, id, kAnchor + 1, d.dfvk, tree.edge(), tree.empty()); }),
        no_rows);
    EXPECT_EQ(
        error_of([&] { account::get_sapling_note(d.c, id + 9, kAnchor, d.dfvk, tree.edge(), tree.empty()); }),
        no_rows);

    struct Broken {
        const char* update;
        const char* what;
    };
    const Broken cases[] = {
        {"UPDATE notes SET diversifier = x'0102'", "diversifier has 2 bytes, 11 expected"},
        {"UPDATE notes SET rcm = zeroblob(31)", "rcm has 31 bytes, 32 expected"},
        {"UPDATE notes SET rcm = x'ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff'",
         "rcm is not a Jubjub scalar"},
        {"UPDATE witnesses SET witness = x'00'", "witness: "},
        {"UPDATE notes SET position = 4", "the witness is at position 3, the note at 4"},
    };
    for (const auto& k : cases) {
        d.c.exec("SAVEPOINT broken");
        d.c.exec(k.update);
        try {
            account::get_sapling_note(d.c, id, kAnchor, d.dfvk, tree.edge(), tree.empty());
            ADD_FAILURE() << k.update;
        } catch (const account::BrokenStoredNote& e) {
            EXPECT_NE(std::string(e.what()).find(k.what), std::string::npos) << e.what();
        }
        d.c.exec("ROLLBACK TO broken");
        d.c.exec("RELEASE broken");
    }
    // A diversifier without a base point: the first byte pattern of 11 bytes whose hash is no point.
    for (std::uint8_t b = 0;; ++b) {
        zp::Diversifier bad{};
        bad.fill(b);
        if (zp::sapling_diversify_hash(bad))
            continue;
        d.c.prepare("UPDATE notes SET diversifier = ?").bind_all(bytes(bad)).run();
        EXPECT_THROW(account::get_sapling_note(d.c, id, kAnchor, d.dfvk, tree.edge(), tree.empty()),
                     account::BrokenStoredNote);
        break;
    }
}

struct OrchardCase : HistoryDatabase {
    zp::OrchardFullViewingKey fvk =
        zp::OrchardExtendedSpendingKey::account(seed_bytes(), 133, 0).to_full_viewing_key();
    std::uint32_t account_id = account();

    // The note as received and its row; an asset base makes it a note of that asset.
    std::pair<std::uint32_t, zp::OrchardNote> store(std::uint8_t scope, bool ironwood,
                                                    std::optional<zp::Bytes32> asset = std::nullopt) {
        const auto recipient =
            fvk.address(zp::DiversifierIndex{}, scope ? zp::Scope::Internal : zp::Scope::External);
        zp::OrchardNote received;
        received.d = recipient.d;
        const auto encoded = recipient.to_bytes();
        std::copy(encoded.begin() + 11, encoded.end(), received.pk_d.begin());
        received.value = 777;
        received.rho = zp::PallasBase::from_u64(4242);
        received.rseed.fill(0x5C);
        received.lead_byte = ironwood || asset ? 3 : 2;
        received.asset_base = asset;
        const auto t = tx(account_id, 900);
        const auto id = note(account_id, t, 900, 777, ironwood ? 3 : 2);
        std::optional<std::int64_t> asset_id;
        if (asset) {
            c.prepare("INSERT INTO assets(asset_desc_hash, ik, asset_base, first_seen_height) VALUES (x'01', "
                      "x'02', "
                      "?, 1)")
                .bind_all(bytes(*asset))
                .run();
            asset_id = c.last_insert_rowid();
        }
        c.prepare("UPDATE notes SET scope = ?2, position = ?3, diversifier = ?4, rcm = ?5, rho = ?6, "
                  "id_asset = ?7 "
                  "WHERE id_note = ?1")
            .bind_all(id, std::uint32_t(scope), kPosition, bytes(recipient.d), bytes(received.rseed),
                      bytes(received.rho.to_bytes()), asset_id)
            .run();
        return {id, received};
    }
};

TEST(SpendableOrchardNotes, OrchardIronwoodAndAssetNotesGiveTheirCommitments) {
    zp::Diversifier d{};
    d.fill(9);
    const auto asset = zp::orchard_diversify_hash(d).to_bytes();
    struct Case {
        std::uint8_t scope;
        bool ironwood;
        std::optional<zp::Bytes32> asset;
        std::uint8_t lead_byte;
    };
    const Case cases[] = {
        {0, false, std::nullopt, 2}, {1, false, std::nullopt, 2}, {0, true, std::nullopt, 3},
        {0, false, asset, 3},        {1, true, asset, 3},
    };
    for (const auto& k : cases) {
        OrchardCase o;
        const auto [id, received] = o.store(k.scope, k.ironwood, k.asset);
        const auto cmx = *zp::orchard_cmx(received);
        Tree<zt::OrchardHasher> tree(cmx);
        o.witness(o.account_id, id, kAnchor, tree.witness());
        const auto input =
            account::get_orchard_note(o.c, id, kAnchor, o.fvk, tree.edge(), tree.empty(), k.ironwood);
        SCOPED_TRACE(testing::Message()
                     << "scope " << int(k.scope) << " ironwood " << k.ironwood << " asset " << bool(k.asset));
        EXPECT_EQ(zp::orchard_cmx(input.note), std::optional(cmx));
        EXPECT_EQ(input.note.lead_byte, k.lead_byte);
        EXPECT_EQ(input.note.asset_base, k.asset);
        EXPECT_EQ(input.note.value, 777u);
        EXPECT_EQ(input.position, kPosition);
        EXPECT_EQ(fold(tree.hasher, cmx, input.position, input.path), tree.whole.root());
    }
}

TEST(SpendableOrchardNotes, AMissingWitnessOrBrokenRowFails) {
    OrchardCase o;
    const auto [id, received] = o.store(0, false);
    Tree<zt::OrchardHasher> tree(*zp::orchard_cmx(received));
    o.witness(o.account_id, id, kAnchor, tree.witness());
    EXPECT_EQ(
        error_of([&] {
            account::get_orchard_note(o.c, id, kAnchor - 1, o.fvk, tree.edge(), tree.empty(), false);
        }),
        "retrieve oinput\n\nCaused by:\n    no rows returned by a query that expected to return at least one "
        "row");
    const std::pair<const char*, const char*> cases[] = {
        {"UPDATE notes SET rho = x'ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff'",
         "rho is not a nullifier"},
        {"UPDATE notes SET rho = NULL", "rho has 0 bytes"},
        {"UPDATE notes SET diversifier = zeroblob(12)", "diversifier has 12 bytes"},
        {"UPDATE notes SET rcm = zeroblob(33)", "rseed has 33 bytes"},
        {"UPDATE witnesses SET witness = x'0102'", "witness: "},
        {"UPDATE notes SET position = 2", "the witness is at position 3, the note at 2"},
        {"INSERT INTO assets(id_asset, asset_desc_hash, ik, asset_base, first_seen_height) VALUES (50, "
         "x'01', x'02', "
         "x'0102', 1); UPDATE notes SET id_asset = 50",
         "asset base has 2 bytes"},
        {"INSERT INTO assets(id_asset, asset_desc_hash, ik, asset_base, first_seen_height) VALUES (50, "
         "x'01', x'02', "
         "x'ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f', 1); UPDATE notes SET id_asset "
         "= 50",
         "the asset base is no point"},
    };
    for (const auto& [update, what] : cases) {
        o.c.exec("SAVEPOINT broken");
        o.c.exec(update);
        try {
            account::get_orchard_note(o.c, id, kAnchor, o.fvk, tree.edge(), tree.empty(), false);
            ADD_FAILURE() << update;
        } catch (const account::BrokenStoredNote& e) {
            EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
        }
        o.c.exec("ROLLBACK TO broken");
        o.c.exec("RELEASE broken");
    }
}

} // namespace
