// Address activity: the slots of both scopes up to the current index, the pools that count, the figures of
// notes and spends per address, and the stored transparent addresses that have any.

#include "account/activity.h"
#include "account_fixture.h"

#include "zcash_protocol/ff1.h"

using namespace zenvik;
using namespace zenvik::test;
using zcash_protocol::NetworkType;
using zcash_trees::Network;

namespace {

using Row = wire::TAddressTxCount;

struct ActivityDatabase : AccountDatabase {
    std::uint32_t tx(std::uint32_t account, std::uint32_t time) {
        c.prepare("INSERT INTO transactions(txid, height, account, time) VALUES (randomblob(32), 1, ?1, ?2)")
            .bind_all(account, time)
            .run();
        return std::uint32_t(c.last_insert_rowid());
    }
    std::int64_t taddress_id(std::uint32_t account, int scope, std::uint32_t index) {
        return count("SELECT id_taddress FROM transparent_address_accounts WHERE account = " +
                     std::to_string(account) + " AND scope = " + std::to_string(scope) +
                     " AND dindex = " + std::to_string(index));
    }
    // A note received in a transaction, at a transparent address row or a shielded slot.
    std::uint32_t note(std::uint32_t account, std::uint32_t tx, int pool, int scope,
                       std::optional<std::int64_t> taddr, std::uint32_t dindex, std::int64_t value) {
        c.prepare("INSERT INTO notes(height, account, pool, scope, nullifier, tx, value, taddress, "
                  "diversifier_index) VALUES (1, ?1, ?2, ?3, randomblob(32), ?4, ?5, ?6, ?7)")
            .bind_all(account, pool, scope, tx, value, taddr, dindex)
            .run();
        return std::uint32_t(c.last_insert_rowid());
    }
    void spend(std::uint32_t account, std::uint32_t note, std::uint32_t tx, int pool, std::int64_t value) {
        c.prepare(
             "INSERT INTO spends(id_note, height, account, pool, tx, value) VALUES (?1, 2, ?2, ?3, ?4, ?5)")
            .bind_all(note, account, pool, tx, -value)
            .run();
    }
};

struct SlotKey {
    std::uint8_t scope;
    std::uint32_t index;
    std::uint8_t pool;
    bool operator==(const SlotKey&) const = default;
};
void PrintTo(const SlotKey& k, std::ostream* os) {
    *os << int(k.scope) << "/" << k.index << "/" << int(k.pool);
}

// A phrase whose account has a Sapling address at index 0 in both scopes.
std::string phrase_with_both_scopes_at_zero() {
    for (std::uint32_t n = 0;; ++n) {
        std::vector<std::uint8_t> entropy(16, 0x3C);
        entropy[0] = std::uint8_t(n);
        const auto words = qvcommon::bip39::entropyToMnemonic(entropy);
        const std::string phrase(words.begin(), words.end());
        const auto dfvk =
            zcash_protocol::SaplingExtendedSpendingKey::account(qvcommon::bip39::toSeed(phrase, ""), 133, 0)
                .to_dfvk();
        const auto zero = zcash_protocol::diversifier_index(0);
        if (dfvk.to_ivk().address(zero) && dfvk.derive_internal().to_ivk().address(zero))
            return phrase;
    }
}

std::vector<SlotKey> slots_of(const std::vector<Row>& rows) {
    std::vector<SlotKey> out;
    for (const auto& r : rows)
        out.push_back({r.scope, r.dindex, r.pool});
    return out;
}

std::string taddr_at(std::span<const std::uint8_t> seed, std::uint32_t scope, std::uint32_t index) {
    zcash_protocol::TransparentAddress a;
    a.hash = zcash_protocol::transparent_receiver(
        zcash_protocol::transparent_account_key(seed, 133, 0).derive_child(scope), index);
    return zcash_protocol::encode_transparent_address(a, NetworkType::Main);
}

TEST(AddressActivity, TransparentSlotsOfBothScopesSkipInvalidSaplingIndexesButNeverIndexZero) {
    ActivityDatabase d;
    const auto phrase = phrase_with_default_index(3);
    const auto seed = qvcommon::bip39::toSeed(phrase, "");
    const auto id = account::new_account(Network::main(), d.c, new_account_record(phrase));
    const auto n = account::generate_next_dindex(Network::main(), d.c, id);
    ASSERT_GT(n, 3u);
    const auto dfvk = zcash_protocol::SaplingExtendedSpendingKey::account(seed, 133, 0).to_dfvk();
    const zcash_protocol::SaplingIncomingViewingKey ivks[] = {dfvk.to_ivk(), dfvk.derive_internal().to_ivk()};

    std::vector<SlotKey> expected;
    for (std::uint8_t scope = 0; scope < 2; ++scope)
        for (std::uint32_t i = 0; i <= n; ++i)
            if (i == 0 || ivks[scope].address(zcash_protocol::diversifier_index(i)))
                expected.push_back({scope, i, 0});
    ASSERT_LT(expected.size(), 2 * (n + 1)) << "some index has no Sapling address";

    // Received 5000 at (0, 0) then spent it; 700 at (0, 3); a change address past the current index.
    const auto t1 = d.tx(id, 100), t2 = d.tx(id, 250), t3 = d.tx(id, 180);
    const auto received = d.note(id, t1, 0, 0, d.taddress_id(id, 0, 0), 0, 5000);
    d.spend(id, received, t2, 0, 5000);
    d.note(id, t3, 0, 0, d.taddress_id(id, 0, 3), 3, 700);
    db::store_account_transparent_addr(d.c, id, 1, n + 5, std::nullopt, Blob(33, 2), "t1change", false);
    d.note(id, t3, 0, 1, d.taddress_id(id, 1, n + 5), n + 5, 90);

    const auto rows = account::fetch_address_tx_count(Network::main(), d.c, id, false, 1);
    ASSERT_EQ(slots_of(rows), expected);
    for (const auto& r : rows) {
        EXPECT_EQ(r.address, taddr_at(seed, r.scope, r.dindex)) << int(r.scope) << "/" << r.dindex;
        const bool at_zero = r.scope == 0 && r.dindex == 0, at_three = r.scope == 0 && r.dindex == 3;
        EXPECT_EQ(r.value, at_three ? 700u : 0u);
        EXPECT_EQ(r.txCount, at_zero ? 2u : at_three ? 1u : 0u);
        EXPECT_EQ(r.time, at_zero ? 250u : at_three ? 180u : 0u);
    }

    const auto active = db::fetch_transparent_address_tx_count(d.c, id);
    ASSERT_EQ(slots_of(active), (std::vector<SlotKey>{{0, 0, 0}, {0, 3, 0}, {1, n + 5, 0}}));
    EXPECT_EQ(active[0].address, taddr_at(seed, 0, 0));
    EXPECT_EQ(active[0].value, 0u);
    EXPECT_EQ(active[0].txCount, 2u);
    EXPECT_EQ(active[0].time, 250u);
    EXPECT_EQ(active[2].address, "t1change");
    EXPECT_EQ(active[2].value, 90u);

    EXPECT_TRUE(account::fetch_address_tx_count(Network::main(), d.c, id, false, 0).empty());
    EXPECT_EQ(error_of([&] { account::fetch_address_tx_count(Network::main(), d.c, 99, false, 1); }),
              "no rows returned by a query that expected to return at least one row");
    EXPECT_TRUE(db::fetch_transparent_address_tx_count(d.c, 99).empty());
}

TEST(AddressActivity, EveryPoolPerSlotOrUnifiedEntriesThatCombineThem) {
    ActivityDatabase d;
    const auto phrase = phrase_with_both_scopes_at_zero();
    const auto seed = qvcommon::bip39::toSeed(phrase, "");
    const auto id = account::new_account(Network::main(), d.c, new_account_record(phrase));
    ASSERT_EQ(d.column("dindex", id), 0);
    const auto t1 = d.tx(id, 100), t2 = d.tx(id, 300);
    d.note(id, t1, 0, 0, d.taddress_id(id, 0, 0), 0, 700);
    d.note(id, t1, 1, 0, std::nullopt, 0, 300);
    const auto orchard = d.note(id, t1, 2, 0, std::nullopt, 0, 40);
    d.spend(id, orchard, t2, 2, 40);
    d.note(id, t2, 2, 1, std::nullopt, 0, 6);

    const auto split = account::fetch_address_tx_count(Network::main(), d.c, id, false, 7);
    ASSERT_EQ(slots_of(split),
              (std::vector<SlotKey>{{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}}));
    const auto dfvk = zcash_protocol::SaplingExtendedSpendingKey::account(seed, 133, 0).to_dfvk();
    const auto ofvk = zcash_protocol::OrchardExtendedSpendingKey::account(seed, 133, 0).to_full_viewing_key();
    EXPECT_EQ(split[1].address,
              zcash_protocol::encode_sapling_address(
                  *dfvk.to_ivk().address(zcash_protocol::diversifier_index(0)), NetworkType::Main));
    zcash_protocol::UnifiedAddress internal_orchard;
    internal_orchard.orchard =
        ofvk.address(zcash_protocol::diversifier_index(0), zcash_protocol::Scope::Internal);
    EXPECT_EQ(split[5].address, internal_orchard.encode(NetworkType::Main));
    struct Figures {
        std::uint64_t value;
        std::uint32_t count, time;
    };
    const Figures figures[] = {{700, 1, 100}, {300, 1, 100}, {0, 2, 300}, {0, 0, 0}, {0, 0, 0}, {6, 1, 300}};
    for (std::size_t i = 0; i < split.size(); ++i) {
        EXPECT_EQ(split[i].value, figures[i].value) << i;
        EXPECT_EQ(split[i].txCount, figures[i].count) << i;
        EXPECT_EQ(split[i].time, figures[i].time) << i;
    }

    const auto unified = account::fetch_address_tx_count(Network::main(), d.c, id, true, 7);
    ASSERT_EQ(slots_of(unified), (std::vector<SlotKey>{{0, 0, 0}, {1, 0, 0}}));
    const auto ua = zcash_protocol::UnifiedAddress::decode(unified[0].address, NetworkType::Main);
    EXPECT_TRUE(ua.transparent && ua.sapling && ua.orchard);
    EXPECT_EQ(zcash_protocol::encode_transparent_address(*ua.transparent, NetworkType::Main),
              split[0].address);
    EXPECT_EQ(unified[0].value, 1000u);
    EXPECT_EQ(unified[0].txCount, 4u);
    EXPECT_EQ(unified[0].time, 300u);
    EXPECT_EQ(unified[1].value, 6u);

    // Sapling and transparent only: no Orchard receiver in the unified entries.
    const auto two = account::fetch_address_tx_count(Network::main(), d.c, id, true, 3);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_FALSE(zcash_protocol::UnifiedAddress::decode(two[0].address, NetworkType::Main).orchard);
    // The slot's figures are those of all three pools whatever the receivers shown.
    EXPECT_EQ(two[0].value, 1000u);
    EXPECT_EQ(two[0].txCount, 4u);
    // Transparent alone makes no unified entry.
    EXPECT_TRUE(account::fetch_address_tx_count(Network::main(), d.c, id, true, 1).empty());
}

TEST(AddressActivity, AnAccountWithoutSaplingKeysHasASlotAtEveryIndex) {
    ActivityDatabase d;
    const auto seed = seed_bytes();
    const auto id = db::store_account_metadata(d.c, "t", std::nullopt, std::nullopt, 1, true, false);
    db::init_account_transparent(d.c, id, 1);
    db::store_account_transparent_vk(
        d.c, id, account::transparent_account_xvk(account::transparent_account_xprv(seed, 133, 0)));
    d.c.exec("UPDATE accounts SET dindex = 4 WHERE id_account = " + std::to_string(id));

    const auto rows = account::fetch_address_tx_count(Network::main(), d.c, id, false, 7);
    std::vector<SlotKey> expected;
    for (std::uint8_t scope = 0; scope < 2; ++scope)
        for (std::uint32_t i = 0; i <= 4; ++i)
            expected.push_back({scope, i, 0});
    ASSERT_EQ(slots_of(rows), expected) << "pools without keys are ignored";
    for (const auto& r : rows)
        EXPECT_EQ(r.address, taddr_at(seed, r.scope, r.dindex));
    EXPECT_TRUE(account::fetch_address_tx_count(Network::main(), d.c, id, true, 7).empty());

    // A stored transparent address without the account key gives no entries.
    const auto bare = db::store_account_metadata(d.c, "bare", std::nullopt, std::nullopt, 1, true, false);
    db::init_account_transparent(d.c, bare, 1);
    db::store_account_transparent_addr(d.c, bare, 0, 0, std::nullopt, Blob(33, 2), "t1stored", false);
    EXPECT_TRUE(account::fetch_address_tx_count(Network::main(), d.c, bare, false, 7).empty());
}

} // namespace
