#include "ruze/shielded.h"

// See net/proxy.cpp: a false positive of g++ 12 on Asio's coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "bridge/error_chain.h"
#include "db/sqlite.h"
#include "init/log.h"
#include "ruze/issuance.h"
#include "zcash_protocol/blake2.h"
#include "zcash_protocol/pallas.h"

#include <qvcommon/secp256k1.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>
#include <variant>

namespace zenvik::ruze {

namespace zp = zcash_protocol;
using zcash_trees::types::Note;
using zcash_trees::types::RuzeSyncMessage;

namespace {

void debug(const std::string& text) {
    log::emit(log::Level::debug, kLogTarget, text);
}
void warn(const std::string& text) {
    log::emit(log::Level::warn, kLogTarget, text);
}

Bytes bytes_of(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
Bytes bytes_of(std::span<const std::uint8_t> s) {
    return Bytes(s.begin(), s.end());
}

Hash hash_of(const std::string& s) {
    Hash h{};
    std::copy_n(s.begin(), h.size(), h.begin());
    return h;
}

std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

[[noreturn]] void fail(const std::string& text) {
    throw bridge::EngineError(text);
}

// A failed send means the writer has gone. Callers pass named values: g++ 12 destroys a temporary of a
// co_await's full expression twice.
boost::asio::awaitable<void> send(const MessageSender& sender, RuzeSyncMessage message, const char* context) {
    const bool sent = co_await sender.send(std::move(message));
    if (!sent)
        throw bridge::ChainedError(context, std::vector<std::string>{"the sync record queue is closed"});
}

bool is_32(const std::string& s) {
    return s.size() == 32;
}

} // namespace

void check_compact_block(const CompactBlock& block) {
    auto malformed = [&] { fail("Malformed compact block at height " + std::to_string(block.height())); };
    if (!is_32(block.hash()) || !is_32(block.prev_hash()))
        malformed();
    for (const auto& tx : block.vtx()) {
        for (const auto& s : tx.spends())
            if (!is_32(s.nf()))
                malformed();
        for (const auto& o : tx.outputs())
            if (!is_32(o.cmu()))
                malformed();
        for (const auto* actions : {&tx.actions(), &tx.ironwood_actions()})
            for (const auto& a : *actions)
                if (!is_32(a.nullifier()) || !is_32(a.cmx()))
                    malformed();
    }
}

void check_issuer_key(std::span<const std::uint8_t> ik) {
    if (ik.size() != 33)
        fail("the key is " + std::to_string(ik.size()) + " bytes, not 33");
    if (ik[0] != 0)
        fail("unknown signature scheme " + std::to_string(ik[0]));
    if (!qvcommon::secp256k1::isValidXOnlyPublicKey(qvcommon::ByteView(ik.data() + 1, 32)))
        fail("not a BIP-340 public key");
}

std::string utxo_key(std::uint32_t account, std::span<const std::uint8_t> nullifier) {
    std::string key(4 + nullifier.size(), '\0');
    for (int i = 0; i < 4; ++i)
        key[i] = char((account >> (8 * (3 - i))) & 0xff);
    std::copy(nullifier.begin(), nullifier.end(), key.begin() + 4);
    return key;
}

// ---- the pools ----

namespace {
std::vector<Bytes>
action_nullifiers(const google::protobuf::RepeatedPtrField<lwd::rpc::CompactOrchardAction>& a) {
    std::vector<Bytes> out;
    out.reserve(a.size());
    for (const auto& action : a)
        out.push_back(bytes_of(action.nullifier()));
    return out;
}

OrchardKeys orchard_keys(std::span<const std::uint8_t> xvk, std::uint8_t scope) {
    OrchardKeys k;
    k.fvk = zp::OrchardFullViewingKey::from_bytes(xvk);
    k.ivk = k.fvk.to_ivk(scope == 0 ? zp::Scope::External : zp::Scope::Internal).to_bytes();
    return k;
}
} // namespace

std::vector<Bytes> SaplingProtocol::spends(const lwd::rpc::CompactTx& tx) {
    std::vector<Bytes> out;
    out.reserve(tx.spends_size());
    for (const auto& s : tx.spends())
        out.push_back(bytes_of(s.nf()));
    return out;
}
std::vector<Bytes> OrchardProtocol::spends(const lwd::rpc::CompactTx& tx) {
    return action_nullifiers(tx.actions());
}
std::vector<Bytes> IronwoodProtocol::spends(const lwd::rpc::CompactTx& tx) {
    return action_nullifiers(tx.ironwood_actions());
}

SaplingKeys SaplingProtocol::keys_of(std::span<const std::uint8_t> xvk, std::uint8_t scope) {
    auto dfvk = zp::SaplingDiversifiableFullViewingKey::from_bytes(xvk);
    if (scope != 0)
        dfvk = dfvk.derive_internal();
    return SaplingKeys{dfvk.to_ivk(), dfvk.fvk.nk.to_bytes()};
}
OrchardKeys OrchardProtocol::keys_of(std::span<const std::uint8_t> xvk, std::uint8_t scope) {
    return orchard_keys(xvk, scope);
}
OrchardKeys IronwoodProtocol::keys_of(std::span<const std::uint8_t> xvk, std::uint8_t scope) {
    return orchard_keys(xvk, scope);
}

template <class P>
std::optional<typename P::Keys> extract_ivk(db::Connection& connection, std::uint32_t account,
                                            std::uint8_t scope) {
    auto stmt = connection.prepare(std::string("SELECT xvk FROM ") + P::kKeyTable + " WHERE account = ?");
    stmt.bind(1, account);
    if (!stmt.step())
        return std::nullopt;
    const Bytes xvk = stmt.is_null(0) ? Bytes{} : stmt.blob(0);
    const auto skipped = [&](const std::string& why) {
        warn("The " + std::string(P::kKeyTable) + " key of account " + std::to_string(account) + " " + why +
             "; the account is not scanned in pool " + std::to_string(P::kPool));
        return std::nullopt;
    };
    if (xvk.empty())
        return skipped("is not stored yet");
    if (xvk.size() != P::kKeyLength)
        return skipped("is " + std::to_string(xvk.size()) + " bytes long");
    try {
        return P::keys_of(xvk, scope);
    } catch (const std::exception& e) {
        return skipped(std::string("does not parse (") + e.what() + ")");
    }
}

// ---- the synchronizer ----

namespace {

// What each pool does differently inside `add`.
template <class P> struct Pool;

template <> struct Pool<SaplingProtocol> {
    using Found = SaplingDecrypted;
    static std::optional<Found> decrypt(const Network& network, std::uint32_t account, std::uint8_t scope,
                                        const SaplingKeys& keys, std::uint32_t height, std::uint32_t ivtx,
                                        std::uint32_t vout, const lwd::rpc::CompactSaplingOutput& output) {
        return try_sapling_decrypt(network, account, scope, keys.ivk, height, ivtx, vout, output);
    }
    static const std::string& cmx(const lwd::rpc::CompactSaplingOutput& o) { return o.cmu(); }
    static Bytes nullifier(const SaplingKeys& keys, std::uint32_t position, const zp::SaplingNote& note) {
        const auto cm = zp::sapling_note_commitment(note);
        if (!cm)
            fail("a decrypted Sapling note has no commitment");
        return bytes_of(zp::sapling_nullifier(keys.nk, *cm, position));
    }
};

template <class P> struct OrchardFamily {
    using Found = OrchardDecrypted;
    static std::optional<Found> decrypt(const Network& network, std::uint32_t account, std::uint8_t scope,
                                        const OrchardKeys& keys, std::uint32_t height, std::uint32_t ivtx,
                                        std::uint32_t vout, const lwd::rpc::CompactOrchardAction& action) {
        auto r = try_orchard_decrypt(network, account, scope, keys.ivk, height, ivtx, vout, action);
        if (!r) {
            warn("decrypt error: " + r.error());
            return std::nullopt;
        }
        return *r;
    }
    static const std::string& cmx(const lwd::rpc::CompactOrchardAction& a) { return a.cmx(); }
    static Bytes nullifier(const OrchardKeys& keys, std::uint32_t, const zp::OrchardNote& note) {
        const auto nf = zp::orchard_note_nullifier(note, keys.fvk.nk);
        if (!nf)
            fail("a decrypted Orchard note has no commitment");
        return bytes_of(*nf);
    }
};
template <> struct Pool<OrchardProtocol> : OrchardFamily<OrchardProtocol> {};
template <> struct Pool<IronwoodProtocol> : OrchardFamily<IronwoodProtocol> {};

// The issued commitments of one transaction, in order.
using IssuedLeaves = std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<Bytes>>;

} // namespace

template <class P>
Synchronizer<P> Synchronizer<P>::create(const Network& network, db::Connection& connection,
                                        const std::vector<SyncAccount>& accounts, std::uint32_t start_height,
                                        const CommitmentTreeFrontier& frontier, MessageSender sender) {
    Synchronizer s(network, std::move(sender));
    for (const auto& a : accounts) {
        if (auto k = extract_ivk<P>(connection, a.id, 0))
            s.m_keys.push_back(KeyEntry{a.id, 0, std::move(*k)});
        if (a.use_internal)
            if (auto k = extract_ivk<P>(connection, a.id, 1))
                s.m_keys.push_back(KeyEntry{a.id, 1, std::move(*k)});
    }
    const std::uint32_t before = start_height == 0 ? 0 : start_height - 1;
    for (const auto& k : s.m_keys) {
        debug("fetch UTXOs - account: " + std::to_string(k.account) + ", pool: " + std::to_string(P::kPool) +
              ", height: " + std::to_string(start_height));
        auto stmt = connection.prepare(
            "SELECT n.id_note, n.account, n.position, n.nullifier, n.value, n.cmx, w.witness FROM notes n "
            "JOIN witnesses w ON w.note = n.id_note AND w.height = ?3 "
            "WHERE n.pool = ?1 AND n.account = ?2 "
            "AND NOT EXISTS (SELECT 1 FROM spends s WHERE s.id_note = n.id_note)");
        stmt.bind(1, std::int64_t(P::kPool)).bind(2, k.account).bind(3, before);
        while (stmt.step()) {
            UTXO u;
            u.id = stmt.u32(0);
            u.account = stmt.u32(1);
            u.pool = P::kPool;
            u.position = stmt.u32(2);
            u.nullifier = stmt.blob(3);
            u.value = std::uint64_t(stmt.i64(4));
            u.cmx = stmt.blob(5);
            const Bytes stored = stmt.blob(6);
            auto w = zcash_trees::ruze::Witness::decode(stored);
            if (!w)
                fail("The stored witness of note " + std::to_string(u.id) + " does not decode: " + w.error());
            u.witness = *w;
            s.m_utxos.insert_or_assign(utxo_key(u.account, u.nullifier), std::move(u));
        }
    }
    s.m_edge = frontier.to_edge(s.m_hasher);
    s.m_position = static_cast<std::uint32_t>(frontier.size());
    return s;
}

template <class P>
boost::asio::awaitable<void> Synchronizer<P>::add(const std::vector<CompactBlock>& blocks) {
    using Found = typename Pool<P>::Found;
    struct FoundNote {
        typename P::ProtocolNote note;
        Note record;
        std::size_t key = 0; // index in m_keys
    };

    if (blocks.empty())
        co_return;
    for (const auto& b : blocks)
        check_compact_block(b);

    // Trial decryption of every output with every key, spread over the worker pool output by output (one
    // large block must not keep the work on one thread); the finds come back in block, transaction, output
    // and key order.
    struct OutputRef {
        const typename P::Output* output;
        std::uint32_t height, ivtx, vout;
    };
    std::vector<OutputRef> outputs;
    for (const auto& block : blocks) {
        const auto height = static_cast<std::uint32_t>(block.height());
        for (int ivtx = 0; ivtx < block.vtx_size(); ++ivtx) {
            const auto& outs = P::outputs(block.vtx(ivtx));
            for (int vout = 0; vout < outs.size(); ++vout)
                outputs.push_back(OutputRef{&outs[vout], height, std::uint32_t(ivtx), std::uint32_t(vout)});
        }
    }
    std::vector<std::vector<FoundNote>> per_output(m_keys.empty() ? 0 : outputs.size());
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, per_output.size()), [&](const tbb::blocked_range<std::size_t>& r) {
            for (std::size_t i = r.begin(); i != r.end(); ++i) {
                const auto& o = outputs[i];
                for (std::size_t k = 0; k < m_keys.size(); ++k) {
                    const auto& key = m_keys[k];
                    std::optional<Found> f = Pool<P>::decrypt(m_network, key.account, key.scope, key.keys,
                                                              o.height, o.ivtx, o.vout, *o.output);
                    if (f)
                        per_output[i].push_back(FoundNote{std::move(f->note), std::move(f->record), k});
                }
            }
        });
    std::vector<FoundNote> found;
    for (auto& v : per_output)
        for (auto& f : v)
            found.push_back(std::move(f));
    debug("Action notes #" + std::to_string(found.size()));

    // Issued assets: validated in every pool; their notes are Orchard leaves after the transaction's
    // actions.
    IssuedLeaves issued;
    for (const auto& block : blocks) {
        const auto height = static_cast<std::uint32_t>(block.height());
        for (int ivtx = 0; ivtx < block.vtx_size(); ++ivtx) {
            const auto& tx = block.vtx(ivtx);
            auto vout = static_cast<std::uint32_t>(P::outputs(tx).size());
            std::vector<Bytes> leaves;
            for (const auto& issuance : tx.issuances()) {
                if (issuance.asset_desc_hash().size() != 32)
                    fail("Invalid asset_desc_hash length");
                const Bytes ik = bytes_of(issuance.ik());
                try {
                    check_issuer_key(ik);
                } catch (const std::exception& e) {
                    fail(std::string("Invalid issuer key: ") + e.what());
                }
                const Hash desc = hash_of(issuance.asset_desc_hash());
                const Hash base = asset_base_of(ik, desc);
                for (const auto& issue_note : issuance.notes()) {
                    if constexpr (std::is_same_v<P, OrchardProtocol>) {
                        auto cmx = compute_issuance_cmx(issue_note, base);
                        if (!cmx)
                            fail(cmx.error());
                        debug("Issuance cmx: height=" + std::to_string(height) + " ivtx=" +
                              std::to_string(ivtx) + " vout=" + std::to_string(vout) + " cmx=" + hex(*cmx));
                        leaves.push_back(bytes_of(*cmx));
                        for (std::size_t k = 0; k < m_keys.size(); ++k) {
                            const auto& key = m_keys[k];
                            auto r = try_decrypt_issuance(key.account, key.scope, key.keys.ivk, height,
                                                          std::uint32_t(ivtx), vout, issue_note, base);
                            if (!r)
                                warn("issuance decrypt error: " + r.error());
                            else if (*r)
                                found.push_back(FoundNote{(*r)->note, (*r)->record, k});
                        }
                    }
                    ++vout;
                }
            }
            if (!leaves.empty())
                issued.emplace(std::make_pair(height, std::uint32_t(ivtx)), std::move(leaves));
        }
    }
    debug("Notes total (actions + issuances) #" + std::to_string(found.size()));

    std::stable_sort(found.begin(), found.end(), [](const FoundNote& a, const FoundNote& b) {
        return std::tie(a.record.height, a.record.ivtx, a.record.vout) <
               std::tie(b.record.height, b.record.ivtx, b.record.vout);
    });

    // Positions, nullifiers and the note records, in chain order.
    std::uint64_t p = m_position;
    std::uint32_t last_height = 0;
    std::size_t next = 0;
    for (const auto& block : blocks) {
        const auto height = static_cast<std::uint32_t>(block.height());
        last_height = height;
        for (int ivtx = 0; ivtx < block.vtx_size(); ++ivtx) {
            const auto& tx = block.vtx(ivtx);
            while (next < found.size() && found[next].record.height == height &&
                   found[next].record.ivtx == std::uint32_t(ivtx)) {
                auto& f = found[next++];
                f.record.position = static_cast<std::uint32_t>(p + f.record.vout);
                f.record.nf = Pool<P>::nullifier(m_keys[f.key].keys, f.record.position, f.note);
                zcash_trees::types::Transaction t;
                t.txid = bytes_of(tx.hash());
                t.height = height;
                t.account = f.record.account;
                t.time = block.time();
                RuzeSyncMessage tm(std::move(t));
                co_await send(m_sender, std::move(tm), "sending transaction");
                f.record.txid = bytes_of(tx.hash());
                RuzeSyncMessage nm(f.record);
                co_await send(m_sender, std::move(nm), "sending note");
            }
            p += std::uint64_t(P::outputs(tx).size());
            if (auto it = issued.find({height, std::uint32_t(ivtx)}); it != issued.end())
                p += it->second.size();
        }
    }

    std::vector<UTXO> fresh;
    fresh.reserve(found.size());
    for (const auto& f : found) {
        UTXO u;
        u.id = f.record.id;
        u.account = f.record.account;
        u.pool = P::kPool;
        u.nullifier = f.record.nf;
        u.value = f.record.value;
        u.position = f.record.position;
        u.cmx = f.record.cmx;
        fresh.push_back(std::move(u));
    }
    debug("WS starting position " + std::to_string(m_position) + "-" + std::to_string(p));

    // The tree, one level at a time: the level's new complete nodes (after the edge's entry when the first
    // of them is a right child) give the new notes their siblings, the old notes the one sibling this batch
    // completed, and the edge its entry.
    std::uint64_t appended = 0;
    {
        const std::uint64_t P0 = m_position;
        std::vector<std::optional<Hash>> list;
        for (std::size_t l = 0; l < zcash_trees::ruze::kTreeDepth; ++l) {
            const auto level = std::uint8_t(l);
            std::uint64_t start = P0 >> l;
            if (start & 1) {
                if (!m_edge.entries[l])
                    fail("The tree state lacks its node at level " + std::to_string(l));
                list.insert(list.begin(), m_edge.entries[l]);
                --start;
            }
            if (l == 0) {
                for (const auto& block : blocks) {
                    const auto height = static_cast<std::uint32_t>(block.height());
                    for (int ivtx = 0; ivtx < block.vtx_size(); ++ivtx) {
                        for (const auto& o : P::outputs(block.vtx(ivtx))) {
                            list.emplace_back(hash_of(Pool<P>::cmx(o)));
                            ++appended;
                        }
                        if (auto it = issued.find({height, std::uint32_t(ivtx)}); it != issued.end())
                            for (const auto& leaf : it->second) {
                                list.emplace_back(hash_of(std::string(leaf.begin(), leaf.end())));
                                ++appended;
                            }
                    }
                }
            }
            for (auto& u : fresh) {
                const std::uint64_t node = std::uint64_t(u.position) >> l;
                if (node < start)
                    fail("A new note lies before the tree's edge");
                const std::uint64_t i = node - start;
                if (l == 0) {
                    u.witness.position = u.position;
                    u.witness.value = *list.at(i);
                }
                if (i & 1) {
                    if (i - 1 >= list.size() || !list[i - 1])
                        fail("A new note's left sibling at level " + std::to_string(l) + " is missing");
                    u.witness.ommers.entries[l] = list[i - 1];
                } else {
                    u.witness.ommers.entries[l] = i + 1 < list.size() ? list[i + 1] : std::nullopt;
                }
            }
            if (list.size() > 1)
                for (auto& [key, u] : m_utxos)
                    if (!u.witness.ommers.entries[l])
                        u.witness.ommers.entries[l] = list[1];
            m_edge.entries[l] = (list.size() & 1) ? list.back() : std::nullopt;
            list = m_hasher.parallel_combine_opt(level, list, list.size() / 2);
        }
    }

    debug("Old notes #" + std::to_string(m_utxos.size()));
    debug("New notes #" + std::to_string(fresh.size()));
    for (auto& u : fresh) {
        auto key = utxo_key(u.account, u.nullifier);
        m_utxos.insert_or_assign(std::move(key), std::move(u));
    }

    // Every tracked note's witness at the batch's last block; checked against one another only when the
    // engine's debug output is on.
    const auto path = m_edge.to_auth_path(m_hasher);
    const bool check = log::enabled(kLogTarget, log::Level::debug);
    std::optional<Hash> first_root;
    for (auto& [key, u] : m_utxos) {
        if (check) {
            auto r = zcash_trees::ruze::root(u.witness, path.path, m_hasher);
            if (r)
                u.witness.root = *r;
            if (!r || (first_root && *first_root != *r))
                log::emit(log::Level::error, kLogTarget,
                          "Anchor mismatch for UTXO " + zcash_trees::types::diagnostic(u));
            else if (!first_root)
                first_root = *r;
        }
        zcash_trees::types::WitnessUpdate w;
        w.account = u.account;
        w.height = last_height;
        w.cmx = u.cmx;
        w.witness = u.witness;
        RuzeSyncMessage wm(std::move(w));
        co_await send(m_sender, std::move(wm), "sending witness");
    }

    m_position = static_cast<std::uint32_t>(m_position + appended);
    std::vector<std::uint32_t> accounts;
    accounts.reserve(m_keys.size());
    for (const auto& k : m_keys)
        accounts.push_back(k.account);

    for (const auto& block : blocks) {
        const auto height = static_cast<std::uint32_t>(block.height());
        for (const auto& tx : block.vtx())
            for (const auto& nf : P::spends(tx))
                for (auto account : accounts) {
                    auto it = m_utxos.find(utxo_key(account, nf));
                    if (it == m_utxos.end())
                        continue;
                    UTXO spent = std::move(it->second);
                    m_utxos.erase(it);
                    spent.txid = bytes_of(tx.hash());
                    zcash_trees::types::Transaction t;
                    t.txid = spent.txid;
                    t.height = height;
                    t.account = spent.account;
                    t.time = block.time();
                    RuzeSyncMessage tm(std::move(t));
                    co_await send(m_sender, std::move(tm), "sending transaction");
                    RuzeSyncMessage sm(zcash_trees::types::Spend{std::move(spent)});
                    co_await send(m_sender, std::move(sm), "sending spend");
                }
    }

    zcash_trees::types::Checkpoint c;
    c.accounts = std::move(accounts);
    c.height = last_height;
    c.pool = P::kPool;
    RuzeSyncMessage cm(std::move(c));
    co_await send(m_sender, std::move(cm), "sending checkpoint");
}

template class Synchronizer<SaplingProtocol>;
template class Synchronizer<OrchardProtocol>;
template class Synchronizer<IronwoodProtocol>;
template std::optional<SaplingKeys> extract_ivk<SaplingProtocol>(db::Connection&, std::uint32_t,
                                                                 std::uint8_t);
template std::optional<OrchardKeys> extract_ivk<OrchardProtocol>(db::Connection&, std::uint32_t,
                                                                 std::uint8_t);
template std::optional<OrchardKeys> extract_ivk<IronwoodProtocol>(db::Connection&, std::uint32_t,
                                                                  std::uint8_t);

} // namespace zenvik::ruze
