// The chain builder other tests stand on: what it pays must decrypt with the recipient's keys, its
// signatures must verify, its tree states must give the roots of the commitments it mined, and its blocks
// must read back with the protocol layer.
#include "zcash_chain.h"

#include "zcash_protocol/keys.h"
#include "zcash_protocol/prf.h"
#include "zcash_protocol/reddsa.h"
#include "zcash_trees/legacy.h"
#include "zcash_trees/orchard.h"
#include "zcash_trees/sapling.h"

#include <qvcommon/secp256k1.h>

#include <gtest/gtest.h>

using namespace zenvik::test;
namespace rpc = cash::z::wallet::sdk::rpc;

namespace {

struct Wallet {
    zp::SaplingDiversifiableFullViewingKey sapling;
    zp::SaplingPaymentAddress sapling_address;
    zp::OrchardFullViewingKey orchard;
    zp::OrchardPaymentAddress orchard_address;

    explicit Wallet(std::uint8_t fill) {
        std::vector<std::uint8_t> seed(32, fill);
        sapling = zp::SaplingExtendedSpendingKey::master(seed).to_dfvk();
        sapling_address = sapling.default_address().second;
        orchard = zp::OrchardExtendedSpendingKey::master(seed).to_full_viewing_key();
        orchard_address = orchard.address(zp::DiversifierIndex{});
    }
    zp::JubjubScalar sapling_ivk() const { return *zp::JubjubScalar::from_bytes(sapling.to_ivk().ivk); }
    zp::PallasScalar orchard_ivk() const { return *zp::PallasScalar::from_bytes(orchard.ivk().to_bytes()); }
};

zp::Memo memo(const std::string& text) {
    zp::Memo m{};
    std::copy(text.begin(), text.end(), m.begin());
    return m;
}

std::vector<std::uint8_t> unhex(const std::string& s) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return out;
}

std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

const rpc::CompactTx* compact_of(const ChainBlock& b, const zp::Hash32& txid) {
    for (const auto& tx : b.compact.vtx()) {
        if (tx.hash() == std::string(txid.begin(), txid.end()))
            return &tx;
    }
    return nullptr;
}

// The root of a depth-32 tree over the leaves, level by level with empty subtrees: no frontier involved.
template <class H> zp::Hash32 naive_root(const H& hasher, std::vector<zp::Hash32> layer) {
    const auto empty = zcash_trees::ruze::empty_roots(hasher);
    for (std::size_t level = 0; level < 32; ++level) {
        if (layer.size() % 2)
            layer.push_back(empty[level]);
        std::vector<zp::Hash32> next;
        for (std::size_t i = 0; i < layer.size(); i += 2)
            next.push_back(hasher.combine(static_cast<std::uint8_t>(level), layer[i], layer[i + 1]));
        if (next.empty())
            next.push_back(hasher.combine(static_cast<std::uint8_t>(level), empty[level], empty[level]));
        layer = std::move(next);
    }
    return layer[0];
}

} // namespace

// A payment made under a sender's outgoing viewing key is recoverable with that key alone, in each pool;
// one made without is recoverable by nobody.
TEST(ZcashChain, OutputsUnderAnOutgoingViewingKeyAreRecoverableByItOnly) {
    ZcashChain chain(zcash_trees::Network::regtest(false));
    chain.mine_to(250);
    const Wallet sender(3), outside(4);
    const zp::Bytes32 sapling_ovk = sender.sapling.fvk.ovk;
    const zp::Bytes32 orchard_ovk = sender.orchard.dk_ovk(zp::Scope::External).second;
    const auto payment =
        chain.pay({SaplingRecipient{outside.sapling_address, 1111, memo("s"), sapling_ovk},
                   OrchardRecipient{outside.orchard_address, 2222, memo("o"), ShieldedPool::Orchard, orchard_ovk},
                   OrchardRecipient{outside.orchard_address, 3333, memo("i"), ShieldedPool::Ironwood, orchard_ovk},
                   SaplingRecipient{outside.sapling_address, 4444, memo("none")}});
    const zp::Transaction& tx = chain.mine().txs.at(1).tx;
    ASSERT_EQ(zp::txid(tx), payment.txid);
    const auto recover_sapling = [&](std::size_t i, const zp::Bytes32& ovk) {
        const auto& o = tx.sapling->outputs.at(i);
        return zp::sapling_recover_output(ovk, zp::Zip212::On, o.cv, o.cmu, o.ephemeral_key, o.enc_ciphertext,
                                          o.out_ciphertext);
    };
    const auto recover_action = [&](const zp::OrchardAction& a, const zp::Bytes32& ovk) {
        return zp::orchard_recover_output(ovk, zp::Zip212::On, a.nullifier, a.cv, a.cmx, a.ephemeral_key,
                                          a.enc_ciphertext, a.out_ciphertext);
    };
    const auto s = recover_sapling(0, sapling_ovk);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->note.value, 1111u);
    EXPECT_EQ(s->memo, memo("s"));
    EXPECT_FALSE(recover_sapling(0, outside.sapling.fvk.ovk));
    EXPECT_FALSE(recover_sapling(1, sapling_ovk)) << "paid without an outgoing viewing key";
    const auto o = recover_action(tx.orchard->actions.at(0), orchard_ovk);
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->note.value, 2222u);
    EXPECT_FALSE(recover_action(tx.orchard->actions.at(1), orchard_ovk)) << "the padding action";
    const auto i = recover_action(tx.ironwood->actions.at(0), orchard_ovk);
    ASSERT_TRUE(i.has_value());
    EXPECT_EQ(i->note.value, 3333u);
    EXPECT_EQ(i->memo, memo("i"));
}

TEST(ZcashChain, FaucetPaysEveryPoolWithNotesTheRecipientFinds) {
    ZcashChain chain;
    const Wallet alice(7);
    const zp::TransparentAddress taddr{zp::TransparentAddress::Kind::P2pkh, {1, 2, 3}};
    const auto payment = chain.pay({SaplingRecipient{alice.sapling_address, 150000, memo("to sapling")},
                                    OrchardRecipient{alice.orchard_address, 260000, memo("to orchard")},
                                    TransparentRecipient{taddr, 370000}});
    const ChainBlock& b = chain.mine();
    ASSERT_EQ(b.height, 2u);
    ASSERT_EQ(b.txs.size(), 2u);
    const zp::Transaction& tx = b.txs[1].tx;
    EXPECT_EQ(tx.version, 5u);
    EXPECT_EQ(zp::txid(tx), payment.txid);
    EXPECT_EQ(chain.find_transaction(payment.txid)->height, 2u);
    EXPECT_EQ(b.txs[1].fee, 10000);

    // Compact trial decryption with the incoming viewing keys finds both notes, and only in their pools.
    const rpc::CompactTx* c = compact_of(b, payment.txid);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->index(), 1u);
    EXPECT_EQ(c->fee(), 10000u);
    ASSERT_EQ(c->outputs_size(), 1);
    ASSERT_EQ(c->actions_size(), 2); // padded with an action to nobody
    const auto& out = c->outputs(0);
    const auto s = zp::sapling_decrypt_compact(alice.sapling_ivk(), zp::Zip212::On, bytes_of(out.epk()),
                                               bytes_of(out.cmu()), bytes_of(out.ciphertext()));
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->value, 150000u);
    int orchard_hits = 0;
    for (const auto& a : c->actions()) {
        const auto o = zp::orchard_decrypt_compact(alice.orchard_ivk(), zp::Zip212::On,
                                                   bytes_of(a.nullifier()), bytes_of(a.ephemeral_key()),
                                                   bytes_of(a.cmx()), bytes_of(a.ciphertext()));
        if (o) {
            ++orchard_hits;
            EXPECT_EQ(o->value, 260000u);
        }
    }
    EXPECT_EQ(orchard_hits, 1);
    EXPECT_FALSE(zp::sapling_decrypt_compact(Wallet(8).sapling_ivk(), zp::Zip212::On, bytes_of(out.epk()),
                                             bytes_of(out.cmu()), bytes_of(out.ciphertext())));

    // The full outputs carry the memos.
    const auto full =
        zp::sapling_decrypt_note(alice.sapling_ivk(), zp::Zip212::On, tx.sapling->outputs[0].ephemeral_key,
                                 tx.sapling->outputs[0].cmu, tx.sapling->outputs[0].enc_ciphertext);
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->memo, memo("to sapling"));
    const auto& action = tx.orchard->actions[payment.notes[1].output_index];
    const auto full_o = zp::orchard_decrypt_note(alice.orchard_ivk(), zp::Zip212::On, action.nullifier,
                                                 action.ephemeral_key, action.cmx, action.enc_ciphertext);
    ASSERT_TRUE(full_o.has_value());
    EXPECT_EQ(full_o->memo, memo("to orchard"));

    // Value moved into the pools balances against the transparent side.
    EXPECT_EQ(tx.sapling->value_balance, -150000);
    EXPECT_EQ(tx.orchard->value_balance, -260000);
    ASSERT_TRUE(chain.unspent({payment.txid, 0}).has_value());
    EXPECT_EQ(chain.unspent({payment.txid, 0})->out.value, 370000);
    EXPECT_EQ(chain.transparent_transactions(taddr, 0, 10).size(), 1u);
}

TEST(ZcashChain, FaucetSignaturesVerify) {
    ZcashChain chain;
    const Wallet bob(9);
    const auto payment = chain.pay(
        {SaplingRecipient{bob.sapling_address, 5000, {}}, OrchardRecipient{bob.orchard_address, 6000, {}}});
    const zp::Transaction& tx = payment.tx;
    zp::SpentOutputs spent;
    for (const auto& in : tx.vin) {
        // The faucet's coins were spent by this very transaction: look them up in block 1.
        const auto& funding = chain.block(1).txs[0].tx.vout[in.prevout.index];
        spent.amounts.push_back(funding.value);
        spent.script_pubkeys.push_back(funding.script_pubkey);
    }
    const auto sighash = zp::signature_digest(tx, zp::kSighashAll, std::nullopt, spent);

    std::vector<zp::Bytes32> output_cvs;
    for (const auto& o : tx.sapling->outputs)
        output_cvs.push_back(o.cv);
    const auto sapling_bvk = zp::sapling_binding_verification_key({}, output_cvs, 5000, true);
    ASSERT_TRUE(sapling_bvk);
    EXPECT_TRUE(zp::redjubjub::verify(zp::SigKind::Binding, *sapling_bvk, sighash, tx.sapling->binding_sig));

    std::vector<zp::Bytes32> action_cvs;
    for (const auto& a : tx.orchard->actions) {
        action_cvs.push_back(a.cv);
        EXPECT_TRUE(zp::redpallas::verify(zp::SigKind::SpendAuth, a.rk, sighash, a.spend_auth_sig));
    }
    const auto orchard_bvk = zp::orchard_binding_verification_key(action_cvs, 6000, true);
    ASSERT_TRUE(orchard_bvk);
    EXPECT_TRUE(zp::redpallas::verify(zp::SigKind::Binding, *orchard_bvk, sighash, tx.orchard->binding_sig));
    // A binding key for another balance refuses the signature.
    EXPECT_FALSE(zp::redpallas::verify(zp::SigKind::Binding,
                                       *zp::orchard_binding_verification_key(action_cvs, 6001, true), sighash,
                                       tx.orchard->binding_sig));

    ASSERT_EQ(tx.vin.size(), 1u);
    const auto& script = tx.vin[0].script_sig;
    const std::size_t sig_len = script[0];
    const std::vector<std::uint8_t> der(script.begin() + 1, script.begin() + static_cast<long>(sig_len));
    EXPECT_EQ(script[sig_len], zp::kSighashAll);
    const std::vector<std::uint8_t> pubkey(script.begin() + static_cast<long>(sig_len) + 2, script.end());
    EXPECT_TRUE(
        qvcommon::secp256k1::verifyDer(pubkey, zp::signature_digest(tx, zp::kSighashAll, 0, spent), der));
}

TEST(ZcashChain, TreeStatesGiveTheRootsOfTheMinedCommitments) {
    ZcashChain chain;
    const Wallet w(3);
    std::vector<zp::Hash32> sapling_leaves, orchard_leaves;
    // Empty trees before any shielded output: no leaves, no parents.
    EXPECT_EQ(chain.tree_state(1).sapling_tree(), "000000");
    EXPECT_EQ(chain.tree_state(1).orchard_tree(), "000000");
    EXPECT_EQ(chain.tree_state(1).ironwood_tree(), "");
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k <= round; ++k) {
            const auto p = chain.pay({SaplingRecipient{w.sapling_address, 1000u + k, {}},
                                      OrchardRecipient{w.orchard_address, 2000u + k, {}}});
            for (const auto& o : p.tx.sapling->outputs)
                sapling_leaves.push_back(o.cmu);
            for (const auto& a : p.tx.orchard->actions)
                orchard_leaves.push_back(a.cmx);
        }
        chain.mine();
        const auto state = chain.tree_state(chain.tip_height());
        EXPECT_EQ(state.height(), chain.tip_height());
        EXPECT_EQ(state.hash(), ZcashChain::display_hex(chain.tip().hash));
        EXPECT_EQ(state.network(), "regtest");
        const auto sapling =
            zcash_trees::ruze::legacy::CommitmentTreeFrontier::read(unhex(state.sapling_tree()));
        const auto orchard =
            zcash_trees::ruze::legacy::CommitmentTreeFrontier::read(unhex(state.orchard_tree()));
        ASSERT_TRUE(sapling && orchard);
        EXPECT_EQ(sapling->size(), sapling_leaves.size());
        EXPECT_EQ(orchard->size(), orchard_leaves.size());
        const zcash_trees::ruze::SaplingHasher sh;
        const zcash_trees::ruze::OrchardHasher oh;
        EXPECT_EQ(sapling->to_edge(sh).root(sh), naive_root(sh, sapling_leaves)) << round;
        EXPECT_EQ(orchard->to_edge(oh).root(oh), naive_root(oh, orchard_leaves)) << round;
        EXPECT_TRUE(chain.anchor_known(ShieldedPool::Orchard, naive_root(oh, orchard_leaves)));
    }
    EXPECT_FALSE(chain.anchor_known(ShieldedPool::Orchard, zp::Hash32{1}));
}

TEST(ZcashChain, IronwoodOpensWithVersionSixAtItsHeight) {
    ZcashChain chain;
    const Wallet w(4);
    EXPECT_THROW(chain.pay({OrchardRecipient{w.orchard_address, 1, {}, ShieldedPool::Ironwood}}),
                 std::invalid_argument);
    chain.mine_to(249);
    EXPECT_EQ(chain.tip().txs[0].tx.version, 5u);
    const auto p = chain.pay({OrchardRecipient{w.orchard_address, 4242, memo("iw"), ShieldedPool::Ironwood}});
    const ChainBlock& b = chain.mine();
    ASSERT_EQ(b.height, 250u);
    EXPECT_EQ(p.tx.version, 6u);
    EXPECT_EQ(p.tx.consensus_branch_id, chain.network().consensus_branch_id(250));
    const auto state = chain.tree_state(250);
    EXPECT_EQ(chain.tree_state(249).ironwood_tree(), "");
    EXPECT_FALSE(state.ironwood_tree().empty());
    const rpc::CompactTx* c = compact_of(b, p.txid);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->actions_size(), 0);
    ASSERT_EQ(c->ironwood_actions_size(), 2);
    int hits = 0;
    for (const auto& a : c->ironwood_actions()) {
        const auto o = zp::orchard_decrypt_compact(w.orchard_ivk(), zp::Zip212::On, bytes_of(a.nullifier()),
                                                   bytes_of(a.ephemeral_key()), bytes_of(a.cmx()),
                                                   bytes_of(a.ciphertext()));
        if (o) {
            ++hits;
            EXPECT_EQ(o->value, 4242u);
            EXPECT_EQ(o->lead_byte, 3);
        }
    }
    EXPECT_EQ(hits, 1);
}

TEST(ZcashChain, BlocksLinkAndReadBack) {
    ZcashChain chain;
    const Wallet w(5);
    chain.pay({SaplingRecipient{w.sapling_address, 77, {}}});
    chain.pay({TransparentRecipient{{zp::TransparentAddress::Kind::P2sh, {9}}, 88}});
    chain.mine();
    chain.mine_to(5);
    for (std::uint32_t h = 1; h <= chain.tip_height(); ++h) {
        const ChainBlock& b = chain.block(h);
        EXPECT_EQ(b.header.prev_block, chain.block(h - 1).hash);
        EXPECT_EQ(b.compact.height(), h);
        EXPECT_EQ(b.compact.prev_hash(), std::string(b.header.prev_block.begin(), b.header.prev_block.end()));
        const auto raw = b.raw();
        std::size_t at = 0;
        const auto header = zp::read_block_header(raw, at);
        EXPECT_EQ(zp::block_hash(header), b.hash);
        ASSERT_LT(at, raw.size());
        ASSERT_EQ(raw[at], b.txs.size());
        at += 1;
        for (const auto& t : b.txs) {
            const auto tx =
                zp::read_transaction(std::span(raw).subspan(at, t.raw.size()), chain.branch_id(h));
            EXPECT_EQ(zp::txid(tx), t.txid);
            at += t.raw.size();
        }
        EXPECT_EQ(at, raw.size());
    }
    // Block 2: the coinbase and the transparent payment have no shielded part; only the Sapling one is there.
    ASSERT_EQ(chain.block(2).compact.vtx_size(), 1);
    EXPECT_EQ(chain.block(2).compact.vtx(0).index(), 1u);
    EXPECT_EQ(chain.block(3).compact.vtx_size(), 0);
    EXPECT_THROW(chain.block(6), std::out_of_range);
}

TEST(ZcashChain, ReorganisationReplacesTheLastBlocksAndForgetsTheirTransactions) {
    ZcashChain chain;
    const Wallet w(6);
    chain.mine_to(4);
    const auto p = chain.pay({OrchardRecipient{w.orchard_address, 1234, {}}});
    chain.mine();
    chain.mine_to(7);
    const auto nf = p.tx.orchard->actions[0].nullifier;
    const auto root_after = chain.block(5).orchard.root(ShieldedPool::Orchard);
    ASSERT_TRUE(chain.nullifier_spent(ShieldedPool::Orchard, nf));
    ASSERT_TRUE(chain.anchor_known(ShieldedPool::Orchard, root_after));
    std::vector<zp::Hash32> before;
    for (std::uint32_t h = 0; h <= 7; ++h)
        before.push_back(chain.block(h).hash);

    chain.reorganize(3);
    EXPECT_EQ(chain.tip_height(), 7u);
    for (std::uint32_t h = 0; h <= 4; ++h)
        EXPECT_EQ(chain.block(h).hash, before[h]) << h;
    for (std::uint32_t h = 5; h <= 7; ++h)
        EXPECT_NE(chain.block(h).hash, before[h]) << h;
    EXPECT_EQ(chain.block(5).header.prev_block, before[4]);
    EXPECT_FALSE(chain.find_transaction(p.txid).has_value());
    EXPECT_FALSE(chain.nullifier_spent(ShieldedPool::Orchard, nf));
    EXPECT_FALSE(chain.anchor_known(ShieldedPool::Orchard, root_after));
    EXPECT_EQ(chain.tree_state(7).orchard_tree(), "000000");
    EXPECT_THROW(chain.reorganize(7), std::invalid_argument);
}

TEST(ZcashChain, IssuanceOnlyTransactionsHaveACompactEntry) {
    ZcashChain chain;
    chain.mine_to(260);
    zp::Transaction tx;
    tx.version = 6;
    tx.overwintered = true;
    tx.version_group_id = zp::kV6VersionGroupId;
    tx.consensus_branch_id = chain.branch_id(261);
    zp::IssuanceBundle issuance;
    issuance.issuer.assign(33, 0x02);
    zp::IssueAction action;
    action.asset_desc_hash[0] = 0xad;
    action.finalize = true;
    zp::IssueNote a, b;
    a.recipient[0] = 1;
    a.value = ~std::uint64_t{0};
    b.value = 2; // the sum wraps to 1
    b.rho[0] = 0x0f;
    b.rseed[31] = 0xee;
    action.notes = {a, b};
    issuance.actions.push_back(action);
    issuance.sighash_info = {0x00};
    issuance.signature.assign(65, 0x01);
    tx.issuance = issuance;
    const auto id = chain.add_pending(tx);
    const ChainBlock& block = chain.mine();
    const rpc::CompactTx* c = compact_of(block, id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->outputs_size() + c->actions_size() + c->ironwood_actions_size(), 0);
    ASSERT_EQ(c->issuances_size(), 1);
    const auto& i = c->issuances(0);
    EXPECT_EQ(i.ik(), std::string(33, '\x02'));
    EXPECT_TRUE(i.finalize());
    EXPECT_EQ(i.asset_desc_hash()[0], '\xad');
    EXPECT_EQ(i.issued_amount(), 1u);
    ASSERT_EQ(i.notes_size(), 2);
    EXPECT_EQ(i.notes(0).recipient()[0], '\x01');
    EXPECT_EQ(i.notes(1).value(), 2u);
    EXPECT_EQ(i.notes(1).rho()[0], '\x0f');
    EXPECT_EQ(i.notes(1).rseed()[31], '\xee');
}

// The chain's issuer issues an asset in the clear and the faucet pays it in the 612-byte form: the issuance
// is signed by the issuer's BIP-340 key over the transaction's digest, its notes take their rho from the
// first action's nullifier and follow their transaction's actions in the Orchard tree, and the asset-form
// action reaches compact blocks with its 84-byte prefix and reads back from the raw transaction.
TEST(ZcashChain, IssuesAnAssetAndPaysItInTheIssuedAssetForm) {
    ZcashChain chain;
    const Wallet w(5), other(6);
    zp::Hash32 desc{};
    desc.fill(0xd5);
    EXPECT_THROW(chain.pay({IssueRecipient{w.orchard_address, 10, desc}}), std::invalid_argument) << "v5 height";
    chain.mine_to(259);
    EXPECT_THROW(chain.pay({OrchardRecipient{w.orchard_address, 1, {}, ShieldedPool::Orchard, std::nullopt, desc},
                            OrchardRecipient{w.orchard_address, 1, {}}}),
                 std::invalid_argument)
        << "ZEC and asset Orchard notes in one payment";

    ASSERT_EQ(chain.issuer_key().size(), 33u);
    EXPECT_EQ(chain.issuer_key()[0], 0x00);
    EXPECT_TRUE(qvcommon::secp256k1::isValidXOnlyPublicKey(std::span(chain.issuer_key()).subspan(1)));
    const auto base = chain.asset_base(desc);
    EXPECT_NE(base, chain.asset_base(zp::Hash32{}));

    const std::uint64_t faucet_before = chain.faucet_balance();
    const auto issued = chain.pay({IssueRecipient{w.orchard_address, 700, desc},
                                   IssueRecipient{other.orchard_address, 300, desc, true}});
    const auto paid = chain.pay({OrchardRecipient{w.orchard_address, 55, memo("asset"), ShieldedPool::Orchard,
                                                  std::nullopt, desc}});
    const std::size_t orchard_before = chain.tip().orchard.size;
    const ChainBlock& b = chain.mine();
    // Only the fees left the faucet (and the new coinbase is immature).
    EXPECT_EQ(chain.faucet_balance(), faucet_before - 20000);

    // The issuance transaction.
    ASSERT_TRUE(issued.tx.issuance && issued.tx.orchard);
    EXPECT_FALSE(issued.tx.asset_form());
    const auto& bundle = *issued.tx.issuance;
    EXPECT_EQ(bundle.issuer, chain.issuer_key());
    ASSERT_EQ(bundle.actions.size(), 1u);
    EXPECT_TRUE(bundle.actions[0].finalize);
    ASSERT_EQ(bundle.actions[0].notes.size(), 2u);
    zp::SpentOutputs spent;
    for (const auto& in : issued.tx.vin) {
        spent.amounts.push_back(chain.block(1).txs[0].tx.vout[in.prevout.index].value);
        spent.script_pubkeys.push_back(chain.block(1).txs[0].tx.vout[in.prevout.index].script_pubkey);
    }
    ASSERT_EQ(bundle.signature.size(), 65u);
    EXPECT_EQ(bundle.signature[0], 0x00);
    const auto sighash = zp::signature_digest(issued.tx, zp::kSighashAll, std::nullopt, spent);
    const std::span<const std::uint8_t> ik = std::span(bundle.issuer).subspan(1);
    EXPECT_TRUE(qvcommon::secp256k1::schnorrVerify(ik, sighash, std::span(bundle.signature).subspan(1)));
    auto tampered = sighash;
    tampered[0] ^= 1;
    EXPECT_FALSE(qvcommon::secp256k1::schnorrVerify(ik, tampered, std::span(bundle.signature).subspan(1)));
    const std::array<std::uint8_t, 9> second{0x84, 0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(bundle.actions[0].notes[1].rho,
              zp::to_base_orchard(zp::prf_expand(issued.tx.orchard->actions[0].nullifier, {second})).to_bytes());

    // Its notes, found by the recipient's address and committed with the asset base.
    ASSERT_EQ(issued.notes.size(), 2u);
    const std::size_t actions = issued.tx.orchard->actions.size();
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& n = issued.notes[i];
        EXPECT_TRUE(n.issued);
        EXPECT_EQ(n.output_index, actions + i);
        ASSERT_TRUE(n.orchard);
        EXPECT_EQ(n.orchard->asset_base, base);
        EXPECT_EQ(n.orchard->lead_byte, 3);
        EXPECT_EQ(n.orchard->value, i == 0 ? 700u : 300u);
        EXPECT_EQ(zp::orchard_cmx(*n.orchard), n.commitment);
    }
    const auto raw = w.orchard_address.to_bytes();
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), bundle.actions[0].notes[0].recipient.begin()));

    // The asset payment.
    EXPECT_TRUE(paid.tx.asset_form());
    EXPECT_EQ(paid.tx.orchard->value_balance, 0) << "no ZEC leaves the Orchard pool";
    ASSERT_EQ(paid.notes.size(), 1u);
    EXPECT_EQ(paid.notes[0].orchard->asset_base, base);
    const auto read = zp::read_transaction(zp::write_transaction(paid.tx), chain.branch_id(260));
    EXPECT_TRUE(read.asset_form());
    for (const auto& a : read.orchard->actions)
        EXPECT_EQ(zp::note_ciphertext(a).size(), zp::kAssetEncCiphertextSize);
    const auto full = zp::orchard_decrypt_note(w.orchard_ivk(), zp::Zip212::On,
                                               read.orchard->actions[0].nullifier, read.orchard->actions[0].ephemeral_key,
                                               read.orchard->actions[0].cmx, zp::note_ciphertext(read.orchard->actions[0]));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->note.asset_base, base);
    EXPECT_EQ(full->memo, memo("asset"));

    // The compact block carries both, and the Orchard tree holds the actions, then the issue notes.
    const rpc::CompactTx* ci = compact_of(b, issued.txid);
    const rpc::CompactTx* cp = compact_of(b, paid.txid);
    ASSERT_TRUE(ci && cp);
    ASSERT_EQ(ci->issuances_size(), 1);
    EXPECT_EQ(ci->issuances(0).ik(), std::string(chain.issuer_key().begin(), chain.issuer_key().end()));
    EXPECT_EQ(ci->issuances(0).issued_amount(), 1000u);
    int hits = 0;
    for (const auto& a : cp->actions()) {
        EXPECT_EQ(a.ciphertext().size(), zp::kAssetCompactCiphertextSize);
        if (const auto o = zp::orchard_decrypt_compact(w.orchard_ivk(), zp::Zip212::On, bytes_of(a.nullifier()),
                                                       bytes_of(a.ephemeral_key()), bytes_of(a.cmx()),
                                                       bytes_of(a.ciphertext()))) {
            ++hits;
            EXPECT_EQ(o->value, 55u);
            EXPECT_EQ(o->asset_base, base);
        }
    }
    EXPECT_EQ(hits, 1);
    // The Orchard leaves of a block as the test expects them: each transaction's actions, then the issue notes.
    const auto leaves_of = [&](const ChainBlock& block, std::vector<zp::Hash32>& leaves) {
        for (const auto& t : block.txs) {
            if (t.tx.orchard)
                for (const auto& a : t.tx.orchard->actions)
                    leaves.push_back(a.cmx);
            if (t.txid == issued.txid)
                for (const auto& n : issued.notes)
                    leaves.push_back(n.commitment);
        }
    };
    std::vector<zp::Hash32> leaves;
    leaves_of(b, leaves);
    EXPECT_EQ(b.orchard.size, orchard_before + leaves.size());
    const auto state = chain.tree_state(b.height);
    const auto frontier = zcash_trees::ruze::legacy::CommitmentTreeFrontier::read(unhex(state.orchard_tree()));
    ASSERT_TRUE(frontier);
    const zcash_trees::ruze::OrchardHasher oh;
    std::vector<zp::Hash32> all;
    for (std::uint32_t h = 0; h <= b.height; ++h)
        leaves_of(chain.block(h), all);
    EXPECT_EQ(frontier->to_edge(oh).root(oh), naive_root(oh, all));
}
