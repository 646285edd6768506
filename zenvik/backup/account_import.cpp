#include "backup/account_io.h"
#include "backup/zstd_frame.h"

#include "bridge/wire.h"
#include "init/log.h"
#include "io/document.h"
#include "ruze/issuance.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

namespace zenvik::io {

namespace {

void info(const std::string& line) {
    log::emit(log::Level::info, "zenvik::io", line);
}

using IdMap = std::unordered_map<std::uint32_t, std::uint32_t>;

std::optional<std::uint32_t> lookup(const IdMap& map, const std::optional<std::uint32_t>& id) {
    if (!id)
        return std::nullopt;
    const auto it = map.find(*id);
    if (it == map.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::vector<std::uint8_t>> bytes(const std::optional<HexBytes>& h) {
    if (!h)
        return std::nullopt;
    return h->bytes;
}
// Unsigned amounts go into their columns as the signed 64-bit integer of the same bits.
std::int64_t bits(std::uint64_t v) {
    return static_cast<std::int64_t>(v);
}

// An id is the key of its renumbering map: a document naming one row twice could not say which of
// the two new rows a later reference means, so it is refused.
void remember(IdMap& map, std::uint32_t id, std::uint32_t new_id, const char* what) {
    if (!map.emplace(id, new_id).second)
        throw bridge::EngineError(std::string("the backup lists ") + what + " " + std::to_string(id) +
                                  " twice");
}

std::uint32_t new_id(db::Connection& c) {
    return static_cast<std::uint32_t>(c.last_insert_rowid());
}

// Reuses one prepared statement for every row of its kind.
struct Insert {
    db::Statement s;
    template <class... Ts> void run(const Ts&... values) {
        s.reset();
        s.bind_all(values...);
        s.run();
    }
};

class Importer {
public:
    Importer(db::Connection& c, const IOAccount& doc) : m_c(c), m_doc(doc) {}

    void run() {
        m_c.exec("UPDATE accounts SET position = position + 1");
        import_categories();
        import_assets();
        const std::optional<std::uint32_t> folder = find_or_create_folder();
        import_account_row(folder);

        info("Importing transparent key");
        import_keys("transparent_accounts", m_doc.tkeys);
        info("Importing sapling key");
        import_keys("sapling_accounts", m_doc.skeys);
        info("Importing orchard key");
        import_keys("orchard_accounts", m_doc.okeys);

        info("Importing transparent addresses");
        import_transparent_addresses();
        info("Importing sync heights");
        {
            Insert ins{m_c.prepare("INSERT INTO sync_heights(account, pool, height) VALUES (?, ?, ?)")};
            for (const auto& h : m_doc.sync_heights)
                ins.run(m_account, h.pool, h.height);
        }
        info("Importing transactions");
        import_transactions();
        info("Importing spends");
        import_spends();
        info("Importing user memos");
        import_user_memos();
        info("Importing checkpoints");
        import_checkpoints();
        import_dkg();
    }

private:
    void import_categories() {
        // The name is unique: an existing category keeps its row and its income flag.
        Insert ins{m_c.prepare("INSERT OR IGNORE INTO categories(name, income) VALUES (?, ?)")};
        auto find = m_c.prepare("SELECT id_category FROM categories WHERE name = ?");
        for (const auto& category : m_doc.categories) {
            ins.run(category.name, category.income);
            find.reset();
            find.bind(1, category.name);
            if (!find.step())
                throw db::NoRows();
            remember(m_categories, category.id_category, find.u32(0), "category");
        }
    }

    void import_assets() {
        Insert ins{m_c.prepare("INSERT OR IGNORE INTO assets(asset_desc_hash, ik, asset_base, finalized, "
                               "first_seen_height) VALUES (?, ?, ?, ?, ?)")};
        auto find = m_c.prepare("SELECT id_asset FROM assets WHERE asset_desc_hash = ?1 AND ik = ?2");
        for (const auto& asset : m_doc.assets) {
            ins.run(asset.asset_desc_hash.bytes, asset.ik.bytes, asset.asset_base.bytes, asset.finalized,
                    asset.first_seen_height);
            find.reset();
            find.bind_all(asset.asset_desc_hash.bytes, asset.ik.bytes);
            const auto id = find.step() ? find.u32(0) : matching_base(asset);
            remember(m_assets, asset.id_asset, id, "asset");
        }
    }

    // A row known only by its asset base (a note of the asset was stored before any issuance of it was seen)
    // has an empty issuer key. It matches the other side's row of the same base, and a real row completes it
    // as an issuance would. Two real rows of one base still refuse the import.
    std::uint32_t matching_base(const IOAsset& asset) {
        auto s = m_c.prepare("SELECT id_asset, length(ik) FROM assets WHERE asset_base = ?");
        s.bind(1, asset.asset_base.bytes);
        if (!s.step())
            throw db::NoRows();
        const auto id = s.u32(0);
        const bool stored_is_placeholder = s.i64(1) == 0;
        if (asset.ik.bytes.empty())
            return id;
        if (!stored_is_placeholder || !issues_base(asset))
            throw db::NoRows();
        m_c.prepare("UPDATE assets SET asset_desc_hash = ?, ik = ?, finalized = max(finalized, ?), "
                    "first_seen_height = min(first_seen_height, ?) WHERE id_asset = ?")
            .bind_all(asset.asset_desc_hash.bytes, asset.ik.bytes, asset.finalized, asset.first_seen_height,
                      id)
            .run();
        return id;
    }

    // The file's issuer key and description hash replace the placeholder's only when they are what gives its
    // base, and the key has the length of one (a scheme byte and a 32-byte BIP-340 key).
    static bool issues_base(const IOAsset& asset) {
        const auto& ik = asset.ik.bytes;
        const auto& desc = asset.asset_desc_hash.bytes;
        if (ik.size() != 33 || desc.size() != 32 || asset.asset_base.bytes.size() != 32)
            return false;
        const auto base = ruze::asset_base_of(ik, std::span<const std::uint8_t, 32>(desc.data(), 32));
        return std::equal(base.begin(), base.end(), asset.asset_base.bytes.begin());
    }

    std::optional<std::uint32_t> find_or_create_folder() {
        if (m_doc.folder.empty())
            return std::nullopt;
        auto find = m_c.prepare("SELECT id_folder FROM folders WHERE name = ? ORDER BY id_folder LIMIT 1");
        find.bind(1, m_doc.folder);
        if (find.step())
            return find.u32(0);
        m_c.prepare("INSERT INTO folders(name) VALUES (?)").bind_all(m_doc.folder).run();
        return new_id(m_c);
    }

    void import_account_row(const std::optional<std::uint32_t>& folder) {
        m_c.prepare(
               "INSERT INTO accounts(name, seed, passphrase, seed_fingerprint, aindex, dindex, def_dindex, "
               "icon, birth, folder, position, use_internal, hidden, saved, enabled, internal, hw) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?)")
            .bind_all(m_doc.name, m_doc.seed, m_doc.passphrase, bytes(m_doc.seed_fingerprint), m_doc.aindex,
                      m_doc.dindex, m_doc.def_dindex, bytes(m_doc.icon), m_doc.birth, folder,
                      m_doc.use_internal, m_doc.hidden, m_doc.saved, m_doc.enabled, m_doc.internal, m_doc.hw)
            .run();
        m_account = new_id(m_c);
    }

    void import_keys(const char* table, const std::optional<IOKeys>& keys) {
        if (!keys)
            return;
        m_c.prepare(std::string("INSERT INTO ") + table + "(account, xsk, xvk) VALUES (?, ?, ?)")
            .bind_all(m_account, bytes(keys->xsk), keys->xvk.bytes)
            .run();
    }

    void import_transparent_addresses() {
        // The document's flag is kept: an address of an uncompressed key must stay matched to its key.
        Insert ins{m_c.prepare("INSERT INTO transparent_address_accounts(account, scope, dindex, sk, pk, "
                               "address, uncompressed) VALUES (?, ?, ?, ?, ?, ?, ?)")};
        for (const auto& a : m_doc.taddrs) {
            ins.run(m_account, a.scope, a.dindex, bytes(a.sk), a.pk.bytes, a.address, a.uncompressed);
            remember(m_taddresses, a.id_taddress, new_id(m_c), "transparent address");
        }
    }

    void import_transactions() {
        Insert tx_ins{
            m_c.prepare("INSERT INTO transactions(account, txid, height, time, details, tpe, value, fee, "
                        "price, category) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")};
        Insert note_ins{
            m_c.prepare("INSERT INTO notes(tx, height, account, pool, scope, nullifier, value, cmx, "
                        "taddress, position, diversifier, rcm, rho, locked, id_asset) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")};
        Insert output_ins{m_c.prepare("INSERT INTO outputs(tx, height, account, pool, value, address, vout) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?)")};
        Insert memo_ins{
            m_c.prepare("INSERT INTO memos(account, height, tx, pool, vout, note, output, memo_text, "
                        "memo_bytes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")};
        Insert memo_link{m_c.prepare("UPDATE memos SET output = ? WHERE id_memo = ?")};

        for (const auto& tx : m_doc.transactions) {
            tx_ins.run(m_account, tx.txid.bytes, tx.height, tx.time, tx.details, tx.tpe, tx.value,
                       bits(tx.fee), tx.price, lookup(m_categories, tx.category));
            const std::uint32_t id_tx = new_id(m_c);
            remember(m_txs, tx.id_tx, id_tx, "transaction");

            // A memo row that belongs to both a note and an output of this transaction is listed with each;
            // it is written once, with both references.
            struct NoteMemo {
                std::uint32_t id_memo;
                const std::optional<std::string>* text;
                const std::optional<HexBytes>* bytes;
            };
            std::map<std::tuple<std::uint8_t, std::uint32_t>, NoteMemo> note_memos;

            for (const auto& n : tx.notes) {
                note_ins.run(id_tx, n.height, m_account, n.pool, n.scope, n.nullifier.bytes, bits(n.value),
                             bytes(n.cmx), lookup(m_taddresses, n.taddress), n.position, bytes(n.diversifier),
                             bytes(n.rcm), bytes(n.rho), n.locked, lookup(m_assets, n.id_asset));
                const std::uint32_t id_note = new_id(m_c);
                remember(m_notes, n.id_note, id_note, "note");
                if (n.vout) {
                    memo_ins.run(m_account, n.height, id_tx, n.pool, *n.vout, id_note, db::Null{},
                                 n.memo_text, bytes(n.memo_bytes));
                    note_memos[{n.pool, *n.vout}] = NoteMemo{new_id(m_c), &n.memo_text, &n.memo_bytes};
                }
            }
            for (const auto& o : tx.outputs) {
                output_ins.run(id_tx, o.height, m_account, o.pool, bits(o.value), o.address, o.vout);
                const std::uint32_t id_output = new_id(m_c);
                if (!o.memo_bytes)
                    continue;
                const auto same = note_memos.find({o.pool, o.vout});
                if (same != note_memos.end() && *same->second.text == o.memo_text &&
                    *same->second.bytes == o.memo_bytes) {
                    memo_link.run(id_output, same->second.id_memo);
                    continue;
                }
                memo_ins.run(m_account, o.height, id_tx, o.pool, o.vout, db::Null{}, id_output, o.memo_text,
                             o.memo_bytes->bytes);
            }
        }
    }

    void import_spends() {
        Insert ins{m_c.prepare(
            "INSERT INTO spends(id_note, tx, height, account, pool, value) VALUES (?, ?, ?, ?, ?, ?)")};
        for (const auto& tx : m_doc.transactions) {
            const auto id_tx = m_txs.find(tx.id_tx);
            if (id_tx == m_txs.end())
                throw bridge::EngineError("new_id_tx not found");
            for (const auto& s : tx.spends) {
                const auto id_note = m_notes.find(s.id_note);
                if (id_note == m_notes.end())
                    throw bridge::EngineError("new_id_note not found");
                ins.run(id_note->second, id_tx->second, s.height, m_account, s.pool, bits(s.value));
            }
        }
    }

    void import_user_memos() {
        Insert ins{
            m_c.prepare("INSERT OR REPLACE INTO user_memos(account, txid, user_memo) SELECT ?1, txid, ?3 "
                        "FROM transactions WHERE id_tx = ?2")};
        for (const auto& memo : m_doc.user_memos) {
            const auto id_tx = m_txs.find(memo.id_tx);
            if (id_tx != m_txs.end())
                ins.run(m_account, id_tx->second, memo.user_memo);
        }
    }

    void import_checkpoints() {
        // A header already stored at that height is kept as it is.
        Insert header{m_c.prepare("INSERT OR IGNORE INTO headers(height, hash, time) VALUES (?, ?, ?)")};
        Insert witness{
            m_c.prepare("INSERT INTO witnesses(account, height, note, witness) VALUES (?, ?, ?, ?)")};
        for (const auto& block : m_doc.blocks) {
            header.run(block.height, block.hash.bytes, block.time);
            for (const auto& w : block.witness) {
                const auto id_note = m_notes.find(w.note);
                if (id_note == m_notes.end())
                    throw bridge::EngineError("the witness at height " + std::to_string(w.height) +
                                              " names note " + std::to_string(w.note) +
                                              ", which the backup does not hold");
                witness.run(m_account, w.height, id_note->second, w.witness.bytes);
            }
        }
    }

    void import_dkg() {
        if (m_doc.dkg_params) {
            const auto& p = *m_doc.dkg_params;
            m_c.prepare(
                   "INSERT INTO dkg_params(account, id, n, t, seed, birth_height) VALUES (?, ?, ?, ?, ?, ?)")
                .bind_all(m_account, p.id, p.n, p.t, p.seed, p.birth)
                .run();
        }
        Insert ins{m_c.prepare(
            "INSERT INTO dkg_packages(account, public, round, from_id, data) VALUES (?, ?, ?, ?, ?)")};
        for (const auto& p : m_doc.dkg_packages)
            ins.run(m_account, p.is_public, p.round, p.from_id, p.data.bytes);
    }

    db::Connection& m_c;
    const IOAccount& m_doc;
    std::uint32_t m_account = 0;
    IdMap m_categories, m_assets, m_taddresses, m_txs, m_notes;
};

} // namespace

void import_account(db::Connection& c, std::span<const std::uint8_t> data) {
    const qvcommon::SecureString text = decompress_stream(data);
    if (!wire::is_valid_utf8(std::string_view(text.data(), text.size())))
        throw bridge::EngineError("the backup's text is not valid UTF-8");
    IOAccount doc = [&] {
        try {
            return read_document(std::string_view(text.data(), text.size()));
        } catch (const DocumentError& e) {
            throw bridge::EngineError(e.what());
        }
    }();
    const WipeSecretsOnExit wipe_doc(doc);
    if (doc.version > kDocumentVersion)
        throw bridge::EngineError("This backup was created by a newer app version. Please update.");

    info("Importing account " + doc.name);
    db::in_transaction(c, [&] { Importer(c, doc).run(); });
}

} // namespace zenvik::io
