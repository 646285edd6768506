#pragma once
// A synchronisation run against a fake server over the test chain: a scratch database with the accounts of
// the main scenario, the run started as the bridge starts it, and checks of what it stored against the
// chain builder's own trees.

#include "account/spendable.h"
#include "coin/client.h"
#include "coin/pool.h"
#include "fake_lightwalletd.h"
#include "sync/heights.h"
#include "sync/run.h"
#include "sync_fixture.h"
#include "zebra_fake.h"

#include "zcash_protocol/keys.h"
#include "zcash_trees/hasher.h"
#include "zcash_trees/orchard.h"
#include "zcash_trees/sapling.h"
#include "zcash_trees/legacy.h"

namespace zenvik::test {

namespace zt = zcash_trees::ruze;

struct Keys {
    std::optional<zp::SaplingDiversifiableFullViewingKey> sapling;
    std::optional<zp::OrchardFullViewingKey> orchard;
};

struct RunDatabase : SyncDatabase {
    std::shared_ptr<coin::Pool> pool = coin::Pool::create([&] {
        db::OpenOptions o;
        o.filename = dir.file("scratch.db");
        return o;
    }());

    Keys keys(std::uint32_t account) {
        Keys k;
        auto s = c.prepare("SELECT xvk FROM sapling_accounts WHERE account = ?");
        s.bind(1, account);
        if (s.step())
            k.sapling = zp::SaplingDiversifiableFullViewingKey::from_bytes(s.blob(0));
        auto o = c.prepare("SELECT xvk FROM orchard_accounts WHERE account = ?");
        o.bind(1, account);
        if (o.step())
            k.orchard = zp::OrchardFullViewingKey::from_bytes(o.blob(0));
        return k;
    }
    zp::SaplingPaymentAddress sapling_address(std::uint32_t account) {
        return keys(account).sapling->default_address().second;
    }
    zp::OrchardPaymentAddress orchard_address(std::uint32_t account, zp::Scope scope = zp::Scope::External) {
        return keys(account).orchard->address(zp::DiversifierIndex{}, scope);
    }
    std::uint32_t sapling_key_account(const std::string& name) {
        const auto xsk = zp::SaplingExtendedSpendingKey::master(std::vector<std::uint8_t>(32, 0x33));
        wire::NewAccount na;
        na.name = name;
        na.restore = true;
        na.key = zp::encode_sapling_extended_spending_key(xsk, network.network_type());
        na.birth = 1;
        return account::new_account(network, c, na);
    }
    std::uint32_t transparent_account(const std::string& name) {
        wire::NewAccount na;
        na.name = name;
        na.restore = true;
        na.key = kSyncPhrase;
        na.aindex = 2;
        na.pools = 1;
        na.birth = 1;
        return account::new_account(network, c, na);
    }
    std::vector<std::uint64_t> balance(std::uint32_t account) { return sync::balance(c, account).balances; }
    std::uint32_t height(std::uint32_t account) {
        return static_cast<std::uint32_t>(count("SELECT MIN(height) FROM sync_heights WHERE account = " +
                                                std::to_string(account)));
    }
};

// Runs a synchronisation to `tip` through the given server's URL; the progress items it posted go to `progress`.
inline std::optional<std::uint32_t> synchronize(asio::io_context& io, RunDatabase& d, const std::string& url,
                                                std::vector<std::uint32_t> accounts, std::uint32_t tip,
                                                sync::RunSettings settings = {},
                                                std::vector<std::pair<std::uint32_t, std::uint32_t>>* progress = nullptr,
                                                bool zebra = false) {
    // Not a coroutine itself: the client's coroutine holds its own copy of the context.
    sync::ClientFactory open = [url, zebra]() {
        wire::Coin c;
        c.coin = 2;
        c.url = url;
        c.serverType = zebra ? 1 : 0;
        return coin::client(c);
    };
    sync::Progress on_progress = [progress](std::uint32_t h, std::uint32_t t) {
        if (progress)
            progress->emplace_back(h, t);
    };
    return run_task(io, sync::synchronize_impl(d.network, d.pool, std::move(open), std::move(accounts), tip, settings,
                                               std::move(on_progress)));
}

// The root that every stored witness of the account's unspent shielded notes yields at the account's height,
// through the payment note loaders, against the chain's own tree at that height; the notes checked.
inline int check_witness_roots(RunDatabase& d, const ZcashChain& chain, std::uint32_t account) {
    const std::uint32_t h = d.height(account);
    const auto& block = chain.block(h);
    const auto keys = d.keys(account);
    auto s = d.c.prepare("SELECT n.id_note, n.pool FROM notes n LEFT JOIN spends s ON s.id_note = n.id_note "
                         "WHERE n.account = ? AND n.pool > 0 AND s.id_note IS NULL");
    s.bind(1, account);
    int checked = 0;
    while (s.step()) {
        const std::uint32_t id = s.u32(0);
        const int pool = s.u8(1);
        if (pool == 1) {
            zcash_trees::ruze::SaplingHasher hasher;
            const auto frontier = zt::legacy::CommitmentTreeFrontier::read(block.sapling.serialize());
            const auto input = account::get_sapling_note(d.c, id, h, *keys.sapling,
                                                         frontier->to_edge(hasher).to_auth_path(hasher),
                                                         zcash_trees::ruze::empty_roots(hasher));
            zt::Hash cur = *zp::sapling_cmu(input.note);
            for (std::uint8_t l = 0; l < zt::kTreeDepth; ++l)
                cur = (input.position >> l) & 1 ? hasher.combine(l, input.path[l], cur) : hasher.combine(l, cur, input.path[l]);
            EXPECT_EQ(cur, block.sapling.root(ShieldedPool::Sapling)) << "Sapling note " << id;
        } else {
            const bool ironwood = pool == 3;
            const zcash_trees::ruze::OrchardHasher hasher;
            const auto& tree = ironwood ? block.ironwood : block.orchard;
            const auto frontier = zt::legacy::CommitmentTreeFrontier::read(tree.serialize());
            const auto input = account::get_orchard_note(d.c, id, h, *keys.orchard,
                                                         frontier->to_edge(hasher).to_auth_path(hasher),
                                                         zcash_trees::ruze::empty_roots(hasher), ironwood);
            zt::Hash cur = *zp::orchard_cmx(input.note);
            for (std::uint8_t l = 0; l < zt::kTreeDepth; ++l)
                cur = (input.position >> l) & 1 ? hasher.combine(l, input.path[l], cur) : hasher.combine(l, cur, input.path[l]);
            EXPECT_EQ(cur, tree.root(ironwood ? ShieldedPool::Ironwood : ShieldedPool::Orchard)) << "Orchard note " << id;
        }
        ++checked;
    }
    return checked;
}

// Where the chain put a paid note's commitment in its pool's tree: the tree's size before the block, the
// commitments of the block's earlier transactions, then the note's own output or action index.
inline std::uint64_t chain_position(const ZcashChain& chain, const FaucetPayment& payment, const PaidNote& note) {
    const auto found = chain.find_transaction(payment.txid);
    EXPECT_TRUE(found) << "the payment is mined";
    if (!found)
        return ~std::uint64_t(0);
    const auto& block = chain.block(found->height);
    const auto& before = chain.block(found->height - 1);
    const auto commitments = [&](const zp::Transaction& tx) -> std::uint64_t {
        if (note.pool == ShieldedPool::Sapling)
            return tx.sapling ? tx.sapling->outputs.size() : 0;
        const auto& bundle = note.pool == ShieldedPool::Orchard ? tx.orchard : tx.ironwood;
        std::uint64_t n = bundle ? bundle->actions.size() : 0;
        // Issue notes follow their transaction's Orchard actions.
        if (note.pool == ShieldedPool::Orchard && tx.issuance)
            for (const auto& action : tx.issuance->actions)
                n += action.notes.size();
        return n;
    };
    std::uint64_t position = note.pool == ShieldedPool::Sapling    ? before.sapling.size
                             : note.pool == ShieldedPool::Orchard ? before.orchard.size
                                                                   : before.ironwood.size;
    for (std::uint32_t i = 0; i < found->tx->index; ++i)
        position += commitments(block.txs[i].tx);
    return position + note.output_index;
}

// Every shielded note the payments created has one `notes` row with the note's value and asset (none for
// ZEC), whose position is where the chain put its commitment and whose nullifier is the one the row's
// account's key gives the note there; and the database holds no shielded note the payments did not create.
// Returns the notes checked.
inline int check_paid_notes(RunDatabase& d, const ZcashChain& chain, const std::vector<FaucetPayment>& payments) {
    int checked = 0;
    for (const auto& payment : payments) {
        for (const auto& note : payment.notes) {
            auto s = d.c.prepare("SELECT n.account, n.nullifier, n.position, n.pool, n.value, a.asset_base, "
                                 "n.id_asset IS NULL FROM notes n LEFT JOIN assets a ON a.id_asset = n.id_asset "
                                 "WHERE n.cmx = ?");
            s.bind(1, std::vector<std::uint8_t>(note.commitment.begin(), note.commitment.end()));
            if (!s.step()) {
                ADD_FAILURE() << "no row for the note at output " << note.output_index << " of pool "
                              << int(note.pool);
                continue;
            }
            const std::uint32_t account = s.u32(0);
            const auto stored_nf = s.blob(1);
            const auto position = static_cast<std::uint64_t>(s.i64(2));
            EXPECT_EQ(s.u8(3), std::uint8_t(note.pool));
            const std::uint64_t value = note.sapling ? note.sapling->value : note.orchard->value;
            EXPECT_EQ(static_cast<std::uint64_t>(s.i64(4)), value) << "pool " << int(note.pool);
            const std::optional<zp::Bytes32> asset = note.orchard ? note.orchard->asset_base : std::nullopt;
            EXPECT_EQ(s.i64(6) == 1, !asset) << "a ZEC note has no asset, an issued one its own";
            if (asset) {
                EXPECT_EQ(s.blob(5), std::vector<std::uint8_t>(asset->begin(), asset->end())) << "the note's asset";
            }
            const std::uint64_t want_position = chain_position(chain, payment, note);
            EXPECT_EQ(position, want_position) << "pool " << int(note.pool);
            const auto keys = d.keys(account);
            std::optional<zp::Bytes32> want_nf;
            if (note.pool == ShieldedPool::Sapling) {
                const auto cm = zp::sapling_note_commitment(*note.sapling);
                const auto nk = keys.sapling->fvk.nk.to_bytes();
                if (cm)
                    want_nf = zp::sapling_nullifier(nk, *cm, want_position);
            } else {
                want_nf = zp::orchard_note_nullifier(*note.orchard, keys.orchard->nk);
            }
            if (!want_nf) {
                ADD_FAILURE() << "the paid note of pool " << int(note.pool) << " has no commitment";
                continue;
            }
            EXPECT_EQ(stored_nf, std::vector<std::uint8_t>(want_nf->begin(), want_nf->end()))
                << "nullifier of the note in pool " << int(note.pool) << " of account " << account;
            EXPECT_FALSE(s.step()) << "one row per note";
            ++checked;
        }
    }
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM notes WHERE pool > 0"), checked) << "no shielded note of another origin";
    return checked;
}

} // namespace zenvik::test
