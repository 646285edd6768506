// One pool's synchronizer: the tree update checked against a whole tree built apart (old notes' witnesses,
// new notes' witnesses, the edge), notes of the test chain found with their positions and nullifiers, a
// note received and spent in one batch, the internal scope, one key under two accounts, issue notes after
// a transaction's actions, the stored keys that count as no key, and the debug-only anchor check.

#include "ruze/issuance.h"
#include "sync_harness.h"
#include "tree_fixture.h"

namespace zenvik::ruze::test {
namespace {

using zcash_trees::ruze::Edge;
using zcash_trees::ruze::Hash;
using zcash_trees::ruze::OrchardHasher;
using zcash_trees::ruze::SaplingHasher;
using zcash_trees::ruze::Witness;
using zcash_trees::ruze::test::WholeTree;
using zenvik::test::OrchardRecipient;
using zenvik::test::PayOptions;
using zenvik::test::SaplingRecipient;
using zenvik::test::ShieldedPool;
using zenvik::test::ZcashChain;

Hash hash_of(const std::string& s) {
    Hash h{};
    std::copy_n(s.begin(), 32, h.begin());
    return h;
}

// Runs a synchronizer's calls to the end on a queue that never fills, and hands back what each sent.
struct Direct {
    asio::io_context io;
    std::pair<MessageSender, MessageReceiver> channel =
        message_channel(io.get_executor(), std::size_t(1) << 20);

    template <class S>
    static asio::awaitable<void> call(S& s, const std::vector<CompactBlock>& blocks, std::string& error) {
        try {
            co_await s.add(blocks);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    // Everything queued so far: a Commit (which no synchronizer sends) marks the end.
    static asio::awaitable<void> drain(MessageSender tx, MessageReceiver& rx,
                                       std::vector<RuzeSyncMessage>& out) {
        RuzeSyncMessage mark = types::Commit{};
        co_await tx.send(std::move(mark));
        while (auto m = co_await rx.next()) {
            if (types::kind_of(*m) == MessageKind::Commit)
                break;
            out.push_back(std::move(*m));
        }
    }
    template <class S>
    std::vector<RuzeSyncMessage> add(S& s, const std::vector<CompactBlock>& blocks,
                                     std::string* error = nullptr) {
        std::string e;
        asio::co_spawn(io, call(s, blocks, e), asio::detached);
        io.run();
        io.restart();
        if (error)
            *error = e;
        else
            EXPECT_EQ(e, "");
        std::vector<RuzeSyncMessage> out;
        asio::co_spawn(io, drain(channel.first, channel.second, out), asio::detached);
        io.run();
        io.restart();
        return out;
    }
};

std::vector<Hash> leaves_of(const std::vector<CompactBlock>& blocks, std::uint8_t pool) {
    std::vector<Hash> out;
    for (const auto& b : blocks)
        for (const auto& tx : b.vtx()) {
            if (pool == kPoolSapling)
                for (const auto& o : tx.outputs())
                    out.push_back(hash_of(o.cmu()));
            else
                for (const auto& a : pool == kPoolOrchard ? tx.actions() : tx.ironwood_actions())
                    out.push_back(hash_of(a.cmx()));
        }
    return out;
}

template <class S, class H> struct TreeCase {
    const char* name;
    std::uint32_t initial;                 // leaves before the first batch
    std::vector<std::uint32_t> old_notes;  // their positions, with witnesses stored at start - 1
    std::vector<std::vector<int>> batches; // per batch, per block: its outputs of the pool
};

template <class S, class H>
void check_tree_cases(std::uint8_t pool, const std::vector<TreeCase<S, H>>& cases) {
    const H hasher;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PassDatabase db;
        db.store_keys(1, AccountKeys(3));
        SyntheticChain chain;
        std::vector<Hash> leaves;
        for (std::uint32_t i = 0; i < c.initial; ++i)
            leaves.push_back(hash_of(str(chain.hash32())));
        WholeTree<H> before(hasher, leaves);
        const std::uint32_t start = 10;
        chain.next_height = start;
        for (std::size_t k = 0; k < c.old_notes.size(); ++k)
            db.store_note(std::uint32_t(k + 1), 1, pool, Bytes(32, std::uint8_t(0x40 + k)), 1000,
                          before.witness(c.old_notes[k]), start - 1);
        Direct d;
        auto s = S::create(db.network, db.c, {{1, false}}, start, before.frontier(), d.channel.first);
        ASSERT_EQ(s.utxos().size(), c.old_notes.size());
        ASSERT_EQ(s.position(), c.initial);
        for (const auto& batch : c.batches) {
            std::vector<CompactBlock> blocks;
            for (int outputs : batch)
                blocks.push_back(pool == kPoolSapling ? chain.block(outputs, 0) : chain.block(0, outputs));
            const Edge edge_before = s.edge();
            for (const auto& l : leaves_of(blocks, pool))
                leaves.push_back(l);
            const auto sent = d.add(s, blocks);
            WholeTree<H> now(hasher, leaves);
            EXPECT_EQ(s.position(), leaves.size());
            EXPECT_EQ(s.edge(), now.edge());
            if (leaves_of(blocks, pool).empty()) {
                EXPECT_EQ(s.edge(), edge_before);
            }
            for (const auto& [key, u] : s.utxos()) {
                Witness expected = now.witness(u.position);
                Witness got = u.witness;
                got.root = {};
                EXPECT_EQ(got, expected) << "position " << u.position;
            }
            // A witness per tracked note, then the checkpoint; nothing at all for an empty batch.
            if (blocks.empty()) {
                EXPECT_TRUE(sent.empty());
                continue;
            }
            ASSERT_EQ(sent.size(), c.old_notes.size() + 1);
            for (std::size_t i = 0; i + 1 < sent.size(); ++i) {
                const auto& w = std::get<types::WitnessUpdate>(sent[i]);
                EXPECT_EQ(w.height, std::uint32_t(blocks.back().height()));
                EXPECT_EQ(w.account, 1u);
            }
            const auto& cp = std::get<types::Checkpoint>(sent.back());
            EXPECT_EQ(cp.pool, pool);
            EXPECT_EQ(cp.height, std::uint32_t(blocks.back().height()));
        }
    }
}

TEST(ShieldedSync, TheTreeGrowsLevelByLevelAndCompletesTheOldWitnesses) {
    using C = TreeCase<OrchardSynchronizer, OrchardHasher>;
    check_tree_cases<OrchardSynchronizer, OrchardHasher>(
        kPoolOrchard, {
                          C{"an empty tree: the first leaf is leaf 0", 0, {}, {{3}, {2}}},
                          C{"position 1 and 39 outputs", 1, {0}, {{39}}},
                          C{"notes on both sides of many levels", 7, {0, 3, 6}, {{1}, {0}, {5, 4}, {16}}},
                          C{"a batch across a power of two", 33, {5, 32}, {{31}, {2}}},
                          C{"an empty batch changes nothing", 5, {4}, {{}, {2}}},
                      });
    using SC = TreeCase<SaplingSynchronizer, SaplingHasher>;
    check_tree_cases<SaplingSynchronizer, SaplingHasher>(
        kPoolSapling, {SC{"Sapling: notes on both sides", 6, {1, 5}, {{3}, {0, 9}}}});
}

// The case spelled out: the old note at 0 gains leaf 1 and the nodes of leaves 2-3, 4-7, 8-15, 16-31; level 5
// stays open; 40 leaves leave edge entries at levels 3 and 5 only.
TEST(ShieldedSync, AtPositionOneThirtyNineOutputsCompleteLevelsZeroToFour) {
    PassDatabase db;
    db.store_keys(1, AccountKeys(3));
    SyntheticChain chain;
    chain.next_height = 10;
    const OrchardHasher hasher;
    std::vector<Hash> leaves{hash_of(str(chain.hash32()))};
    WholeTree<OrchardHasher> before(hasher, leaves);
    db.store_note(1, 1, kPoolOrchard, Bytes(32, 0x41), 5, before.witness(0), 9);
    Direct d;
    auto s =
        OrchardSynchronizer::create(db.network, db.c, {{1, false}}, 10, before.frontier(), d.channel.first);
    const std::vector<CompactBlock> blocks{chain.block(0, 39)};
    d.add(s, blocks);
    for (const auto& l : leaves_of(blocks, kPoolOrchard))
        leaves.push_back(l);
    WholeTree<OrchardHasher> now(hasher, leaves);
    const auto& w = s.utxos().begin()->second.witness;
    for (std::size_t l = 0; l < 5; ++l)
        EXPECT_EQ(w.ommers.entries[l], std::optional<Hash>(now.node(l, 1))) << "level " << l;
    for (std::size_t l = 5; l < 32; ++l)
        EXPECT_FALSE(w.ommers.entries[l].has_value()) << "level " << l;
    for (std::size_t l = 0; l < 32; ++l)
        EXPECT_EQ(s.edge().entries[l].has_value(), l == 3 || l == 5) << "level " << l;
    EXPECT_EQ(s.position(), 40u);
}

struct ChainPass {
    PassDatabase db;
    AccountKeys keys{7};
    ZcashChain chain{db.network};
    ChainPass() {
        db.store_keys(1, keys);
        chain.mine_to(3);
    }
    PassDatabase::Pass pass(std::uint32_t start) {
        PassDatabase::Pass p;
        p.start = start;
        p.sapling = frontier_of(chain.block(start - 1).sapling);
        p.orchard = frontier_of(chain.block(start - 1).orchard);
        p.ironwood = frontier_of(chain.block(start - 1).ironwood);
        return p;
    }
    std::vector<CompactBlock> blocks(std::uint32_t from, std::uint32_t to) {
        std::vector<CompactBlock> out;
        for (auto h = from; h <= to; ++h)
            out.push_back(chain.block(h).compact);
        return out;
    }
    // Every witness sent is the whole tree's witness of its note at its height, and gives the chain's root.
    void check_witnesses(const std::vector<RuzeSyncMessage>& messages) {
        std::map<Bytes, std::uint8_t> pool_of;
        for (const auto& m : messages)
            if (auto* n = std::get_if<types::Note>(&m))
                pool_of[n->cmx] = n->pool;
        std::size_t checked = 0;
        for (const auto& m : messages) {
            auto* w = std::get_if<types::WitnessUpdate>(&m);
            if (!w)
                continue;
            const auto pool = pool_of.at(w->cmx);
            const auto all = blocks(0, w->height);
            Witness got = w->witness;
            got.root = {};
            if (pool == kPoolSapling) {
                const SaplingHasher h;
                WholeTree<SaplingHasher> tree(h, leaves_of(all, pool));
                EXPECT_EQ(got, tree.witness(w->witness.position));
                EXPECT_EQ(tree.root(), chain.block(w->height).sapling.root(ShieldedPool::Sapling));
            } else {
                const OrchardHasher h;
                WholeTree<OrchardHasher> tree(h, leaves_of(all, pool));
                EXPECT_EQ(got, tree.witness(w->witness.position));
                EXPECT_EQ(tree.root(), chain.block(w->height).orchard.root(ShieldedPool::Orchard));
            }
            ++checked;
        }
        EXPECT_GT(checked, 0u);
    }
};

TEST(ShieldedSync, NotesOfTheChainGetTheirPositionsNullifiersAndWitnessesBatchAfterBatch) {
    ChainPass t;
    LogCapture logs;
    const auto sapling_before = t.chain.block(3).sapling.size;
    auto paid1 = t.chain.pay({SaplingRecipient{t.keys.sapling_address(), 50000, {}},
                              OrchardRecipient{t.keys.orchard_address(), 60000, {}},
                              SaplingRecipient{AccountKeys(99).sapling_address(), 1, {}}});
    t.chain.mine(); // 4
    t.chain.mine(); // 5
    auto paid2 = t.chain.pay({OrchardRecipient{t.keys.orchard_address(), 70000, {}}});
    t.chain.mine(); // 6
    t.chain.pay({SaplingRecipient{AccountKeys(99).sapling_address(), 2, {}}});
    t.chain.mine(); // 7
    auto p = t.pass(4);
    p.threshold = 1; // every block with outputs closes a batch
    const auto out = t.db.run(p, feed_all(t.blocks(4, 7)));
    ASSERT_EQ(out.error, "");
    t.check_witnesses(out.messages);
    EXPECT_TRUE(logs.only({"Anchor mismatch"}).empty());

    std::vector<types::Note> notes;
    for (const auto& m : out.messages)
        if (auto* n = std::get_if<types::Note>(&m))
            notes.push_back(*n);
    ASSERT_EQ(notes.size(), 3u);
    const auto& s = notes[0];
    EXPECT_EQ(s.pool, kPoolSapling);
    EXPECT_EQ(s.value, 50000u);
    const auto& paid_sapling = paid1.notes[0];
    EXPECT_EQ(s.position, sapling_before + paid_sapling.output_index);
    EXPECT_EQ(s.cmx, bytes(paid_sapling.commitment));
    const auto cm = zp::sapling_note_commitment(*paid_sapling.sapling);
    EXPECT_EQ(s.nf, bytes(zp::sapling_nullifier(t.keys.sapling.fvk.nk.to_bytes(), *cm, s.position)));
    EXPECT_EQ(s.txid, bytes(paid1.txid));
    EXPECT_EQ(s.height, 4u);
    for (const auto* n : {&notes[1], &notes[2]}) {
        EXPECT_EQ(n->pool, kPoolOrchard);
        const auto& paid = n->value == 60000 ? paid1.notes[1] : paid2.notes[0];
        EXPECT_EQ(n->cmx, bytes(paid.commitment));
        EXPECT_EQ(n->nf, bytes(*zp::orchard_note_nullifier(*paid.orchard, t.keys.orchard.nk)));
    }
    EXPECT_EQ(notes[2].height, 6u);
}

TEST(ShieldedSync, ANoteReceivedAndSpentInOneBatchIsSentThenSpent) {
    ChainPass t;
    auto paid = t.chain.pay({OrchardRecipient{t.keys.orchard_address(), 60000, {}}});
    t.chain.mine(); // 4
    const auto nf = *zp::orchard_note_nullifier(*paid.notes[0].orchard, t.keys.orchard.nk);
    PayOptions spend;
    spend.orchard_nullifiers = {nf};
    auto spending = t.chain.pay({OrchardRecipient{AccountKeys(99).orchard_address(), 1000, {}}}, spend);
    t.chain.mine(); // 5
    const auto out = t.db.run(t.pass(4), feed_all(t.blocks(4, 5)));
    ASSERT_EQ(out.error, "");
    using K = MessageKind;
    std::vector<K> orchard;
    bool in_orchard = false;
    for (const auto& m : out.messages) {
        if (auto* c = std::get_if<types::Checkpoint>(&m)) {
            in_orchard = c->pool == kPoolSapling;
            if (c->pool == kPoolOrchard)
                break;
            continue;
        }
        if (in_orchard)
            orchard.push_back(types::kind_of(m));
    }
    EXPECT_EQ(orchard, (std::vector<K>{K::Transaction, K::Note, K::Witness, K::Transaction, K::Spend}));
    for (const auto& m : out.messages)
        if (auto* s = std::get_if<types::Spend>(&m)) {
            EXPECT_EQ(s->utxo.txid, bytes(spending.txid));
            EXPECT_EQ(s->utxo.nullifier, bytes(nf));
            EXPECT_EQ(s->utxo.value, 60000u);
        }
}

TEST(ShieldedSync, TheInternalScopeIsASecondKeyEntryOfItsAccount) {
    ChainPass t;
    t.chain.pay({OrchardRecipient{t.keys.orchard_address(zp::Scope::Internal), 60000, {}}});
    t.chain.mine(); // 4
    for (bool use_internal : {false, true}) {
        SCOPED_TRACE(use_internal);
        auto p = t.pass(4);
        p.accounts = {{1, use_internal}};
        const auto out = t.db.run(p, feed_all(t.blocks(4, 4)));
        ASSERT_EQ(out.error, "");
        std::vector<types::Note> notes;
        for (const auto& m : out.messages) {
            if (auto* n = std::get_if<types::Note>(&m))
                notes.push_back(*n);
            if (auto* c = std::get_if<types::Checkpoint>(&m)) {
                const std::vector<std::uint32_t> expected =
                    use_internal ? std::vector<std::uint32_t>{1, 1} : std::vector<std::uint32_t>{1};
                EXPECT_EQ(c->accounts, expected);
            }
        }
        ASSERT_EQ(notes.size(), use_internal ? 1u : 0u);
        if (use_internal) {
            EXPECT_EQ(notes[0].scope, 1u);
        }
    }
}

TEST(ShieldedSync, OneKeyUnderTwoAccountsGivesTwoNotesAtOnePositionInKeyOrder) {
    ChainPass t;
    t.db.store_keys(2, t.keys);
    auto paid = t.chain.pay({OrchardRecipient{t.keys.orchard_address(), 60000, {}}});
    t.chain.mine(); // 4
    auto p = t.pass(4);
    p.accounts = {{2, false}, {1, false}};
    const auto out = t.db.run(p, feed_all(t.blocks(4, 4)));
    ASSERT_EQ(out.error, "");
    std::vector<types::Note> notes;
    for (const auto& m : out.messages)
        if (auto* n = std::get_if<types::Note>(&m); n && n->pool == kPoolOrchard)
            notes.push_back(*n);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].account, 2u);
    EXPECT_EQ(notes[1].account, 1u);
    EXPECT_EQ(notes[0].position, notes[1].position);
    EXPECT_EQ(notes[0].cmx, bytes(paid.notes[0].commitment));
}

rpc::CompactIssueNote issue_note(const zp::OrchardPaymentAddress& to, std::uint64_t value,
                                 std::uint64_t seed) {
    rpc::CompactIssueNote n;
    n.set_recipient(str(to.to_bytes()));
    n.set_value(value);
    n.set_rho(str(zp::PallasBase::from_u64(seed).to_bytes()));
    std::string rseed(32, '\0');
    for (int i = 0; i < 32; ++i)
        rseed[i] = char(seed * 13 + i);
    n.set_rseed(rseed);
    return n;
}

// Two actions and one issuance of two notes: the notes are vout 2 and 3, their leaves follow the actions'.
TEST(ShieldedSync, IssueNotesFollowTheirTransactionsActionsInTheOrchardTree) {
    PassDatabase db;
    AccountKeys keys(5);
    db.store_keys(1, keys);
    SyntheticChain chain;
    chain.next_height = 10;
    const OrchardHasher hasher;
    std::vector<Hash> leaves;
    for (int i = 0; i < 3; ++i)
        leaves.push_back(hash_of(str(chain.hash32())));
    WholeTree<OrchardHasher> before(hasher, leaves);

    CompactBlock block = chain.block(0, 2);
    auto* issuance = block.mutable_vtx(0)->add_issuances();
    const Bytes desc(32, 0x5a);
    issuance->set_asset_desc_hash(str(desc));
    issuance->set_ik(str(issuer_key(0x21)));
    *issuance->add_notes() = issue_note(keys.orchard_address(), 700, 11);
    *issuance->add_notes() = issue_note(keys.orchard_address(), 800, 12);
    std::array<std::uint8_t, 32> desc32{};
    std::copy(desc.begin(), desc.end(), desc32.begin());
    const auto base = asset_base_of(issuer_key(0x21), desc32);
    for (const auto& l : leaves_of({block}, kPoolOrchard))
        leaves.push_back(l);
    for (const auto& n : issuance->notes())
        leaves.push_back(*compute_issuance_cmx(n, base));

    Direct d;
    auto s =
        OrchardSynchronizer::create(db.network, db.c, {{1, false}}, 10, before.frontier(), d.channel.first);
    const auto sent = d.add(s, {block});
    std::vector<types::Note> notes;
    for (const auto& m : sent)
        if (auto* n = std::get_if<types::Note>(&m))
            notes.push_back(*n);
    ASSERT_EQ(notes.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(notes[i].vout, 2 + i);
        EXPECT_EQ(notes[i].position, 3 + 2 + i);
        EXPECT_EQ(notes[i].asset_base, bytes(base));
        EXPECT_EQ(notes[i].value, 700u + 100 * i);
        EXPECT_EQ(notes[i].nf.size(), 32u);
    }
    EXPECT_EQ(s.position(), 7u);
    WholeTree<OrchardHasher> now(hasher, leaves);
    EXPECT_EQ(s.edge(), now.edge());
    for (const auto& [key, u] : s.utxos()) {
        Witness got = u.witness;
        got.root = {};
        EXPECT_EQ(got, now.witness(u.position));
    }

    // The same issuance validated but not taken into the Sapling and Ironwood trees.
    Direct sd;
    auto sapling = SaplingSynchronizer::create(db.network, db.c, {{1, false}}, 10, {}, sd.channel.first);
    sd.add(sapling, {block});
    EXPECT_EQ(sapling.position(), 0u);
    Direct id;
    auto ironwood = IronwoodSynchronizer::create(db.network, db.c, {{1, false}}, 10, {}, id.channel.first);
    id.add(ironwood, {block});
    EXPECT_EQ(ironwood.position(), 0u);
}

TEST(ShieldedSync, AMalformedIssuanceFailsTheBatchInEveryPoolBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        std::function<void(rpc::CompactIssuance&)> spoil;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a 31-byte description hash",
         [](rpc::CompactIssuance& i) { i.set_asset_desc_hash(std::string(31, 'd')); },
         "Invalid asset_desc_hash length"},
        {"an issuer key without its scheme byte", [](rpc::CompactIssuance& i) { i.set_ik(i.ik().substr(1)); },
         "Invalid issuer key: the key is 32 bytes, not 33"},
        {"an issuer key that is no curve point",
         [](rpc::CompactIssuance& i) { i.set_ik(std::string(1, '\0') + std::string(32, '\xff')); },
         "Invalid issuer key: not a BIP-340 public key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PassDatabase db;
        AccountKeys keys(5);
        db.store_keys(1, keys);
        SyntheticChain chain;
        CompactBlock block = chain.block(1, 2);
        auto* issuance = block.mutable_vtx(0)->add_issuances();
        issuance->set_asset_desc_hash(std::string(32, 'd'));
        issuance->set_ik(str(issuer_key(0x21)));
        *issuance->add_notes() = issue_note(keys.orchard_address(), 700, 11);
        c.spoil(*issuance);
        for (std::uint8_t pool : {kPoolSapling, kPoolOrchard, kPoolIronwood}) {
            SCOPED_TRACE(int(pool));
            Direct d;
            std::string error;
            std::vector<RuzeSyncMessage> sent;
            std::uint32_t position = 1;
            if (pool == kPoolSapling) {
                auto s = SaplingSynchronizer::create(db.network, db.c, {{1, false}}, 2, {}, d.channel.first);
                sent = d.add(s, {block}, &error);
                position = s.position();
            } else if (pool == kPoolOrchard) {
                auto s = OrchardSynchronizer::create(db.network, db.c, {{1, false}}, 2, {}, d.channel.first);
                sent = d.add(s, {block}, &error);
                position = s.position();
            } else {
                auto s = IronwoodSynchronizer::create(db.network, db.c, {{1, false}}, 2, {}, d.channel.first);
                sent = d.add(s, {block}, &error);
                position = s.position();
            }
            EXPECT_EQ(error, c.error);
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(position, 0u);
        }
    }
}

TEST(ShieldedSync, AStoredKeyThatIsEmptyOfAnotherLengthOrUnreadableCountsAsNoKey) {
    const AccountKeys keys(9);
    struct Case {
        const char* name;
        std::optional<Bytes> orchard, sapling; // nothing: no row
        bool orchard_key, sapling_key;
        bool warned;
    };
    const std::vector<Case> cases = {
        {"no rows", std::nullopt, std::nullopt, false, false, false},
        {"keys as stored", bytes(keys.orchard.to_bytes()), bytes(keys.sapling.to_bytes()), true, true, false},
        {"rows before their keys", Bytes{}, Bytes{}, false, false, true},
        {"one byte short", Bytes(95, 1), Bytes(127, 1), false, false, true},
        {"the right length but no key", Bytes(96, 0xff), Bytes(128, 0xff), false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PassDatabase db;
        LogCapture logs;
        if (c.orchard)
            db.store_orchard_key(1, *c.orchard);
        if (c.sapling)
            db.store_sapling_key(1, *c.sapling);
        for (std::uint8_t scope : {0, 1}) {
            EXPECT_EQ(extract_ivk<OrchardProtocol>(db.c, 1, scope).has_value(), c.orchard_key);
            EXPECT_EQ(extract_ivk<IronwoodProtocol>(db.c, 1, scope).has_value(), c.orchard_key);
            EXPECT_EQ(extract_ivk<SaplingProtocol>(db.c, 1, scope).has_value(), c.sapling_key);
        }
        const auto warnings =
            logs.only({"The orchard_accounts key of account 1", "The sapling_accounts key of account 1"});
        EXPECT_EQ(!warnings.empty(), c.warned);
    }
    // The internal scope's keys are the internal ones.
    PassDatabase db;
    db.store_keys(1, keys);
    const auto internal = *extract_ivk<OrchardProtocol>(db.c, 1, 1);
    EXPECT_EQ(internal.ivk, keys.orchard.to_ivk(zp::Scope::Internal).to_bytes());
    const auto sapling_internal = *extract_ivk<SaplingProtocol>(db.c, 1, 1);
    EXPECT_EQ(sapling_internal.nk, keys.sapling.derive_internal().fvk.nk.to_bytes());
}

// With the engine's debug output on, every witness is checked against the first one's root: a stored witness
// that lost an ommer is reported, and the witnesses still go out.
TEST(ShieldedSync, TheDebugAnchorCheckReportsAWitnessThatDisagrees) {
    for (bool spoil : {false, true}) {
        SCOPED_TRACE(spoil);
        PassDatabase db;
        db.store_keys(1, AccountKeys(3));
        LogCapture logs;
        SyntheticChain chain;
        chain.next_height = 10;
        const OrchardHasher hasher;
        std::vector<Hash> leaves;
        for (int i = 0; i < 6; ++i)
            leaves.push_back(hash_of(str(chain.hash32())));
        WholeTree<OrchardHasher> before(hasher, leaves);
        db.store_note(1, 1, kPoolOrchard, Bytes(32, 0x41), 5, before.witness(1), 9);
        Witness w4 = before.witness(4);
        if (spoil)
            w4.ommers.entries[0] = Hash{7};
        db.store_note(2, 1, kPoolOrchard, Bytes(32, 0x42), 5, w4, 9);
        Direct d;
        auto s = OrchardSynchronizer::create(db.network, db.c, {{1, false}}, 10, before.frontier(),
                                             d.channel.first);
        const std::vector<CompactBlock> blocks{chain.block(0, 3)};
        const auto sent = d.add(s, blocks);
        for (const auto& l : leaves_of(blocks, kPoolOrchard))
            leaves.push_back(l);
        WholeTree<OrchardHasher> now(hasher, leaves);
        std::size_t witnesses = 0;
        for (const auto& m : sent)
            if (auto* w = std::get_if<types::WitnessUpdate>(&m)) {
                ++witnesses;
                if (!spoil) {
                    EXPECT_EQ(w->witness.root, now.root());
                }
            }
        EXPECT_EQ(witnesses, 2u);
        EXPECT_EQ(logs.only({"Anchor mismatch for UTXO "}).size(), spoil ? 1u : 0u);
    }
}

} // namespace
} // namespace zenvik::ruze::test
