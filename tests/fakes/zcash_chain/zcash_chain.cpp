#include "zcash_chain.h"

#include "zcash_protocol/blake2.h"
#include "zcash_protocol/keys.h"
#include "zcash_protocol/notes.h"
#include "zcash_protocol/pallas.h"
#include "zcash_protocol/prf.h"
#include "zcash_protocol/reddsa.h"
#include "zcash_trees/legacy.h"
#include "zcash_trees/orchard.h"
#include "zcash_trees/sapling.h"

#include <qvcommon/hash.h>
#include <qvcommon/secp256k1.h>

#include <algorithm>
#include <stdexcept>

namespace zenvik::test {

namespace rpc = cash::z::wallet::sdk::rpc;
using zcash_trees::ruze::OrchardHasher;
using zcash_trees::ruze::SaplingHasher;

namespace {

constexpr std::uint32_t kGenesisTime = 1700000000;
constexpr std::uint32_t kBlockSpacing = 75;
constexpr std::uint32_t kRegtestBits = 0x200f0f0f;
// What block 1 pays the faucet, and every later coinbase: 1,000,000 and 3.125 ZEC.
constexpr std::int64_t kFaucetFunds = 1000000LL * 100000000LL;
constexpr std::int64_t kBlockReward = 312500000;
// The size of a Halo 2 proof for n actions.
std::size_t orchard_proof_size(std::size_t actions) {
    return 2720 + 2272 * actions;
}

const SaplingHasher& sapling_hasher() {
    static const SaplingHasher h;
    return h;
}
const OrchardHasher& orchard_hasher() {
    static const OrchardHasher h;
    return h;
}

zp::Hash32 combine(ShieldedPool pool, std::uint8_t level, const zp::Hash32& a, const zp::Hash32& b) {
    return pool == ShieldedPool::Sapling ? sapling_hasher().combine(level, a, b)
                                         : orchard_hasher().combine(level, a, b);
}

void put_compact_size(ChainBytes& out, std::uint64_t n) {
    if (n < 0xfd) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else if (n <= 0xffff) {
        out.push_back(0xfd);
        for (int i = 0; i < 2; ++i)
            out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    } else {
        out.push_back(0xfe);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    }
}

void put_option(ChainBytes& out, const std::optional<zp::Hash32>& h) {
    out.push_back(h ? 1 : 0);
    if (h)
        out.insert(out.end(), h->begin(), h->end());
}

std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::string as_string(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

zp::Hash32 merkle_root(std::vector<zp::Hash32> layer) {
    if (layer.empty())
        return {};
    while (layer.size() > 1) {
        if (layer.size() % 2)
            layer.push_back(layer.back());
        std::vector<zp::Hash32> next;
        for (std::size_t i = 0; i < layer.size(); i += 2) {
            ChainBytes pair(layer[i].begin(), layer[i].end());
            pair.insert(pair.end(), layer[i + 1].begin(), layer[i + 1].end());
            next.push_back(qvcommon::doubleSha256(pair));
        }
        layer = std::move(next);
    }
    return layer[0];
}

// The push of a script number, as a coinbase carries its height.
void push_number(ChainBytes& script, std::uint32_t n) {
    if (n == 0) {
        script.push_back(0x00);
        return;
    }
    if (n <= 16) {
        script.push_back(static_cast<std::uint8_t>(0x50 + n));
        return;
    }
    ChainBytes v;
    while (n) {
        v.push_back(static_cast<std::uint8_t>(n & 0xff));
        n >>= 8;
    }
    if (v.back() & 0x80)
        v.push_back(0);
    script.push_back(static_cast<std::uint8_t>(v.size()));
    script.insert(script.end(), v.begin(), v.end());
}

// The note of an issue note: lead byte 3 and the asset base (2 and none for the native base).
zp::OrchardNote issued_note(const zp::IssueNote& n, const zp::Bytes32& asset_base) {
    zp::OrchardNote note;
    std::copy_n(n.recipient.begin(), note.d.size(), note.d.begin());
    std::copy_n(n.recipient.begin() + 11, note.pk_d.size(), note.pk_d.begin());
    note.value = n.value;
    const auto rho = zp::PallasBase::from_bytes(n.rho);
    if (!rho)
        throw std::invalid_argument("an issue note whose rho is no field element");
    note.rho = *rho;
    note.rseed = n.rseed;
    if (asset_base != zp::orchard_native_asset_base().to_bytes()) {
        note.lead_byte = 3;
        note.asset_base = asset_base;
    }
    return note;
}

// The asset base of (issuer key, description hash), as validators derive it: the group hash into the
// OrchardZSA value base of the asset digest. The chain keeps its own derivation rather than the engine's, so a
// fault in the engine's shows as a mismatch with the chain instead of agreeing with itself.
zp::Bytes32 asset_base_of(std::span<const std::uint8_t> issuer, const zp::Hash32& asset_desc_hash) {
    static constexpr std::array<std::uint8_t, 16> personal{'Z', 'S', 'A', '-', 'A', 's', 's', 'e',
                                                           't', '-', 'D', 'i', 'g', 'e', 's', 't'};
    static constexpr std::array<std::uint8_t, 1> version{0x00};
    const auto digest = zp::blake2b(64, personal, {version, issuer, asset_desc_hash});
    return zp::group_hash_pallas("z.cash:OrchardZSA", digest).to_bytes();
}

// The leaves a transaction's issue notes add to the Orchard tree, in issuance order. A note that has no
// commitment (a malformed one a test added as it is, which a node would refuse) adds none.
std::vector<zp::Hash32> issued_commitments(const zp::Transaction& tx) {
    std::vector<zp::Hash32> out;
    if (!tx.issuance)
        return out;
    for (const auto& action : tx.issuance->actions) {
        const auto base = asset_base_of(tx.issuance->issuer, action.asset_desc_hash);
        for (const auto& n : action.notes) {
            if (!zp::PallasBase::from_bytes(n.rho))
                continue;
            if (const auto cmx = zp::orchard_cmx(issued_note(n, base)))
                out.push_back(*cmx);
        }
    }
    return out;
}

} // namespace

// ---- TreeFrontier ----

void TreeFrontier::append(ShieldedPool pool, const zp::Hash32& leaf) {
    ++size;
    m_root.reset();
    if (!left) {
        left = leaf;
        return;
    }
    if (!right) {
        right = leaf;
        return;
    }
    zp::Hash32 carry = combine(pool, 0, *left, *right);
    left = leaf;
    right.reset();
    for (std::size_t i = 0; i < parents.size(); ++i) {
        if (!parents[i]) {
            parents[i] = carry;
            return;
        }
        carry = combine(pool, static_cast<std::uint8_t>(i + 1), *parents[i], carry);
        parents[i].reset();
    }
    parents.push_back(carry);
}

ChainBytes TreeFrontier::serialize() const {
    ChainBytes out;
    put_option(out, left);
    put_option(out, right);
    put_compact_size(out, parents.size());
    for (const auto& p : parents)
        put_option(out, p);
    return out;
}

zp::Hash32 TreeFrontier::root(ShieldedPool pool) const {
    if (!m_root) {
        zcash_trees::ruze::legacy::CommitmentTreeFrontier f{left, right, parents};
        m_root = pool == ShieldedPool::Sapling ? f.to_edge(sapling_hasher()).root(sapling_hasher())
                                               : f.to_edge(orchard_hasher()).root(orchard_hasher());
    }
    return *m_root;
}

ChainBytes ChainBlock::raw() const {
    ChainBytes out = header_bytes;
    put_compact_size(out, txs.size());
    for (const auto& t : txs)
        out.insert(out.end(), t.raw.begin(), t.raw.end());
    return out;
}

// ---- ZcashChain ----

ZcashChain::ZcashChain(zcash_trees::Network network, std::uint64_t seed)
    : m_network(network), m_random(seed) {
    do {
        m_faucet_secret = random32();
    } while (!qvcommon::secp256k1::isValidPrivateKey(m_faucet_secret));
    const auto pub = qvcommon::secp256k1::publicKeyFromPrivate(m_faucet_secret, true);
    std::copy(pub.begin(), pub.end(), m_faucet_pubkey.begin());
    m_faucet_address = {zp::TransparentAddress::Kind::P2pkh, qvcommon::hash160(m_faucet_pubkey)};
    m_faucet_script = p2pkh_script(m_faucet_address.hash);
    // The issuer's key follows from the faucet's without drawing on the chain's random stream, so chains
    // of a seed keep the blocks they always had.
    static constexpr std::array<std::uint8_t, 16> issuer_personal{'c', 'h', 'a', 'i', 'n', '-', 'i', 's',
                                                                  's', 'u', 'e', 'r'};
    for (std::uint8_t counter = 0; m_issuer_key.empty(); ++counter) {
        const std::array<std::uint8_t, 1> c{counter};
        const auto secret = zp::blake2b(32, issuer_personal, {m_faucet_secret, c});
        std::copy(secret.begin(), secret.end(), m_issuer_secret.begin());
        if (!qvcommon::secp256k1::isValidPrivateKey(m_issuer_secret))
            continue;
        m_issuer_key.push_back(0x00);
        const auto x = qvcommon::secp256k1::xOnlyPublicKey(m_issuer_secret);
        m_issuer_key.insert(m_issuer_key.end(), x.begin(), x.end());
    }
    // The empty trees are anchors too.
    for (auto pool : {ShieldedPool::Sapling, ShieldedPool::Orchard, ShieldedPool::Ironwood})
        m_anchors.insert({static_cast<std::uint8_t>(pool), TreeFrontier{}.root(pool)});
    mine_block(0);
    mine_block(0);
}

const ChainBlock& ZcashChain::block(std::uint32_t height) const {
    if (height >= m_blocks.size())
        throw std::out_of_range("no block at height " + std::to_string(height));
    return m_blocks[height];
}

zp::Bytes32 ZcashChain::asset_base(const zp::Hash32& asset_desc_hash) const {
    return asset_base_of(m_issuer_key, asset_desc_hash);
}

std::uint32_t ZcashChain::tx_version(std::uint32_t height) const {
    return m_network.is_nu_active(zp::NetworkUpgrade::Nu6_3, height) ? 6 : 5;
}

ChainBytes ZcashChain::p2pkh_script(const zp::Hash160& hash) {
    ChainBytes s{0x76, 0xa9, 0x14};
    s.insert(s.end(), hash.begin(), hash.end());
    s.push_back(0x88);
    s.push_back(0xac);
    return s;
}

ChainBytes ZcashChain::script_of(const zp::TransparentAddress& address) {
    if (address.kind == zp::TransparentAddress::Kind::P2pkh)
        return p2pkh_script(address.hash);
    ChainBytes s{0xa9, 0x14};
    s.insert(s.end(), address.hash.begin(), address.hash.end());
    s.push_back(0x87);
    return s;
}

std::string ZcashChain::display_hex(const zp::Hash32& hash) {
    zp::Hash32 r = hash;
    std::reverse(r.begin(), r.end());
    return hex(r);
}

std::array<std::uint8_t, 32> ZcashChain::random32() {
    std::array<std::uint8_t, 32> out{};
    for (std::size_t i = 0; i < out.size(); i += 8) {
        const std::uint64_t v = m_random();
        for (std::size_t k = 0; k < 8; ++k)
            out[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    return out;
}

zp::Transaction ZcashChain::coinbase(std::uint32_t height) {
    zp::Transaction tx;
    tx.version = tx_version(height);
    tx.overwintered = true;
    tx.version_group_id = tx.version == 6 ? zp::kV6VersionGroupId : zp::kV5VersionGroupId;
    // Height 0 has no upgrade active; its coinbase is written in the form of height 1 all the same.
    tx.consensus_branch_id = branch_id(std::max<std::uint32_t>(height, 1));
    tx.expiry_height = height;
    zp::TxIn in;
    in.prevout.index = 0xffffffff;
    push_number(in.script_sig, height);
    // Eight random bytes: coinbases of equal height differ, so a reorganised block has another hash.
    const auto extra = random32();
    in.script_sig.push_back(8);
    in.script_sig.insert(in.script_sig.end(), extra.begin(), extra.begin() + 8);
    in.sequence = 0xffffffff;
    tx.vin.push_back(in);
    tx.vout.push_back({height == 1 ? kFaucetFunds : height == 0 ? 0 : kBlockReward, m_faucet_script});
    return tx;
}

std::optional<std::int64_t> ZcashChain::fee_of(const zp::Transaction& tx) const {
    if (tx.is_coinbase())
        return 0;
    std::int64_t total = 0;
    for (const auto& in : tx.vin) {
        const auto coin = unspent(in.prevout);
        if (!coin)
            return std::nullopt;
        total += coin->out.value;
    }
    for (const auto& out : tx.vout)
        total -= out.value;
    if (tx.sapling)
        total += tx.sapling->value_balance;
    if (tx.orchard)
        total += tx.orchard->value_balance;
    if (tx.ironwood)
        total += tx.ironwood->value_balance;
    return total;
}

void ZcashChain::apply_tx(const ChainTx& t, std::uint32_t height) {
    if (!t.tx.is_coinbase()) {
        for (const auto& in : t.tx.vin)
            m_coins.erase(in.prevout);
    }
    for (std::uint32_t i = 0; i < t.tx.vout.size(); ++i)
        m_coins[zp::OutPoint{t.txid, i}] = ChainCoin{t.tx.vout[i], height, t.tx.is_coinbase()};
    if (t.tx.sapling) {
        for (const auto& s : t.tx.sapling->spends)
            m_nullifiers.insert({static_cast<std::uint8_t>(ShieldedPool::Sapling), s.nullifier});
    }
    if (t.tx.orchard) {
        for (const auto& a : t.tx.orchard->actions)
            m_nullifiers.insert({static_cast<std::uint8_t>(ShieldedPool::Orchard), a.nullifier});
    }
    if (t.tx.ironwood) {
        for (const auto& a : t.tx.ironwood->actions)
            m_nullifiers.insert({static_cast<std::uint8_t>(ShieldedPool::Ironwood), a.nullifier});
    }
}

void ZcashChain::index_block(const ChainBlock& b) {
    for (const auto& t : b.txs)
        m_tx_index[t.txid] = {b.height, t.index};
    m_anchors.insert(
        {static_cast<std::uint8_t>(ShieldedPool::Sapling), b.sapling.root(ShieldedPool::Sapling)});
    m_anchors.insert(
        {static_cast<std::uint8_t>(ShieldedPool::Orchard), b.orchard.root(ShieldedPool::Orchard)});
    m_anchors.insert(
        {static_cast<std::uint8_t>(ShieldedPool::Ironwood), b.ironwood.root(ShieldedPool::Ironwood)});
}

void ZcashChain::rebuild_indexes() {
    m_coins.clear();
    m_nullifiers.clear();
    m_tx_index.clear();
    m_anchors.clear();
    for (auto pool : {ShieldedPool::Sapling, ShieldedPool::Orchard, ShieldedPool::Ironwood})
        m_anchors.insert({static_cast<std::uint8_t>(pool), TreeFrontier{}.root(pool)});
    for (const auto& b : m_blocks) {
        for (const auto& t : b.txs)
            apply_tx(t, b.height);
        index_block(b);
    }
    for (const auto& t : m_pending)
        apply_tx(t, 0);
}

zp::Hash32 ZcashChain::add_pending(const zp::Transaction& tx) {
    ChainTx t;
    t.tx = tx;
    t.raw = zp::write_transaction(tx);
    t.txid = zp::txid(tx);
    t.fee = fee_of(tx).value_or(0);
    apply_tx(t, 0);
    m_pending.push_back(std::move(t));
    return m_pending.back().txid;
}

std::optional<rpc::CompactTx> ZcashChain::compact_tx(const ChainTx& t) {
    const auto& tx = t.tx;
    const bool shielded = (tx.sapling && (!tx.sapling->spends.empty() || !tx.sapling->outputs.empty())) ||
                          (tx.orchard && !tx.orchard->actions.empty()) ||
                          (tx.ironwood && !tx.ironwood->actions.empty()) ||
                          (tx.issuance && !tx.issuance->actions.empty());
    if (!shielded)
        return std::nullopt;
    rpc::CompactTx c;
    c.set_index(t.index);
    c.set_hash(as_string(t.txid));
    c.set_fee(static_cast<std::uint32_t>(t.fee));
    if (tx.sapling) {
        for (const auto& s : tx.sapling->spends)
            c.add_spends()->set_nf(as_string(s.nullifier));
        for (const auto& o : tx.sapling->outputs) {
            auto* out = c.add_outputs();
            out->set_cmu(as_string(o.cmu));
            out->set_epk(as_string(o.ephemeral_key));
            out->set_ciphertext(as_string(std::span(o.enc_ciphertext).first(zp::kCompactCiphertextSize)));
        }
    }
    auto actions = [](const std::optional<zp::OrchardBundle>& bundle, auto add) {
        if (!bundle)
            return;
        for (const auto& a : bundle->actions) {
            rpc::CompactOrchardAction* out = add();
            out->set_nullifier(as_string(a.nullifier));
            out->set_cmx(as_string(a.cmx));
            out->set_ephemeral_key(as_string(a.ephemeral_key));
            out->set_ciphertext(as_string(zp::compact_note_ciphertext(a)));
        }
    };
    actions(tx.orchard, [&] { return c.add_actions(); });
    actions(tx.ironwood, [&] { return c.add_ironwood_actions(); });
    if (tx.issuance) {
        for (const auto& action : tx.issuance->actions) {
            auto* out = c.add_issuances();
            out->set_asset_desc_hash(as_string(action.asset_desc_hash));
            out->set_finalize(action.finalize);
            out->set_ik(as_string(tx.issuance->issuer));
            std::uint64_t amount = 0;
            for (const auto& n : action.notes) {
                amount += n.value;
                auto* note = out->add_notes();
                note->set_recipient(as_string(n.recipient));
                note->set_value(n.value);
                note->set_rho(as_string(n.rho));
                note->set_rseed(as_string(n.rseed));
            }
            out->set_issued_amount(amount);
        }
    }
    return c;
}

void ZcashChain::mine_block(std::uint32_t time_offset) {
    const auto height = static_cast<std::uint32_t>(m_blocks.size());
    ChainBlock b;
    b.height = height;
    if (height > 0) {
        b.sapling = m_blocks.back().sapling;
        b.orchard = m_blocks.back().orchard;
        b.ironwood = m_blocks.back().ironwood;
    }
    ChainTx cb;
    cb.tx = coinbase(height);
    cb.raw = zp::write_transaction(cb.tx);
    cb.txid = zp::txid(cb.tx);
    b.txs.push_back(std::move(cb));
    for (auto& t : m_pending)
        b.txs.push_back(std::move(t));
    m_pending.clear();
    std::vector<zp::Hash32> ids;
    for (std::uint32_t i = 0; i < b.txs.size(); ++i) {
        auto& t = b.txs[i];
        t.index = i;
        ids.push_back(t.txid);
        if (t.tx.sapling) {
            for (const auto& o : t.tx.sapling->outputs)
                b.sapling.append(ShieldedPool::Sapling, o.cmu);
        }
        if (t.tx.orchard) {
            for (const auto& a : t.tx.orchard->actions)
                b.orchard.append(ShieldedPool::Orchard, a.cmx);
        }
        // Issue notes follow their transaction's Orchard actions.
        for (const auto& cmx : issued_commitments(t.tx))
            b.orchard.append(ShieldedPool::Orchard, cmx);
        if (t.tx.ironwood) {
            for (const auto& a : t.tx.ironwood->actions)
                b.ironwood.append(ShieldedPool::Ironwood, a.cmx);
        }
    }
    b.header.version = 4;
    if (height > 0)
        b.header.prev_block = m_blocks.back().hash;
    b.header.merkle_root = merkle_root(ids);
    b.header.commitments = b.sapling.root(ShieldedPool::Sapling);
    b.header.time = kGenesisTime + height * kBlockSpacing + time_offset;
    b.header.bits = kRegtestBits;
    b.header.nonce = random32();
    b.header.solution.assign(36, 0);
    b.header_bytes = zp::write_block_header(b.header);
    b.hash = zp::block_hash(b.header);

    b.compact.set_proto_version(1);
    b.compact.set_height(height);
    b.compact.set_hash(as_string(b.hash));
    b.compact.set_prev_hash(as_string(b.header.prev_block));
    b.compact.set_time(b.header.time);
    b.compact.set_header(as_string(b.header_bytes));
    for (const auto& t : b.txs) {
        if (auto c = compact_tx(t))
            *b.compact.add_vtx() = std::move(*c);
    }
    // The pending transactions were applied when they were added; only their heights change now.
    for (const auto& t : b.txs) {
        if (t.index == 0) {
            apply_tx(t, height);
        } else {
            for (std::uint32_t i = 0; i < t.tx.vout.size(); ++i) {
                auto it = m_coins.find(zp::OutPoint{t.txid, i});
                if (it != m_coins.end())
                    it->second.height = height;
            }
        }
    }
    index_block(b);
    m_blocks.push_back(std::move(b));
}

const ChainBlock& ZcashChain::mine() {
    mine_block(0);
    return m_blocks.back();
}

void ZcashChain::mine_to(std::uint32_t height) {
    while (tip_height() < height)
        mine_block(0);
}

void ZcashChain::reorganize(std::uint32_t depth) {
    if (depth == 0)
        return;
    if (depth + 2 > m_blocks.size())
        throw std::invalid_argument("cannot reorganise below height 2");
    m_blocks.resize(m_blocks.size() - depth);
    m_pending.clear();
    rebuild_indexes();
    for (std::uint32_t i = 0; i < depth; ++i)
        mine_block(1);
}

cash::z::wallet::sdk::rpc::TreeState ZcashChain::tree_state(std::uint32_t height) const {
    const ChainBlock& b = block(height);
    rpc::TreeState s;
    switch (m_network.kind) {
    case zcash_trees::Network::Kind::Main:
        s.set_network("main");
        break;
    case zcash_trees::Network::Kind::Test:
        s.set_network("test");
        break;
    default:
        s.set_network("regtest");
        break;
    }
    s.set_height(height);
    s.set_hash(display_hex(b.hash));
    s.set_time(b.header.time);
    s.set_sapling_tree(hex(b.sapling.serialize()));
    s.set_orchard_tree(hex(b.orchard.serialize()));
    if (m_network.is_nu_active(zp::NetworkUpgrade::Nu6_3, height))
        s.set_ironwood_tree(hex(b.ironwood.serialize()));
    return s;
}

std::optional<ZcashChain::Found> ZcashChain::find_transaction(const zp::Hash32& txid) const {
    const auto it = m_tx_index.find(txid);
    if (it == m_tx_index.end())
        return std::nullopt;
    return Found{it->second.first, &m_blocks[it->second.first].txs[it->second.second]};
}

std::vector<ZcashChain::Found> ZcashChain::transparent_transactions(const zp::TransparentAddress& address,
                                                                    std::uint32_t first,
                                                                    std::uint32_t last) const {
    const ChainBytes script = script_of(address);
    std::vector<Found> found;
    std::map<std::pair<zp::Hash32, std::uint32_t>, bool> ours; // outputs to the address seen so far
    for (std::uint32_t h = 0; h <= std::min(last, tip_height()); ++h) {
        for (const auto& t : m_blocks[h].txs) {
            bool hit = false;
            if (!t.tx.is_coinbase()) {
                for (const auto& in : t.tx.vin)
                    hit = hit || ours.count({in.prevout.hash, in.prevout.index});
            }
            for (std::uint32_t i = 0; i < t.tx.vout.size(); ++i) {
                if (t.tx.vout[i].script_pubkey == script) {
                    ours[{t.txid, i}] = true;
                    hit = true;
                }
            }
            if (hit && h >= first)
                found.push_back({h, &t});
        }
    }
    return found;
}

std::optional<ChainCoin> ZcashChain::unspent(const zp::OutPoint& outpoint) const {
    const auto it = m_coins.find(outpoint);
    if (it == m_coins.end())
        return std::nullopt;
    return it->second;
}

bool ZcashChain::nullifier_spent(ShieldedPool pool, const zp::Hash32& nullifier) const {
    return m_nullifiers.count({static_cast<std::uint8_t>(pool), nullifier}) > 0;
}

bool ZcashChain::anchor_known(ShieldedPool pool, const zp::Hash32& root) const {
    return m_anchors.count({static_cast<std::uint8_t>(pool), root}) > 0;
}

std::uint64_t ZcashChain::faucet_balance() const {
    std::uint64_t total = 0;
    for (const auto& [op, coin] : m_coins) {
        if (coin.out.script_pubkey == m_faucet_script && (!coin.coinbase || coin.height == 1))
            total += static_cast<std::uint64_t>(coin.out.value);
    }
    return total;
}

ChainBytes ZcashChain::sign_p2pkh(const zp::Hash32& digest) const {
    ChainBytes sig = qvcommon::secp256k1::signDer(m_faucet_secret, digest);
    sig.push_back(zp::kSighashAll);
    ChainBytes script;
    script.push_back(static_cast<std::uint8_t>(sig.size()));
    script.insert(script.end(), sig.begin(), sig.end());
    script.push_back(static_cast<std::uint8_t>(m_faucet_pubkey.size()));
    script.insert(script.end(), m_faucet_pubkey.begin(), m_faucet_pubkey.end());
    return script;
}

FaucetPayment ZcashChain::pay(const std::vector<Recipient>& recipients, const PayOptions& options) {
    const std::uint64_t fee = options.fee;
    const std::uint32_t height = tip_height() + 1;
    zp::Transaction tx;
    tx.version = tx_version(height);
    tx.overwintered = true;
    tx.version_group_id = tx.version == 6 ? zp::kV6VersionGroupId : zp::kV5VersionGroupId;
    tx.consensus_branch_id = branch_id(height);
    tx.expiry_height = options.expiry_delta ? height + options.expiry_delta : 0;

    // Issued assets: the asset of the payment's issued-asset notes, and whether it issues any.
    std::optional<zp::Bytes32> form_asset;
    bool issues = false;
    bool native_orchard = false;
    std::uint64_t total = fee;
    for (const auto& r : recipients) {
        if (const auto* o = std::get_if<OrchardRecipient>(&r)) {
            if (o->asset) {
                if (o->pool != ShieldedPool::Orchard)
                    throw std::invalid_argument("issued assets live in the Orchard pool");
                const auto base = asset_base(*o->asset);
                if (form_asset && *form_asset != base)
                    throw std::invalid_argument("one issued asset per payment");
                form_asset = base;
                continue;
            }
            native_orchard = native_orchard || o->pool == ShieldedPool::Orchard;
        }
        if (std::holds_alternative<IssueRecipient>(r)) {
            issues = true;
            continue;
        }
        total += std::visit([](const auto& x) { return x.value; }, r);
    }
    if ((form_asset || issues) && tx.version < 6)
        throw std::invalid_argument("issued assets need a v6 height, not " + std::to_string(height));
    if (form_asset && (native_orchard || !options.orchard_nullifiers.empty()))
        throw std::invalid_argument("an issued-asset payment pays no ZEC Orchard note");
    if (form_asset)
        tx.version_group_id = zp::kV6AssetVersionGroupId;

    // The faucet's spendable coins: its block 1 funds and change, never an immature coinbase.
    zp::SpentOutputs spent;
    std::uint64_t gathered = 0;
    for (const auto& [op, coin] : m_coins) {
        if (gathered >= total)
            break;
        if (coin.out.script_pubkey != m_faucet_script || (coin.coinbase && coin.height != 1))
            continue;
        tx.vin.push_back(zp::TxIn{op, {}, 0xffffffff});
        spent.amounts.push_back(coin.out.value);
        spent.script_pubkeys.push_back(coin.out.script_pubkey);
        gathered += static_cast<std::uint64_t>(coin.out.value);
    }
    if (gathered < total)
        throw std::runtime_error("the faucet has too little left");

    FaucetPayment payment;
    zp::JubjubScalar sapling_bsk = zp::JubjubScalar::zero();
    std::vector<zp::JubjubScalar> sapling_spend_rsk;
    struct OrchardWork {
        zp::PallasScalar bsk = zp::PallasScalar::zero();
        std::vector<zp::PallasScalar> rsk;
    };
    OrchardWork orchard_work, ironwood_work;

    auto wide = [this] {
        std::array<std::uint8_t, 64> w{};
        const auto a = random32(), b = random32();
        std::copy(a.begin(), a.end(), w.begin());
        std::copy(b.begin(), b.end(), w.begin() + 32);
        return w;
    };

    auto add_action = [&](ShieldedPool pool, const zp::OrchardPaymentAddress& to, std::uint64_t value,
                          const zp::Memo& memo, bool ours, const std::optional<zp::Bytes32>& ovk,
                          const std::optional<zp::Bytes32>& asset) {
        const bool orchard = pool == ShieldedPool::Orchard;
        auto& bundle = orchard ? tx.orchard : tx.ironwood;
        auto& work = orchard ? orchard_work : ironwood_work;
        const auto& given = orchard ? options.orchard_nullifiers : options.ironwood_nullifiers;
        if (!bundle) {
            bundle.emplace();
            bundle->flags = 0x03; // spends and outputs enabled
            const auto& anchor = orchard ? options.orchard_anchor : options.ironwood_anchor;
            bundle->anchor = anchor ? *anchor : (orchard ? tip().orchard : tip().ironwood).root(pool);
        }
        // The spent half is a dummy note of value 0 under a fresh key.
        const zp::PallasScalar ask = zp::PallasScalar::from_bytes_wide(wide());
        const zp::PallasScalar alpha = zp::PallasScalar::from_bytes_wide(wide());
        const zp::PallasScalar rsk = zp::redpallas::randomize_signing_key(ask, alpha);
        zp::PallasBase nf_old = zp::PallasBase::from_bytes_wide(wide());
        if (bundle->actions.size() < given.size()) {
            const auto nf = zp::PallasBase::from_bytes(given[bundle->actions.size()]);
            if (!nf)
                throw std::invalid_argument("a nullifier that is no field element");
            nf_old = *nf;
        }
        zp::OrchardNote note;
        note.d = to.d;
        note.pk_d = to.pk_d.to_bytes();
        note.value = value;
        note.rho = nf_old;
        note.rseed = random32();
        note.lead_byte = pool == ShieldedPool::Ironwood || asset ? 3 : 2;
        note.asset_base = asset;
        const auto cmx = zp::orchard_cmx(note);
        if (!cmx)
            throw std::runtime_error("the note has no commitment");
        const zp::PallasScalar rcv = zp::PallasScalar::from_bytes_wide(wide());
        const auto v = zp::signed_value<zp::PallasScalar>(value, true);
        std::optional<zp::PallasPoint> base;
        if (asset)
            base = zp::PallasPoint::from_bytes(*asset);
        const zp::Bytes32 cv =
            (base ? zp::orchard_value_commitment(*base, v, rcv) : zp::orchard_value_commitment(v, rcv)).to_bytes();
        const auto enc = zp::orchard_encrypt_note(note, memo, ovk, cv);
        if (!enc)
            throw std::runtime_error("the note does not encrypt");
        zp::OrchardAction a;
        a.cv = cv;
        a.nullifier = nf_old.to_bytes();
        a.rk = zp::redpallas::verification_key(zp::SigKind::SpendAuth, rsk);
        a.cmx = *cmx;
        a.ephemeral_key = enc->ephemeral_key;
        zp::set_note_ciphertext(a, enc->enc_ciphertext);
        a.out_ciphertext = enc->out_ciphertext;
        if (ours) {
            PaidNote paid;
            paid.pool = pool;
            paid.output_index = bundle->actions.size();
            paid.orchard = note;
            paid.commitment = *cmx;
            payment.notes.push_back(paid);
        }
        bundle->actions.push_back(a);
        // An issued asset's value is no ZEC; it balances against its issuance, which the chain does not check.
        if (!asset)
            bundle->value_balance -= static_cast<std::int64_t>(value);
        work.bsk = work.bsk + rcv;
        work.rsk.push_back(rsk);
    };

    // Sapling spends of value 0 for the nullifiers a case asks for.
    for (const auto& nf : options.sapling_nullifiers) {
        if (!tx.sapling)
            tx.sapling.emplace();
        const zp::JubjubScalar ask = zp::JubjubScalar::from_bytes_wide(wide());
        const zp::JubjubScalar alpha = zp::JubjubScalar::from_bytes_wide(wide());
        const zp::JubjubScalar rsk = zp::redjubjub::randomize_signing_key(ask, alpha);
        const zp::JubjubScalar rcv = zp::JubjubScalar::from_bytes_wide(wide());
        zp::SaplingSpend spend;
        spend.cv = zp::sapling_value_commitment(zp::JubjubScalar::zero(), rcv).to_bytes();
        spend.anchor =
            options.sapling_anchor ? *options.sapling_anchor : tip().sapling.root(ShieldedPool::Sapling);
        spend.nullifier = nf;
        spend.rk = zp::redjubjub::verification_key(zp::SigKind::SpendAuth, rsk);
        tx.sapling->spends.push_back(spend);
        sapling_spend_rsk.push_back(rsk);
        sapling_bsk = sapling_bsk + rcv;
    }

    for (const auto& r : recipients) {
        if (const auto* t = std::get_if<TransparentRecipient>(&r)) {
            tx.vout.push_back({static_cast<std::int64_t>(t->value), script_of(t->address)});
        } else if (const auto* s = std::get_if<SaplingRecipient>(&r)) {
            if (!tx.sapling)
                tx.sapling.emplace();
            zp::SaplingNote note;
            note.d = s->address.d;
            note.pk_d = s->address.pk_d.to_bytes();
            note.value = s->value;
            note.lead_byte = 2;
            note.rseed = random32();
            const auto cmu = zp::sapling_cmu(note);
            if (!cmu)
                throw std::runtime_error("the Sapling note has no commitment");
            const zp::JubjubScalar rcv = zp::JubjubScalar::from_bytes_wide(wide());
            const zp::Bytes32 cv =
                zp::sapling_value_commitment(zp::JubjubScalar::from_u64(s->value), rcv).to_bytes();
            const auto enc = zp::sapling_encrypt_note(note, s->memo, s->ovk, cv);
            if (!enc)
                throw std::runtime_error("the Sapling note does not encrypt");
            zp::SaplingOutput o;
            o.cv = cv;
            o.cmu = *cmu;
            o.ephemeral_key = enc->ephemeral_key;
            std::copy(enc->enc_ciphertext.begin(), enc->enc_ciphertext.end(), o.enc_ciphertext.begin());
            o.out_ciphertext = enc->out_ciphertext;
            PaidNote paid;
            paid.pool = ShieldedPool::Sapling;
            paid.output_index = tx.sapling->outputs.size();
            paid.sapling = note;
            paid.commitment = *cmu;
            payment.notes.push_back(paid);
            tx.sapling->outputs.push_back(o);
            tx.sapling->value_balance -= static_cast<std::int64_t>(s->value);
            sapling_bsk = sapling_bsk - rcv;
        } else if (const auto* o = std::get_if<OrchardRecipient>(&r)) {
            if (o->pool == ShieldedPool::Ironwood && tx.version < 6)
                throw std::invalid_argument("Ironwood is not active at height " + std::to_string(height));
            add_action(o->pool, o->address, o->value, o->memo, true, o->ovk,
                       o->asset ? form_asset : std::nullopt);
        }
    }
    // Bundles of the action form carry at least two actions, the second to nobody, and one action for each
    // nullifier a case asks for.
    for (auto pool : {ShieldedPool::Orchard, ShieldedPool::Ironwood}) {
        auto& bundle = pool == ShieldedPool::Orchard ? tx.orchard : tx.ironwood;
        const auto& given =
            pool == ShieldedPool::Orchard ? options.orchard_nullifiers : options.ironwood_nullifiers;
        // An issuance takes the rho of its notes from the first Orchard action's nullifier.
        const bool wanted = !given.empty() || (pool == ShieldedPool::Orchard && issues);
        const auto padding_asset = pool == ShieldedPool::Orchard ? form_asset : std::nullopt;
        if (!bundle && wanted) {
            if (pool == ShieldedPool::Ironwood && tx.version < 6)
                throw std::invalid_argument("Ironwood is not active at height " + std::to_string(height));
            std::optional<zp::OrchardFullViewingKey> fvk;
            while (!fvk)
                fvk = zp::OrchardFullViewingKey::from_spending_key(random32());
            add_action(pool, fvk->address(zp::DiversifierIndex{}), 0, zp::Memo{}, false, std::nullopt, padding_asset);
        }
        while (bundle && (bundle->actions.size() < 2 || bundle->actions.size() < given.size())) {
            std::optional<zp::OrchardFullViewingKey> fvk;
            while (!fvk)
                fvk = zp::OrchardFullViewingKey::from_spending_key(random32());
            add_action(pool, fvk->address(zp::DiversifierIndex{}), 0, zp::Memo{}, false, std::nullopt, padding_asset);
        }
        if (bundle)
            bundle->proof.assign(orchard_proof_size(bundle->actions.size()), 0);
    }
    const std::uint64_t change = gathered - total;
    if (change > 0)
        tx.vout.push_back({static_cast<std::int64_t>(change), m_faucet_script});

    // The issuance: one issue action per asset, in the order the recipients name them; each note's rho from
    // the first action's nullifier and the note's place.
    if (issues) {
        zp::IssuanceBundle issuance;
        issuance.issuer = m_issuer_key;
        const auto nf00 = tx.orchard->actions.front().nullifier;
        std::size_t issued_index = tx.orchard->actions.size();
        for (const auto& r : recipients) {
            const auto* i = std::get_if<IssueRecipient>(&r);
            if (!i)
                continue;
            auto it = std::find_if(issuance.actions.begin(), issuance.actions.end(),
                                   [&](const zp::IssueAction& a) { return a.asset_desc_hash == i->asset; });
            if (it == issuance.actions.end()) {
                issuance.actions.emplace_back().asset_desc_hash = i->asset;
                it = issuance.actions.end() - 1;
            }
            it->finalize = it->finalize || i->finalize;
            std::array<std::uint8_t, 9> place{0x84};
            const auto action_index = static_cast<std::uint32_t>(it - issuance.actions.begin());
            const auto note_index = static_cast<std::uint32_t>(it->notes.size());
            for (int k = 0; k < 4; ++k) {
                place[1 + k] = static_cast<std::uint8_t>(action_index >> (8 * k));
                place[5 + k] = static_cast<std::uint8_t>(note_index >> (8 * k));
            }
            zp::IssueNote n;
            const auto raw = i->address.to_bytes();
            std::copy(raw.begin(), raw.end(), n.recipient.begin());
            n.value = i->value;
            n.rho = zp::to_base_orchard(zp::prf_expand(nf00, {place})).to_bytes();
            n.rseed = random32();
            it->notes.push_back(n);
        }
        // The notes' places in the tree, counted in issuance order after the actions.
        for (const auto& action : issuance.actions) {
            const auto base = asset_base(action.asset_desc_hash);
            for (const auto& n : action.notes) {
                PaidNote paid;
                paid.pool = ShieldedPool::Orchard;
                paid.issued = true;
                paid.output_index = issued_index++;
                paid.orchard = issued_note(n, base);
                paid.commitment = *zp::orchard_cmx(*paid.orchard);
                payment.notes.push_back(paid);
            }
        }
        issuance.sighash_info = {0x00};
        tx.issuance = std::move(issuance);
    }

    // Everything the signatures commit to is in place.
    const zp::Hash32 sighash = zp::signature_digest(tx, zp::kSighashAll, std::nullopt, spent);
    if (tx.sapling) {
        for (std::size_t i = 0; i < tx.sapling->spends.size(); ++i)
            tx.sapling->spends[i].spend_auth_sig =
                zp::redjubjub::sign(zp::SigKind::SpendAuth, sapling_spend_rsk[i], sighash);
        tx.sapling->binding_sig = zp::redjubjub::sign(zp::SigKind::Binding, sapling_bsk, sighash);
    }
    for (auto pool : {ShieldedPool::Orchard, ShieldedPool::Ironwood}) {
        auto& bundle = pool == ShieldedPool::Orchard ? tx.orchard : tx.ironwood;
        auto& work = pool == ShieldedPool::Orchard ? orchard_work : ironwood_work;
        if (!bundle)
            continue;
        for (std::size_t i = 0; i < bundle->actions.size(); ++i)
            bundle->actions[i].spend_auth_sig =
                zp::redpallas::sign(zp::SigKind::SpendAuth, work.rsk[i], sighash);
        bundle->binding_sig = zp::redpallas::sign(zp::SigKind::Binding, work.bsk, sighash);
    }
    if (tx.issuance) {
        const auto sig = qvcommon::secp256k1::schnorrSignWithAux(m_issuer_secret, sighash, random32());
        tx.issuance->signature = {0x00};
        tx.issuance->signature.insert(tx.issuance->signature.end(), sig.begin(), sig.end());
    }
    for (std::size_t i = 0; i < tx.vin.size(); ++i)
        tx.vin[i].script_sig = sign_p2pkh(zp::signature_digest(tx, zp::kSighashAll, i, spent));

    payment.txid = options.submit ? add_pending(tx) : zp::txid(tx);
    payment.tx = tx;
    return payment;
}

} // namespace zenvik::test
