#include "transaction.h"

#include "blake2.h"
#include "block_header.h"
#include "note_encryption.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zcash_protocol {

namespace {

// Largest count a CompactSize may give, as the node's own encoding limit.
constexpr std::uint64_t kMaxCompactSize = 0x02000000;

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t remaining() const { return m_bytes.size() - m_pos; }

    std::span<const std::uint8_t> take(std::size_t n, const char* what) {
        if (n > remaining())
            throw TransactionFormatError(std::string("truncated ") + what);
        const auto out = m_bytes.subspan(m_pos, n);
        m_pos += n;
        return out;
    }
    template <std::size_t N> void fill(std::array<std::uint8_t, N>& to, const char* what) {
        const auto b = take(N, what);
        std::copy(b.begin(), b.end(), to.begin());
    }
    std::uint64_t le(std::size_t n, const char* what) {
        const auto b = take(n, what);
        std::uint64_t v = 0;
        for (std::size_t i = n; i-- > 0;)
            v = (v << 8) | b[i];
        return v;
    }
    std::uint8_t u8(const char* what) { return std::uint8_t(le(1, what)); }
    std::uint32_t u32(const char* what) { return std::uint32_t(le(4, what)); }
    std::int64_t i64(const char* what) { return std::int64_t(le(8, what)); }

    std::uint64_t compact_size(const char* what) {
        const std::uint8_t first = u8(what);
        std::uint64_t v = first;
        std::uint64_t least = 0;
        if (first == 0xfd) {
            v = le(2, what);
            least = 0xfd;
        } else if (first == 0xfe) {
            v = le(4, what);
            least = 0x10000;
        } else if (first == 0xff) {
            v = le(8, what);
            least = 0x100000000;
        }
        if (v < least)
            throw TransactionFormatError(std::string("non-canonical size of ") + what);
        if (v > kMaxCompactSize)
            throw TransactionFormatError(std::string("size too large for ") + what);
        return v;
    }
    // A count of elements at least `min_size` bytes each, refused when the rest could not hold them, so no
    // allocation follows a count the bytes do not back.
    std::size_t count(std::size_t min_size, const char* what) {
        const auto n = compact_size(what);
        if (n * min_size > remaining())
            throw TransactionFormatError(std::string("truncated ") + what);
        return std::size_t(n);
    }
    Bytes var_bytes(const char* what) {
        const auto n = count(1, what);
        const auto b = take(n, what);
        return Bytes(b.begin(), b.end());
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

// The field encodings of the formats, over whatever takes the bytes (`Self::bytes`).
template <class Self> class FieldWriter {
public:
    void le(std::uint64_t v, std::size_t n) {
        std::array<std::uint8_t, 8> out{};
        for (std::size_t i = 0; i < n; ++i)
            out[i] = std::uint8_t(v >> (8 * i));
        self().bytes(std::span(out).first(n));
    }
    void u8(std::uint8_t v) { self().bytes(std::span(&v, 1)); }
    void u32(std::uint32_t v) { le(v, 4); }
    void i64(std::int64_t v) { le(std::uint64_t(v), 8); }
    void compact_size(std::uint64_t v) {
        if (v < 0xfd) {
            u8(std::uint8_t(v));
        } else if (v <= 0xffff) {
            u8(0xfd);
            le(v, 2);
        } else if (v <= 0xffffffff) {
            u8(0xfe);
            le(v, 4);
        } else {
            u8(0xff);
            le(v, 8);
        }
    }
    void var_bytes(std::span<const std::uint8_t> b) {
        compact_size(b.size());
        self().bytes(b);
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

class Writer : public FieldWriter<Writer> {
public:
    Bytes out;

    void bytes(std::span<const std::uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); }
};

// Writes the fields straight into a BLAKE2b-256 digest: the ZIP-244 digests hash a block's worth of note
// ciphertexts, and gathering them into a buffer first cost as much as the hashing.
class DigestWriter : public FieldWriter<DigestWriter> {
public:
    explicit DigestWriter(const std::array<std::uint8_t, 16>& personal) : m_hash(personal) {}
    void bytes(std::span<const std::uint8_t> b) { m_hash.update(b); }
    std::array<std::uint8_t, 32> finish() { return m_hash.finish(); }

private:
    Blake2b256 m_hash;
};

// --- transparent part, the same in every version ---

void read_transparent(Reader& r, Transaction& tx) {
    // An input is at least 41 bytes (outpoint, empty script, sequence), an output 9.
    tx.vin.resize(r.count(41, "transparent inputs"));
    for (auto& in : tx.vin) {
        r.fill(in.prevout.hash, "outpoint");
        in.prevout.index = r.u32("outpoint");
        in.script_sig = r.var_bytes("script_sig");
        in.sequence = r.u32("sequence");
    }
    tx.vout.resize(r.count(9, "transparent outputs"));
    for (auto& out : tx.vout) {
        out.value = r.i64("output value");
        out.script_pubkey = r.var_bytes("script_pubkey");
    }
}

template <class W> void write_outpoint(W& w, const OutPoint& p) {
    w.bytes(p.hash);
    w.u32(p.index);
}

template <class W> void write_txout(W& w, const TxOut& out) {
    w.i64(out.value);
    w.var_bytes(out.script_pubkey);
}

void write_transparent(Writer& w, const Transaction& tx) {
    w.compact_size(tx.vin.size());
    for (const auto& in : tx.vin) {
        write_outpoint(w, in.prevout);
        w.var_bytes(in.script_sig);
        w.u32(in.sequence);
    }
    w.compact_size(tx.vout.size());
    for (const auto& out : tx.vout)
        write_txout(w, out);
}

// --- v5 ---

constexpr std::size_t kV5SpendSize = 96;
constexpr std::size_t kV5OutputSize = 756;
constexpr std::size_t kActionSize = 820;
constexpr std::size_t kAssetActionSize = kActionSize + 32;

// An output's fields other than its proof, in the order every version has them.
void read_output_effects(Reader& r, SaplingOutput& o) {
    r.fill(o.cv, "Sapling output");
    r.fill(o.cmu, "Sapling output");
    r.fill(o.ephemeral_key, "Sapling output");
    r.fill(o.enc_ciphertext, "Sapling output");
    r.fill(o.out_ciphertext, "Sapling output");
}

void write_output_effects(Writer& w, const SaplingOutput& o) {
    w.bytes(o.cv);
    w.bytes(o.cmu);
    w.bytes(o.ephemeral_key);
    w.bytes(o.enc_ciphertext);
    w.bytes(o.out_ciphertext);
}

void read_sapling_v5(Reader& r, Transaction& tx) {
    SaplingBundle b;
    b.spends.resize(r.count(kV5SpendSize, "Sapling spends"));
    for (auto& s : b.spends) {
        r.fill(s.cv, "Sapling spend");
        r.fill(s.nullifier, "Sapling spend");
        r.fill(s.rk, "Sapling spend");
    }
    b.outputs.resize(r.count(kV5OutputSize, "Sapling outputs"));
    for (auto& o : b.outputs) {
        read_output_effects(r, o);
    }
    if (b.spends.empty() && b.outputs.empty())
        return;
    b.value_balance = r.i64("Sapling value balance");
    if (!b.spends.empty()) {
        Hash32 anchor;
        r.fill(anchor, "Sapling anchor");
        for (auto& s : b.spends)
            s.anchor = anchor;
    }
    for (auto& s : b.spends)
        r.fill(s.zkproof, "Sapling spend proofs");
    for (auto& s : b.spends)
        r.fill(s.spend_auth_sig, "Sapling spend signatures");
    for (auto& o : b.outputs)
        r.fill(o.zkproof, "Sapling output proofs");
    r.fill(b.binding_sig, "Sapling binding signature");
    tx.sapling = std::move(b);
}

void write_sapling_v5(Writer& w, const std::optional<SaplingBundle>& bundle) {
    if (!bundle || (bundle->spends.empty() && bundle->outputs.empty())) {
        w.compact_size(0);
        w.compact_size(0);
        return;
    }
    const auto& b = *bundle;
    for (const auto& s : b.spends)
        if (s.anchor != b.spends.front().anchor)
            throw TransactionFormatError("v5 Sapling spends with differing anchors");
    w.compact_size(b.spends.size());
    for (const auto& s : b.spends) {
        w.bytes(s.cv);
        w.bytes(s.nullifier);
        w.bytes(s.rk);
    }
    w.compact_size(b.outputs.size());
    for (const auto& o : b.outputs) {
        write_output_effects(w, o);
    }
    w.i64(b.value_balance);
    if (!b.spends.empty())
        w.bytes(b.spends.front().anchor);
    for (const auto& s : b.spends)
        w.bytes(s.zkproof);
    for (const auto& s : b.spends)
        w.bytes(s.spend_auth_sig);
    for (const auto& o : b.outputs)
        w.bytes(o.zkproof);
    w.bytes(b.binding_sig);
}

// Orchard in v5 and v6, and Ironwood in v6: the same form. `flag_mask`: the flags defined for it;
// `asset_form`: each action's encrypted note is the 612-byte issued-asset one.
std::optional<OrchardBundle> read_actions(Reader& r, const std::string& pool, std::uint8_t flag_mask,
                                          bool asset_form) {
    OrchardBundle b;
    const std::string action = pool + " action";
    b.actions.resize(r.count(asset_form ? kAssetActionSize : kActionSize, (pool + " actions").c_str()));
    if (b.actions.empty())
        return std::nullopt;
    for (auto& a : b.actions) {
        r.fill(a.cv, action.c_str());
        r.fill(a.nullifier, action.c_str());
        r.fill(a.rk, action.c_str());
        r.fill(a.cmx, action.c_str());
        r.fill(a.ephemeral_key, action.c_str());
        r.fill(a.enc_ciphertext, action.c_str());
        if (asset_form)
            r.fill(a.enc_ciphertext_tail.emplace(), action.c_str());
        r.fill(a.out_ciphertext, action.c_str());
    }
    b.flags = r.u8((pool + " flags").c_str());
    if (b.flags & ~flag_mask)
        throw TransactionFormatError("reserved " + pool + " flags set");
    b.value_balance = r.i64((pool + " value balance").c_str());
    r.fill(b.anchor, (pool + " anchor").c_str());
    b.proof = r.var_bytes((pool + " proof").c_str());
    for (auto& a : b.actions)
        r.fill(a.spend_auth_sig, (pool + " spend signatures").c_str());
    r.fill(b.binding_sig, (pool + " binding signature").c_str());
    return b;
}

// A bundle whose actions are not all of the form the transaction's fixes would not read back.
void write_actions(Writer& w, const std::optional<OrchardBundle>& bundle, bool asset_form) {
    if (!bundle || bundle->actions.empty()) {
        w.compact_size(0);
        return;
    }
    const auto& b = *bundle;
    for (const auto& a : b.actions)
        if (a.enc_ciphertext_tail.has_value() != asset_form)
            throw TransactionFormatError(asset_form ? "an action without an issued-asset note in the issued-asset form"
                                                    : "an issued-asset note outside the issued-asset form");
    w.compact_size(b.actions.size());
    for (const auto& a : b.actions) {
        w.bytes(a.cv);
        w.bytes(a.nullifier);
        w.bytes(a.rk);
        w.bytes(a.cmx);
        w.bytes(a.ephemeral_key);
        w.bytes(a.enc_ciphertext);
        if (asset_form)
            w.bytes(*a.enc_ciphertext_tail);
        w.bytes(a.out_ciphertext);
    }
    w.u8(b.flags);
    w.i64(b.value_balance);
    w.bytes(b.anchor);
    w.var_bytes(b.proof);
    for (const auto& a : b.actions)
        w.bytes(a.spend_auth_sig);
    w.bytes(b.binding_sig);
}

// --- v6 issuance ---

constexpr std::size_t kIssueNoteSize = 115;

template <class W> void write_issue_note(W& w, const IssueNote& n) {
    w.bytes(n.recipient);
    w.le(n.value, 8);
    w.bytes(n.rho);
    w.bytes(n.rseed);
}

std::optional<IssuanceBundle> read_issuance(Reader& r) {
    IssuanceBundle b;
    b.issuer = r.var_bytes("issuer");
    // An action is at least its hash, an empty note count and its flags.
    b.actions.resize(r.count(34, "issue actions"));
    if (b.actions.empty()) {
        if (!b.issuer.empty())
            throw TransactionFormatError("issuer without issue actions");
        return std::nullopt;
    }
    for (auto& a : b.actions) {
        r.fill(a.asset_desc_hash, "issue action");
        a.notes.resize(r.count(kIssueNoteSize, "issue notes"));
        for (auto& n : a.notes) {
            r.fill(n.recipient, "issue note");
            n.value = r.le(8, "issue note");
            r.fill(n.rho, "issue note");
            r.fill(n.rseed, "issue note");
        }
        const std::uint8_t flags = r.u8("issuance flags");
        if (flags & ~0x01u)
            throw TransactionFormatError("reserved issuance flags set");
        a.finalize = (flags & 1) != 0;
    }
    b.sighash_info = r.var_bytes("issuance sighash info");
    b.signature = r.var_bytes("issuance signature");
    return b;
}

void write_issuance_auth(Writer& w, const IssuanceBundle& b) {
    w.var_bytes(b.sighash_info);
    w.var_bytes(b.signature);
}

void write_issuance(Writer& w, const std::optional<IssuanceBundle>& bundle) {
    if (!bundle || bundle->actions.empty()) {
        w.compact_size(0);
        w.compact_size(0);
        return;
    }
    const auto& b = *bundle;
    w.var_bytes(b.issuer);
    w.compact_size(b.actions.size());
    for (const auto& a : b.actions) {
        w.bytes(a.asset_desc_hash);
        w.compact_size(a.notes.size());
        for (const auto& n : a.notes)
            write_issue_note(w, n);
        w.u8(a.finalize ? 1 : 0);
    }
    write_issuance_auth(w, b);
}

// --- v3 and v4 ---

constexpr std::size_t kV4SpendSize = 384;
constexpr std::size_t kV4OutputSize = 948;
constexpr std::size_t kJoinSplitSizeV4 = 1698;
constexpr std::size_t kJoinSplitSizeV3 = 1802;

void read_sapling_v4(Reader& r, SaplingBundle& b) {
    b.value_balance = r.i64("Sapling value balance");
    b.spends.resize(r.count(kV4SpendSize, "Sapling spends"));
    for (auto& s : b.spends) {
        r.fill(s.cv, "Sapling spend");
        r.fill(s.anchor, "Sapling spend");
        r.fill(s.nullifier, "Sapling spend");
        r.fill(s.rk, "Sapling spend");
        r.fill(s.zkproof, "Sapling spend");
        r.fill(s.spend_auth_sig, "Sapling spend");
    }
    b.outputs.resize(r.count(kV4OutputSize, "Sapling outputs"));
    for (auto& o : b.outputs) {
        read_output_effects(r, o);
        r.fill(o.zkproof, "Sapling output");
    }
}

void write_spend_v4(Writer& w, const SaplingSpend& s, bool with_sig) {
    w.bytes(s.cv);
    w.bytes(s.anchor);
    w.bytes(s.nullifier);
    w.bytes(s.rk);
    w.bytes(s.zkproof);
    if (with_sig)
        w.bytes(s.spend_auth_sig);
}

void write_output_v4(Writer& w, const SaplingOutput& o) {
    write_output_effects(w, o);
    w.bytes(o.zkproof);
}

std::size_t joinsplit_size(const Transaction& tx) {
    return tx.version >= 4 ? kJoinSplitSizeV4 : kJoinSplitSizeV3;
}

void read_joinsplits(Reader& r, Transaction& tx) {
    const std::size_t size = joinsplit_size(tx);
    tx.joinsplits.resize(r.count(size, "JoinSplits"));
    for (auto& js : tx.joinsplits) {
        const auto b = r.take(size, "JoinSplit");
        js.bytes.assign(b.begin(), b.end());
    }
    if (!tx.joinsplits.empty()) {
        r.fill(tx.joinsplit_pubkey, "JoinSplit key");
        r.fill(tx.joinsplit_sig, "JoinSplit signature");
    }
}

void write_joinsplits(Writer& w, const Transaction& tx) {
    w.compact_size(tx.joinsplits.size());
    for (const auto& js : tx.joinsplits) {
        if (js.bytes.size() != joinsplit_size(tx))
            throw TransactionFormatError("JoinSplit of the wrong size for the version");
        w.bytes(js.bytes);
    }
    if (!tx.joinsplits.empty()) {
        w.bytes(tx.joinsplit_pubkey);
        w.bytes(tx.joinsplit_sig);
    }
}

void read_legacy(Reader& r, Transaction& tx) {
    read_transparent(r, tx);
    tx.lock_time = r.u32("lock time");
    tx.expiry_height = r.u32("expiry height");
    if (tx.version == 4) {
        SaplingBundle b;
        read_sapling_v4(r, b);
        read_joinsplits(r, tx);
        if (!b.spends.empty() || !b.outputs.empty()) {
            r.fill(b.binding_sig, "Sapling binding signature");
            tx.sapling = std::move(b);
        } else if (b.value_balance != 0) {
            // Nothing to balance: a value here would be created or destroyed unseen.
            throw TransactionFormatError("Sapling value balance without spends or outputs");
        }
    } else {
        read_joinsplits(r, tx);
    }
}

void write_legacy(Writer& w, const Transaction& tx) {
    write_transparent(w, tx);
    w.u32(tx.lock_time);
    w.u32(tx.expiry_height);
    const bool sapling = tx.sapling && (!tx.sapling->spends.empty() || !tx.sapling->outputs.empty());
    if (tx.version == 4) {
        w.i64(sapling ? tx.sapling->value_balance : 0);
        w.compact_size(sapling ? tx.sapling->spends.size() : 0);
        if (sapling)
            for (const auto& s : tx.sapling->spends)
                write_spend_v4(w, s, true);
        w.compact_size(sapling ? tx.sapling->outputs.size() : 0);
        if (sapling)
            for (const auto& o : tx.sapling->outputs)
                write_output_v4(w, o);
    } else if (sapling) {
        throw TransactionFormatError("a v3 transaction has no Sapling part");
    }
    write_joinsplits(w, tx);
    if (sapling)
        w.bytes(tx.sapling->binding_sig);
}

// --- ZIP-244 digests ---

using Personal = std::array<std::uint8_t, 16>;

Personal personal(std::string_view text) {
    Personal p{};
    std::memcpy(p.data(), text.data(), std::min(text.size(), p.size()));
    return p;
}

Personal personal_with_branch(std::string_view prefix, std::uint32_t branch) {
    Personal p = personal(prefix);
    for (std::size_t i = 0; i < 4; ++i)
        p[12 + i] = std::uint8_t(branch >> (8 * i));
    return p;
}

Hash32 hash(const Personal& p, std::span<const std::uint8_t> data) {
    const auto v = blake2b(32, p, {data});
    Hash32 out{};
    std::copy(v.begin(), v.end(), out.begin());
    return out;
}

Hash32 hash(std::string_view p, std::span<const std::uint8_t> data) {
    return hash(personal(p), data);
}

DigestWriter digest(std::string_view p) {
    return DigestWriter(personal(p));
}

Hash32 header_digest(const Transaction& tx) {
    DigestWriter w = digest("ZTxIdHeadersHash");
    w.u32(tx.header());
    w.u32(tx.version_group_id);
    w.u32(tx.consensus_branch_id);
    w.u32(tx.lock_time);
    w.u32(tx.expiry_height);
    return w.finish();
}

Hash32 prevouts_digest(const Transaction& tx) {
    DigestWriter w = digest("ZTxIdPrevoutHash");
    for (const auto& in : tx.vin)
        write_outpoint(w, in.prevout);
    return w.finish();
}

Hash32 sequence_digest(const Transaction& tx) {
    DigestWriter w = digest("ZTxIdSequencHash");
    for (const auto& in : tx.vin)
        w.u32(in.sequence);
    return w.finish();
}

Hash32 outputs_digest(std::span<const TxOut> outs) {
    DigestWriter w = digest("ZTxIdOutputsHash");
    for (const auto& out : outs)
        write_txout(w, out);
    return w.finish();
}

Hash32 transparent_digest(const Transaction& tx) {
    DigestWriter w = digest("ZTxIdTranspaHash");
    if (tx.vin.empty() && tx.vout.empty())
        return w.finish();
    w.bytes(prevouts_digest(tx));
    w.bytes(sequence_digest(tx));
    w.bytes(outputs_digest(tx.vout));
    return w.finish();
}

Hash32 sapling_digest(const Transaction& tx) {
    DigestWriter w = digest("ZTxIdSaplingHash");
    if (!tx.sapling || (tx.sapling->spends.empty() && tx.sapling->outputs.empty()))
        return w.finish();
    const auto& b = *tx.sapling;
    // v6 moves the anchor to the authorizing data.
    const bool v6 = tx.version == 6;
    DigestWriter spends = digest("ZTxIdSSpendsHash");
    if (!b.spends.empty()) {
        DigestWriter compact = digest("ZTxIdSSpendCHash");
        DigestWriter noncompact = digest(v6 ? "ZTxIdSSpendNH_v6" : "ZTxIdSSpendNHash");
        for (const auto& sp : b.spends) {
            compact.bytes(sp.nullifier);
            noncompact.bytes(sp.cv);
            if (!v6)
                noncompact.bytes(sp.anchor);
            noncompact.bytes(sp.rk);
        }
        spends.bytes(compact.finish());
        spends.bytes(noncompact.finish());
    }
    DigestWriter outputs = digest("ZTxIdSOutputHash");
    if (!b.outputs.empty()) {
        DigestWriter compact = digest("ZTxIdSOutC__Hash");
        DigestWriter memos = digest("ZTxIdSOutM__Hash");
        DigestWriter noncompact = digest("ZTxIdSOutN__Hash");
        for (const auto& o : b.outputs) {
            compact.bytes(o.cmu);
            compact.bytes(o.ephemeral_key);
            compact.bytes(std::span(o.enc_ciphertext).first(52));
            memos.bytes(std::span(o.enc_ciphertext).subspan(52, 512));
            noncompact.bytes(o.cv);
            noncompact.bytes(std::span(o.enc_ciphertext).subspan(564));
            noncompact.bytes(o.out_ciphertext);
        }
        outputs.bytes(compact.finish());
        outputs.bytes(memos.finish());
        outputs.bytes(noncompact.finish());
    }
    w.bytes(spends.finish());
    w.bytes(outputs.finish());
    w.i64(b.value_balance);
    return w.finish();
}

// The personalisations of an action bundle's digests: Orchard in v5 and v6, Ironwood in v6.
struct ActionNames {
    const char* top;
    const char* compact;
    const char* memos;
    const char* noncompact;
    const char* auth;
    bool anchor_in_auth;
};
constexpr ActionNames kOrchardV5 = {"ZTxIdOrchardHash", "ZTxIdOrcActCHash", "ZTxIdOrcActMHash",
                                    "ZTxIdOrcActNHash", "ZTxAuthOrchaHash", false};
constexpr ActionNames kOrchardV6 = {"ZTxIdOrchardH_v6", "ZTxIdOrcActCHash", "ZTxIdOrcActMHash",
                                    "ZTxIdOrcActNHash", "ZTxAuthOrchaH_v6", true};
constexpr ActionNames kIronwood = {"ZTxIdIronwd_H_v6", "ZTxIdIrnActCH_v6", "ZTxIdIrnActMH_v6",
                                   "ZTxIdIrnActNH_v6", "ZTxAuthIrnwdH_v6", true};

Hash32 actions_digest(const std::optional<OrchardBundle>& bundle, const ActionNames& names) {
    DigestWriter w = digest(names.top);
    if (!bundle || bundle->actions.empty())
        return w.finish();
    const auto& b = *bundle;
    DigestWriter compact = digest(names.compact);
    DigestWriter memos = digest(names.memos);
    DigestWriter noncompact = digest(names.noncompact);
    for (const auto& a : b.actions) {
        compact.bytes(a.nullifier);
        compact.bytes(a.cmx);
        compact.bytes(a.ephemeral_key);
        const std::span<const std::uint8_t> enc(a.enc_ciphertext);
        if (a.enc_ciphertext_tail) {
            // The issued-asset form: the compact part takes the asset base too, the memo follows it and runs
            // into the tail, whose rest is the tag.
            const std::span<const std::uint8_t> tail(*a.enc_ciphertext_tail);
            constexpr std::size_t memo_in_tail = kAssetNotePlaintextSize - kEncCiphertextSize;
            static_assert(kAssetNotePlaintextSize - kAssetCompactCiphertextSize == kMemoSize);
            static_assert(kEncCiphertextSize + 32 == kAssetEncCiphertextSize);
            compact.bytes(enc.first(kAssetCompactCiphertextSize));
            memos.bytes(enc.subspan(kAssetCompactCiphertextSize));
            memos.bytes(tail.first(memo_in_tail));
            noncompact.bytes(a.cv);
            noncompact.bytes(a.rk);
            noncompact.bytes(tail.subspan(memo_in_tail));
        } else {
            compact.bytes(enc.first(kCompactCiphertextSize));
            memos.bytes(enc.subspan(kCompactCiphertextSize, kMemoSize));
            noncompact.bytes(a.cv);
            noncompact.bytes(a.rk);
            noncompact.bytes(enc.subspan(kNotePlaintextSize));
        }
        noncompact.bytes(a.out_ciphertext);
    }
    w.bytes(compact.finish());
    w.bytes(memos.finish());
    w.bytes(noncompact.finish());
    w.u8(b.flags);
    w.i64(b.value_balance);
    if (!names.anchor_in_auth)
        w.bytes(b.anchor);
    return w.finish();
}

Hash32 actions_auth_digest(const std::optional<OrchardBundle>& bundle, const ActionNames& names) {
    Writer w;
    if (bundle && !bundle->actions.empty()) {
        w.bytes(bundle->proof);
        for (const auto& a : bundle->actions)
            w.bytes(a.spend_auth_sig);
        w.bytes(bundle->binding_sig);
        if (names.anchor_in_auth)
            w.bytes(bundle->anchor);
    }
    return hash(names.auth, w.out);
}

Hash32 issuance_digest(const std::optional<IssuanceBundle>& bundle) {
    DigestWriter w = digest("ZTxIdSAIssueHash");
    if (!bundle || bundle->actions.empty())
        return w.finish();
    DigestWriter actions = digest("ZTxIdIssuActHash");
    for (const auto& a : bundle->actions) {
        DigestWriter notes = digest("ZTxIdIAcNoteHash");
        for (const auto& n : a.notes)
            write_issue_note(notes, n);
        actions.bytes(a.asset_desc_hash);
        actions.bytes(notes.finish());
        actions.u8(a.finalize ? 1 : 0);
    }
    w.var_bytes(bundle->issuer);
    w.bytes(actions.finish());
    return w.finish();
}

Hash32 v5_top(const Transaction& tx, const Hash32& transparent) {
    DigestWriter w(personal_with_branch("ZcashTxHash_", tx.consensus_branch_id));
    w.bytes(header_digest(tx));
    w.bytes(transparent);
    w.bytes(sapling_digest(tx));
    if (tx.version == 6) {
        w.bytes(actions_digest(tx.orchard, kOrchardV6));
        w.bytes(actions_digest(tx.ironwood, kIronwood));
        w.bytes(issuance_digest(tx.issuance));
    } else {
        w.bytes(actions_digest(tx.orchard, kOrchardV5));
    }
    return w.finish();
}

void require_v5(const Transaction& tx) {
    if (!tx.overwintered || (tx.version != 5 && tx.version != 6))
        throw TransactionFormatError("transaction version " + std::to_string(tx.version) +
                                     " has no digest here");
}

std::uint32_t version_group_of(std::uint32_t version) {
    switch (version) {
    case 3:
        return kV3VersionGroupId;
    case 4:
        return kV4VersionGroupId;
    case 5:
        return kV5VersionGroupId;
    default:
        return kV6VersionGroupId;
    }
}

bool known_version_group(std::uint32_t version, std::uint32_t group) {
    return group == version_group_of(version) || (version == 6 && group == kV6AssetVersionGroupId);
}

bool is_legacy(const Transaction& tx) {
    return tx.overwintered && (tx.version == 3 || tx.version == 4);
}

Hash32 sha256d(std::span<const std::uint8_t> data) {
    Hash32 once{}, twice{};
    SHA256(data.data(), data.size(), once.data());
    SHA256(once.data(), once.size(), twice.data());
    return twice;
}

bool defined_hash_type(std::uint8_t t) {
    const std::uint8_t base = t & ~kSighashAnyoneCanPay;
    return base >= kSighashAll && base <= kSighashSingle;
}

} // namespace

Bytes note_ciphertext(const OrchardAction& action) {
    Bytes out(action.enc_ciphertext.begin(), action.enc_ciphertext.end());
    if (action.enc_ciphertext_tail)
        out.insert(out.end(), action.enc_ciphertext_tail->begin(), action.enc_ciphertext_tail->end());
    return out;
}

std::span<const std::uint8_t> compact_note_ciphertext(const OrchardAction& action) {
    return std::span(action.enc_ciphertext)
        .first(action.enc_ciphertext_tail ? kAssetCompactCiphertextSize : kCompactCiphertextSize);
}

void set_note_ciphertext(OrchardAction& action, std::span<const std::uint8_t> ciphertext) {
    if (ciphertext.size() != kEncCiphertextSize && ciphertext.size() != kAssetEncCiphertextSize)
        throw std::invalid_argument("an encrypted note of " + std::to_string(ciphertext.size()) + " bytes");
    std::copy_n(ciphertext.begin(), kEncCiphertextSize, action.enc_ciphertext.begin());
    if (ciphertext.size() == kAssetEncCiphertextSize)
        std::copy_n(ciphertext.begin() + kEncCiphertextSize, kAssetEncCiphertextSize - kEncCiphertextSize,
                    action.enc_ciphertext_tail.emplace().begin());
    else
        action.enc_ciphertext_tail.reset();
}

bool Transaction::is_coinbase() const {
    return vin.size() == 1 && vin[0].prevout.hash == Hash32{} && vin[0].prevout.index == 0xffffffff;
}

namespace {

// Reads one transaction from the front of the reader's bytes, leaving what follows it.
Transaction read_one(Reader& r, std::uint32_t branch_id) {
    Transaction tx;
    const std::uint32_t header = r.u32("header");
    tx.overwintered = (header >> 31) != 0;
    tx.version = header & 0x7fffffff;
    tx.consensus_branch_id = branch_id;
    if (!tx.overwintered || tx.version < 3 || tx.version > 6)
        throw TransactionFormatError("unsupported transaction version " + std::to_string(tx.version));
    tx.version_group_id = r.u32("version group id");
    if (!known_version_group(tx.version, tx.version_group_id))
        throw TransactionFormatError("unknown version group id");
    if (tx.version < 5) {
        read_legacy(r, tx);
        return tx;
    }
    tx.consensus_branch_id = r.u32("consensus branch id");
    tx.lock_time = r.u32("lock time");
    tx.expiry_height = r.u32("expiry height");
    read_transparent(r, tx);
    read_sapling_v5(r, tx);
    // v6 defines the cross-address bit of the flags.
    const std::uint8_t flag_mask = tx.version == 6 ? 0x07 : 0x03;
    tx.orchard = read_actions(r, "Orchard", flag_mask, tx.asset_form());
    if (tx.version == 6) {
        // Issued assets live in the Orchard pool only.
        tx.ironwood = read_actions(r, "Ironwood", flag_mask, false);
        tx.issuance = read_issuance(r);
    }
    return tx;
}

} // namespace

Transaction read_transaction(std::span<const std::uint8_t> bytes, std::uint32_t branch_id) {
    Reader r(bytes);
    Transaction tx = read_one(r, branch_id);
    if (r.remaining() != 0)
        throw TransactionFormatError("bytes after the transaction");
    return tx;
}

Transaction read_transaction(std::span<const std::uint8_t> bytes, std::uint32_t branch_id, std::size_t& consumed) {
    Reader r(bytes);
    Transaction tx = read_one(r, branch_id);
    consumed = bytes.size() - r.remaining();
    return tx;
}

Bytes write_transaction(const Transaction& tx) {
    if (!tx.overwintered || tx.version < 3 || tx.version > 6)
        throw TransactionFormatError("unsupported transaction version " + std::to_string(tx.version));
    Writer w;
    w.u32(tx.header());
    w.u32(tx.version_group_id);
    if (tx.version < 5) {
        write_legacy(w, tx);
        return std::move(w.out);
    }
    w.u32(tx.consensus_branch_id);
    w.u32(tx.lock_time);
    w.u32(tx.expiry_height);
    write_transparent(w, tx);
    write_sapling_v5(w, tx.sapling);
    write_actions(w, tx.orchard, tx.asset_form());
    if (tx.version == 6) {
        write_actions(w, tx.ironwood, false);
        write_issuance(w, tx.issuance);
    } else if (tx.ironwood || tx.issuance) {
        throw TransactionFormatError("Ironwood and issuance bundles need a v6 transaction");
    }
    return std::move(w.out);
}

Hash32 txid(const Transaction& tx) {
    if (is_legacy(tx))
        return sha256d(write_transaction(tx));
    require_v5(tx);
    return v5_top(tx, transparent_digest(tx));
}

Hash32 auth_digest(const Transaction& tx) {
    if (is_legacy(tx)) {
        Hash32 none;
        none.fill(0xff);
        return none;
    }
    require_v5(tx);
    Writer scripts;
    for (const auto& in : tx.vin)
        scripts.var_bytes(in.script_sig);
    const bool v6 = tx.version == 6;
    Writer sapling;
    if (tx.sapling && !(tx.sapling->spends.empty() && tx.sapling->outputs.empty())) {
        for (const auto& s : tx.sapling->spends)
            sapling.bytes(s.zkproof);
        for (const auto& s : tx.sapling->spends)
            sapling.bytes(s.spend_auth_sig);
        for (const auto& o : tx.sapling->outputs)
            sapling.bytes(o.zkproof);
        sapling.bytes(tx.sapling->binding_sig);
        if (v6 && !tx.sapling->spends.empty())
            sapling.bytes(tx.sapling->spends.front().anchor);
    }
    Writer w;
    w.bytes(hash("ZTxAuthTransHash", scripts.out));
    w.bytes(hash(v6 ? "ZTxAuthSapliH_v6" : "ZTxAuthSapliHash", sapling.out));
    if (v6) {
        w.bytes(actions_auth_digest(tx.orchard, kOrchardV6));
        w.bytes(actions_auth_digest(tx.ironwood, kIronwood));
        Writer issuance;
        if (tx.issuance && !tx.issuance->actions.empty())
            write_issuance_auth(issuance, *tx.issuance);
        w.bytes(hash("ZTxAuthZSAOrHash", issuance.out));
    } else {
        w.bytes(actions_auth_digest(tx.orchard, kOrchardV5));
    }
    return hash(personal_with_branch("ZTxAuthHash_", tx.consensus_branch_id), w.out);
}

Hash32 signature_digest(const Transaction& tx, std::uint8_t hash_type, std::optional<std::size_t> input,
                        const SpentOutputs& spent) {
    require_v5(tx);
    if (!defined_hash_type(hash_type))
        throw std::invalid_argument("undefined hash type");
    if (!input && hash_type != kSighashAll)
        throw std::invalid_argument("a shielded signature commits with SIGHASH_ALL");
    if (tx.vin.empty() || tx.is_coinbase()) {
        if (input)
            throw std::invalid_argument("no transparent input to sign");
        return v5_top(tx, transparent_digest(tx));
    }
    if (input && *input >= tx.vin.size())
        throw std::invalid_argument("input out of range");
    if (spent.amounts.size() != tx.vin.size() || spent.script_pubkeys.size() != tx.vin.size())
        throw std::invalid_argument("spent outputs do not match the inputs");
    const bool anyone = (hash_type & kSighashAnyoneCanPay) != 0;
    const std::uint8_t base = hash_type & 0x1f;
    if (input && base == kSighashSingle && *input >= tx.vout.size())
        throw std::invalid_argument("SIGHASH_SINGLE without a corresponding output");

    Writer amounts, scripts;
    if (!anyone) {
        for (const auto a : spent.amounts)
            amounts.i64(a);
        for (const auto& s : spent.script_pubkeys)
            scripts.var_bytes(s);
    }
    Hash32 outputs;
    if (base == kSighashSingle)
        outputs = outputs_digest(std::span(tx.vout).subspan(*input, 1));
    else if (base == kSighashNone)
        outputs = hash("ZTxIdOutputsHash", {});
    else
        outputs = outputs_digest(tx.vout);
    // A shielded signature over a transaction with transparent inputs commits to no input of its own.
    Writer txin;
    if (input) {
        const auto& in = tx.vin[*input];
        write_outpoint(txin, in.prevout);
        txin.i64(spent.amounts[*input]);
        txin.var_bytes(spent.script_pubkeys[*input]);
        txin.u32(in.sequence);
    }

    Writer w;
    w.u8(hash_type);
    w.bytes(anyone ? hash("ZTxIdPrevoutHash", {}) : prevouts_digest(tx));
    w.bytes(hash("ZTxTrAmountsHash", amounts.out));
    w.bytes(hash("ZTxTrScriptsHash", scripts.out));
    w.bytes(anyone ? hash("ZTxIdSequencHash", {}) : sequence_digest(tx));
    w.bytes(outputs);
    w.bytes(hash("Zcash___TxInHash", txin.out));
    return v5_top(tx, hash("ZTxIdTranspaHash", w.out));
}

BlockHeader read_block_header(std::span<const std::uint8_t> bytes, std::size_t& consumed) {
    Reader r(bytes);
    BlockHeader h;
    h.version = std::int32_t(r.u32("block version"));
    r.fill(h.prev_block, "previous block hash");
    r.fill(h.merkle_root, "merkle root");
    r.fill(h.commitments, "block commitments");
    h.time = r.u32("block time");
    h.bits = r.u32("block bits");
    r.fill(h.nonce, "block nonce");
    h.solution = r.var_bytes("Equihash solution");
    consumed = bytes.size() - r.remaining();
    return h;
}

Bytes write_block_header(const BlockHeader& h) {
    Writer w;
    w.u32(std::uint32_t(h.version));
    w.bytes(h.prev_block);
    w.bytes(h.merkle_root);
    w.bytes(h.commitments);
    w.u32(h.time);
    w.u32(h.bits);
    w.bytes(h.nonce);
    w.var_bytes(h.solution);
    return std::move(w.out);
}

Hash32 block_hash(const BlockHeader& header) {
    return sha256d(write_block_header(header));
}

Hash32 legacy_signature_digest(const Transaction& tx, std::uint32_t hash_type,
                               const std::optional<LegacyInput>& input) {
    if (!is_legacy(tx))
        throw std::invalid_argument("not a v3 or v4 transaction");
    if (input && input->index >= tx.vin.size())
        throw std::invalid_argument("input out of range");
    const bool anyone = (hash_type & kSighashAnyoneCanPay) != 0;
    const std::uint32_t base = hash_type & 0x1f;
    const Hash32 zero{};

    Writer prevouts, sequences, outputs;
    for (const auto& in : tx.vin) {
        write_outpoint(prevouts, in.prevout);
        sequences.u32(in.sequence);
    }
    if (base != kSighashSingle && base != kSighashNone)
        for (const auto& out : tx.vout)
            write_txout(outputs, out);
    else if (base == kSighashSingle && input && input->index < tx.vout.size())
        write_txout(outputs, tx.vout[input->index]);
    const bool with_outputs = (base != kSighashSingle && base != kSighashNone) ||
                              (base == kSighashSingle && input && input->index < tx.vout.size());

    Writer w;
    w.u32(tx.header());
    w.u32(tx.version_group_id);
    w.bytes(anyone ? zero : hash("ZcashPrevoutHash", prevouts.out));
    w.bytes(anyone || base == kSighashSingle || base == kSighashNone
                ? zero
                : hash("ZcashSequencHash", sequences.out));
    w.bytes(with_outputs ? hash("ZcashOutputsHash", outputs.out) : zero);
    if (tx.joinsplits.empty()) {
        w.bytes(zero);
    } else {
        Writer js;
        for (const auto& j : tx.joinsplits)
            js.bytes(j.bytes);
        js.bytes(tx.joinsplit_pubkey);
        w.bytes(hash("ZcashJSplitsHash", js.out));
    }
    const bool sapling = tx.sapling && (!tx.sapling->spends.empty() || !tx.sapling->outputs.empty());
    if (tx.version == 4) {
        Writer spends, outs;
        if (sapling) {
            for (const auto& s : tx.sapling->spends)
                write_spend_v4(spends, s, false);
            for (const auto& o : tx.sapling->outputs)
                write_output_v4(outs, o);
        }
        w.bytes(spends.out.empty() ? zero : hash("ZcashSSpendsHash", spends.out));
        w.bytes(outs.out.empty() ? zero : hash("ZcashSOutputHash", outs.out));
    }
    w.u32(tx.lock_time);
    w.u32(tx.expiry_height);
    if (tx.version == 4)
        w.i64(sapling ? tx.sapling->value_balance : 0);
    w.u32(hash_type);
    if (input) {
        const auto& in = tx.vin[input->index];
        write_outpoint(w, in.prevout);
        w.var_bytes(input->script_code);
        w.i64(input->amount);
        w.u32(in.sequence);
    }
    return hash(personal_with_branch("ZcashSigHash", tx.consensus_branch_id), w.out);
}

} // namespace zcash_protocol
