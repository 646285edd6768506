#include "sync/writer.h"

#include "db/schema.h"
#include "init/log.h"

#include "zcash_protocol/keys.h"

#include <string>
#include <type_traits>

namespace zenvik::sync {

namespace types = zcash_trees::types;

struct WriterState::Keys {
    std::optional<zcash_protocol::SaplingDiversifiableFullViewingKey> sapling;
    std::optional<zcash_protocol::OrchardFullViewingKey> orchard;
};

WriterState::WriterState() = default;
WriterState::~WriterState() = default;

std::optional<std::uint64_t> WriterState::diversifier_index(db::Connection& c, std::uint32_t account,
                                                            std::uint8_t pool, std::uint8_t scope,
                                                            const std::vector<std::uint8_t>& diversifier) {
    auto& keys = m_keys[account];
    if (!keys) {
        keys = std::make_unique<Keys>();
        // A key that does not decode resolves nothing: its notes keep no index.
        try {
            auto s = c.prepare("SELECT xvk FROM sapling_accounts WHERE account = ?");
            s.bind(1, account);
            if (s.step())
                keys->sapling = zcash_protocol::SaplingDiversifiableFullViewingKey::from_bytes(s.blob(0));
        } catch (const zcash_protocol::KeyError&) {
        }
        try {
            auto s = c.prepare("SELECT xvk FROM orchard_accounts WHERE account = ?");
            s.bind(1, account);
            if (s.step())
                keys->orchard = zcash_protocol::OrchardFullViewingKey::from_bytes(s.blob(0));
        } catch (const zcash_protocol::KeyError&) {
        }
    }
    if (pool == 1 && keys->sapling)
        return db::resolve_sapling_diversifier_index(*keys->sapling, scope, diversifier);
    if ((pool == 2 || pool == 3) && keys->orchard)
        return db::resolve_orchard_diversifier_index(*keys->orchard, scope, diversifier);
    return std::nullopt;
}

namespace {

std::optional<std::int64_t> transaction_id(db::Connection& c, std::uint32_t account, const types::Bytes& txid) {
    auto s = c.prepare("SELECT id_tx FROM transactions WHERE account = ? AND txid = ?");
    s.bind_all(account, txid);
    if (!s.step())
        return std::nullopt;
    return s.i64(0);
}

std::optional<std::int64_t> note_id(db::Connection& c, std::uint32_t account, const types::Bytes& cmx) {
    auto s = c.prepare("SELECT id_note FROM notes WHERE account = ? AND cmx = ?");
    s.bind_all(account, cmx);
    if (!s.step())
        return std::nullopt;
    return s.i64(0);
}

void store(db::Connection& c, WriterState&, const types::BlockHeader& h) {
    c.prepare("INSERT OR IGNORE INTO headers(height, hash, time) VALUES (?, ?, ?)")
        .bind_all(h.height, h.hash, h.time)
        .run();
    c.prepare("UPDATE transactions SET time = ? WHERE height = ?").bind_all(h.time, h.height).run();
}

void store(db::Connection& c, WriterState&, const types::Transaction& t) {
    c.prepare("INSERT OR IGNORE INTO transactions(account, txid, height, time) VALUES (?, ?, ?, ?)")
        .bind_all(t.account, t.txid, t.height, t.time)
        .run();
}

// The asset row of an issued-asset note. Without one the note would count as ZEC, so an asset whose issuance
// this database never saw (issued below the account's birth, say) gets a row known by its base alone: the
// base stands in for its description hash and its issuer key is empty (a real one is 33 bytes) until an
// issuance of it fills both in.
std::int64_t asset_of(db::Connection& c, const types::Bytes& asset_base, std::uint32_t height) {
    auto s = c.prepare("SELECT id_asset FROM assets WHERE asset_base = ?");
    s.bind(1, asset_base);
    if (s.step())
        return s.i64(0);
    c.prepare("INSERT INTO assets(asset_desc_hash, ik, asset_base, finalized, first_seen_height) "
              "VALUES (?, zeroblob(0), ?, 0, ?)")
        .bind_all(asset_base, asset_base, height)
        .run();
    return c.last_insert_rowid();
}

void store(db::Connection& c, WriterState& state, const types::Note& n) {
    const auto tx = transaction_id(c, n.account, n.txid);
    if (!tx)
        throw bridge::EngineError("No transaction stored for the note at height " + std::to_string(n.height));
    std::optional<std::int64_t> asset;
    if (!n.asset_base.empty())
        asset = asset_of(c, n.asset_base, n.height);
    std::optional<std::int64_t> dindex;
    if (const auto index = state.diversifier_index(c, n.account, n.pool, n.scope, n.diversifier))
        dindex = static_cast<std::int64_t>(*index);
    c.prepare("INSERT OR IGNORE INTO notes(account, height, pool, scope, nullifier, tx, value, cmx, position, "
              "diversifier, rcm, rho, id_asset, diversifier_index) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind_all(n.account, n.height, std::int64_t(n.pool), std::int64_t(n.scope), n.nf, *tx,
                  static_cast<std::int64_t>(n.value), n.cmx, n.position, n.diversifier, n.rcm, n.rho, asset, dindex)
        .run();
}

void store(db::Connection& c, WriterState&, const types::Issuance& i) {
    c.prepare("INSERT OR IGNORE INTO assets(asset_desc_hash, ik, asset_base, finalized, first_seen_height) "
              "VALUES (?, ?, ?, ?, ?)")
        .bind_all(i.asset_desc_hash, i.ik, i.asset_base, i.finalized, i.height)
        .run();
    // A row made for a note before any issuance of its asset was seen.
    c.prepare("UPDATE assets SET asset_desc_hash = ?, ik = ?, first_seen_height = MIN(first_seen_height, ?) "
              "WHERE asset_base = ? AND length(ik) = 0")
        .bind_all(i.asset_desc_hash, i.ik, i.height, i.asset_base)
        .run();
    if (i.finalized)
        c.prepare("UPDATE assets SET finalized = 1 WHERE asset_base = ?").bind_all(i.asset_base).run();
}

void store(db::Connection& c, WriterState&, const types::WitnessUpdate& w) {
    const auto note = note_id(c, w.account, w.cmx);
    if (!note)
        throw bridge::EngineError("No note stored for the witness at height " + std::to_string(w.height));
    c.prepare("INSERT OR REPLACE INTO witnesses(account, note, height, witness) VALUES (?, ?, ?, ?)")
        .bind_all(w.account, *note, w.height, w.witness.encode())
        .run();
}

void store(db::Connection& c, WriterState&, const types::Checkpoint& p) {
    auto s = c.prepare("UPDATE sync_heights SET height = ?1 WHERE account = ?2 AND pool = ?3");
    for (const auto account : p.accounts) {
        s.bind_all(p.height, account, std::int64_t(p.pool)).run();
        s.reset();
    }
}

void store(db::Connection& c, WriterState&, const types::Spend& sp) {
    const auto& u = sp.utxo;
    const auto note = note_id(c, u.account, u.cmx);
    if (!note)
        throw bridge::EngineError("No note stored for a spend");
    auto s = c.prepare("SELECT id_tx, height FROM transactions WHERE txid = ? AND account = ?");
    s.bind_all(u.txid, u.account);
    if (!s.step())
        throw bridge::EngineError("No transaction stored for a spend");
    // Spends are stored negated, so that a balance is a plain sum of notes and spends.
    c.prepare("INSERT OR IGNORE INTO spends(id_note, height, account, pool, tx, value) VALUES (?, ?, ?, ?, ?, ?)")
        .bind_all(*note, s.i64(1), u.account, std::int64_t(u.pool), s.i64(0), -static_cast<std::int64_t>(u.value))
        .run();
}

void store(db::Connection& c, WriterState&, const types::Rewind& r) {
    std::optional<std::uint32_t> lowest;
    for (const auto account : r.accounts) {
        const auto target = highest_checkpoint_below(c, account, r.height);
        if (!target)
            throw DeepReorganisation();
        log::emit(log::Level::info, "zenvik::sync", "Rewinding for a reorganisation",
                  {log::field("account", static_cast<long long>(account)),
                   log::field("height", static_cast<long long>(*target))});
        roll_back_account(c, account, *target);
        lowest = lowest ? std::min(*lowest, *target) : *target;
    }
    // The header an account outside the rewind stands on stays: its next pass compares with it, and so
    // finds the change for itself.
    if (lowest)
        c.prepare("DELETE FROM headers WHERE height > ?1 AND height NOT IN "
                  "(SELECT height FROM sync_heights WHERE height > ?1)")
            .bind_all(*lowest)
            .run();
}

void store(db::Connection&, WriterState&, const types::Commit&) {}
void store(db::Connection&, WriterState&, const types::SyncError&) {}

} // namespace

std::optional<std::uint32_t> highest_checkpoint_below(db::Connection& c, std::uint32_t account, std::uint32_t h) {
    // A height qualifies when its header is stored and every shielded note the account held there (received
    // at or below it, not spent at or below it) has its witness at that height: a pass can start after it.
    auto s = c.prepare(
        "SELECT hd.height FROM headers hd WHERE hd.height < ?1 AND NOT EXISTS ("
        "  SELECT 1 FROM notes n WHERE n.account = ?2 AND n.pool IN (1, 2, 3) AND n.height <= hd.height"
        "  AND NOT EXISTS (SELECT 1 FROM spends s WHERE s.id_note = n.id_note AND s.height <= hd.height)"
        "  AND NOT EXISTS (SELECT 1 FROM witnesses w WHERE w.note = n.id_note AND w.height = hd.height)"
        ") ORDER BY hd.height DESC LIMIT 1");
    s.bind_all(h, account);
    if (!s.step())
        return std::nullopt;
    return s.u32(0);
}

void handle_message(db::Connection& c, WriterState& state, const RuzeSyncMessage& message) {
    std::visit([&](const auto& record) { store(c, state, record); }, message);
}

boost::asio::awaitable<WriterOutcome>
run_writer(db::Connection& c, ruze::MessageReceiver messages,
           std::function<void(std::uint32_t, std::uint32_t)> committed) {
    WriterOutcome outcome;
    WriterState state;
    std::vector<RuzeSyncMessage> kept;
    auto store_kept = [&] {
        if (kept.empty())
            return;
        std::optional<types::BlockHeader> last_header;
        std::optional<std::uint32_t> checkpoint;
        bool rewound = false;
        db::in_transaction(c, [&] {
            for (const auto& m : kept) {
                handle_message(c, state, m);
                if (const auto* h = std::get_if<types::BlockHeader>(&m))
                    last_header = *h;
                else if (const auto* p = std::get_if<types::Checkpoint>(&m))
                    checkpoint = checkpoint ? std::max(*checkpoint, p->height) : p->height;
                else if (std::holds_alternative<types::Rewind>(m))
                    rewound = true;
            }
        });
        kept.clear();
        if (checkpoint)
            outcome.checkpoint = outcome.checkpoint ? std::max(*outcome.checkpoint, *checkpoint) : *checkpoint;
        outcome.rewound = outcome.rewound || rewound;
        if (last_header && committed)
            committed(last_header->height, last_header->time);
    };
    try {
        for (;;) {
            auto receive = messages.next();
            auto next = co_await std::move(receive);
            if (!next)
                break;
            if (const auto* error = std::get_if<types::SyncError>(&*next)) {
                kept.clear();
                outcome.error = std::make_exception_ptr(*error);
                co_return outcome;
            }
            const bool commit = std::holds_alternative<types::Commit>(*next);
            kept.push_back(std::move(*next));
            if (commit)
                store_kept();
        }
        store_kept();
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

} // namespace zenvik::sync
