#include "backup/account_io.h"
#include "backup/zstd_frame.h"

#include "init/log.h"
#include "io/document.h"

#include "qvcommon/bytes.h"

#include <limits>
#include <string>

namespace zenvik::io {

namespace {

void info(const std::string& line) {
    log::emit(log::Level::info, "zenvik::io", line);
}

HexBytes hex(const db::Statement& s, int col) {
    return HexBytes{s.blob(col)};
}
std::optional<HexBytes> opt_hex(const db::Statement& s, int col) {
    if (s.is_null(col))
        return std::nullopt;
    return hex(s, col);
}
std::optional<std::uint8_t> opt_u8(const db::Statement& s, int col) {
    if (s.is_null(col))
        return std::nullopt;
    return s.u8(col);
}
std::uint16_t u16(const db::Statement& s, int col) {
    const std::int64_t v = s.i64(col);
    if (v < 0 || v > std::numeric_limits<std::uint16_t>::max())
        throw db::DecodeError("column " + std::to_string(col) +
                              " does not read as an unsigned 16-bit integer");
    return static_cast<std::uint16_t>(v);
}
// Amounts are stored as signed 64-bit integers and carried as the unsigned number of the same bits.
std::uint64_t bits(const db::Statement& s, int col) {
    return static_cast<std::uint64_t>(s.i64(col));
}

std::optional<IOKeys> keys(db::Connection& c, const char* table, std::uint32_t account) {
    auto s = c.prepare(std::string("SELECT xsk, xvk FROM ") + table + " WHERE account = ?");
    s.bind(1, account);
    if (!s.step())
        return std::nullopt;
    return IOKeys{opt_hex(s, 0), hex(s, 1)};
}

void read_account_row(db::Connection& c, std::uint32_t account, IOAccount& doc) {
    auto s = c.prepare("SELECT a.id_account, a.name, a.seed, a.passphrase, a.seed_fingerprint, a.aindex, "
                       "a.dindex, a.def_dindex, a.icon, a.birth, a.position, a.use_internal, a.hidden, "
                       "a.saved, a.enabled, a.internal, a.hw, f.name FROM accounts a "
                       "LEFT JOIN folders f ON a.folder = f.id_folder WHERE a.id_account = ?");
    s.bind(1, account);
    if (!s.step())
        throw db::NoRows();
    doc.id_account = s.u32(0);
    doc.name = s.text(1);
    doc.seed = s.opt_text(2);
    doc.passphrase = s.text(3);
    doc.seed_fingerprint = opt_hex(s, 4);
    doc.aindex = s.u32(5);
    doc.dindex = s.u32(6);
    doc.def_dindex = s.u32(7);
    doc.icon = opt_hex(s, 8);
    doc.birth = s.u32(9);
    doc.position = s.u32(10);
    doc.use_internal = s.boolean(11);
    doc.hidden = s.boolean(12);
    doc.saved = s.boolean(13);
    doc.enabled = s.boolean(14);
    doc.internal = s.boolean(15);
    doc.hw = s.u8(16);
    doc.folder = s.text(17);
}

std::vector<IOBlock> read_blocks(db::Connection& c, std::uint32_t account) {
    std::vector<IOBlock> blocks;
    auto heights = c.prepare("SELECT DISTINCT height FROM witnesses WHERE account = ? ORDER BY height");
    heights.bind(1, account);
    auto header = c.prepare("SELECT hash, time FROM headers WHERE height = ?");
    auto witnesses = c.prepare("SELECT note, witness FROM witnesses WHERE account = ? AND height = ?");
    while (heights.step()) {
        IOBlock block;
        block.height = heights.u32(0);
        header.reset();
        header.bind(1, block.height);
        if (!header.step())
            throw db::NoRows();
        block.hash = hex(header, 0);
        block.time = header.u32(1);
        witnesses.reset();
        witnesses.bind_all(account, block.height);
        while (witnesses.step())
            block.witness.push_back(IOWitness{block.height, witnesses.u32(0), hex(witnesses, 1)});
        blocks.push_back(std::move(block));
    }
    return blocks;
}

void read_transaction_lists(db::Connection& c, std::vector<IOTransaction>& txs) {
    auto notes =
        c.prepare("SELECT n.id_note, n.height, n.account, n.pool, n.scope, n.nullifier, n.value, n.cmx, "
                  "n.taddress, n.position, n.diversifier, n.rcm, n.rho, n.locked, m.vout, n.id_asset, "
                  "m.memo_text, m.memo_bytes FROM notes n LEFT JOIN memos m ON n.id_note = m.note "
                  "WHERE n.tx = ?");
    auto outputs =
        c.prepare("SELECT o.id_output, o.account, o.height, o.pool, o.value, o.address, o.vout, "
                  "m.memo_text, m.memo_bytes FROM outputs o LEFT JOIN memos m ON o.id_output = m.output "
                  "WHERE o.tx = ?");
    auto spends = c.prepare("SELECT id_note, height, account, pool, value FROM spends WHERE tx = ?");
    for (auto& tx : txs) {
        notes.reset();
        notes.bind(1, tx.id_tx);
        while (notes.step()) {
            IONote n;
            n.id_note = notes.u32(0);
            n.height = notes.u32(1);
            n.account = notes.u32(2);
            n.pool = notes.u8(3);
            n.scope = opt_u8(notes, 4);
            n.nullifier = hex(notes, 5);
            n.value = bits(notes, 6);
            n.cmx = opt_hex(notes, 7);
            n.taddress = notes.opt_u32(8);
            n.position = notes.opt_u32(9);
            n.diversifier = opt_hex(notes, 10);
            n.rcm = opt_hex(notes, 11);
            n.rho = opt_hex(notes, 12);
            n.locked = notes.boolean(13);
            n.vout = notes.opt_u32(14);
            n.id_asset = notes.opt_u32(15);
            n.memo_text = notes.opt_text(16);
            n.memo_bytes = opt_hex(notes, 17);
            tx.notes.push_back(std::move(n));
        }
        outputs.reset();
        outputs.bind(1, tx.id_tx);
        while (outputs.step()) {
            IOOutput o;
            o.id_output = outputs.u32(0);
            o.account = outputs.u32(1);
            o.height = outputs.u32(2);
            o.pool = outputs.u8(3);
            o.value = bits(outputs, 4);
            o.address = outputs.text(5);
            o.vout = outputs.u32(6);
            o.memo_text = outputs.opt_text(7);
            o.memo_bytes = opt_hex(outputs, 8);
            tx.outputs.push_back(std::move(o));
        }
        spends.reset();
        spends.bind(1, tx.id_tx);
        while (spends.step())
            tx.spends.push_back(
                IOSpend{spends.u32(0), spends.u32(1), spends.u32(2), spends.u8(3), bits(spends, 4)});
    }
}

} // namespace

std::vector<std::uint8_t> export_account(db::Connection& c, std::uint32_t account) {
    IOAccount doc;
    const WipeSecretsOnExit wipe_doc(doc);
    info("Exporting account " + std::to_string(account));
    read_account_row(c, account, doc);
    doc.version = kDocumentVersion;

    info("Exporting transparent account");
    doc.tkeys = keys(c, "transparent_accounts", account);
    info("Exporting sapling account");
    doc.skeys = keys(c, "sapling_accounts", account);
    info("Exporting orchard account");
    doc.okeys = keys(c, "orchard_accounts", account);

    info("Exporting transparent addresses");
    {
        auto s = c.prepare("SELECT id_taddress, scope, dindex, sk, pk, address, uncompressed "
                           "FROM transparent_address_accounts WHERE account = ?");
        s.bind(1, account);
        while (s.step())
            doc.taddrs.push_back(
                TAddress{s.u32(0), s.u32(1), s.u32(2), opt_hex(s, 3), hex(s, 4), s.text(5), s.boolean(6)});
    }

    info("Exporting synch heights");
    {
        auto s = c.prepare("SELECT pool, height FROM sync_heights WHERE account = ?");
        s.bind(1, account);
        while (s.step())
            doc.sync_heights.push_back(SyncHeight{s.u8(0), s.u32(1), 0});
    }

    info("Exporting checkpoints");
    doc.blocks = read_blocks(c, account);

    info("Exporting assets");
    {
        auto s = c.prepare(
            "SELECT id_asset, asset_desc_hash, ik, asset_base, finalized, first_seen_height FROM assets");
        while (s.step())
            doc.assets.push_back(IOAsset{s.u32(0), hex(s, 1), hex(s, 2), hex(s, 3), s.boolean(4), s.u32(5)});
    }
    info("Exporting categories");
    {
        auto s = c.prepare("SELECT id_category, name, income FROM categories");
        while (s.step())
            doc.categories.push_back(IOCategory{s.u32(0), s.text(1), s.boolean(2)});
    }

    info("Exporting transactions");
    {
        auto s = c.prepare("SELECT id_tx, txid, height, time, details, tpe, value, fee, price, category "
                           "FROM transactions WHERE account = ?");
        s.bind(1, account);
        while (s.step()) {
            IOTransaction tx;
            tx.id_tx = s.u32(0);
            tx.txid = hex(s, 1);
            tx.height = s.u32(2);
            tx.time = s.u32(3);
            tx.details = s.boolean(4);
            tx.tpe = s.u8(5);
            tx.value = s.i64(6);
            tx.fee = bits(s, 7);
            tx.price = s.opt_f64(8);
            tx.category = s.opt_u32(9);
            doc.transactions.push_back(std::move(tx));
        }
    }
    read_transaction_lists(c, doc.transactions);

    {
        // The backup names a memo's transaction by its number among the transactions it carries.
        auto s = c.prepare("SELECT t.id_tx, u.user_memo FROM user_memos u JOIN transactions t ON t.txid = "
                           "u.txid AND t.account = u.account WHERE u.account = ?");
        s.bind(1, account);
        while (s.step())
            doc.user_memos.push_back(IOUserMemo{s.u32(0), s.text(1)});
    }
    {
        auto s = c.prepare("SELECT id, n, t, seed, birth_height FROM dkg_params WHERE account = ?");
        s.bind(1, account);
        if (s.step())
            doc.dkg_params = DKGParams{s.u8(0), s.u8(1), s.u8(2), s.text(3), s.u32(4)};
    }
    {
        auto s =
            c.prepare("SELECT account, public, round, from_id, data FROM dkg_packages WHERE account = ?");
        s.bind(1, account);
        while (s.step())
            doc.dkg_packages.push_back(DKGPackage{s.u32(0), s.boolean(1), s.u32(2), u16(s, 3), hex(s, 4)});
    }

    // The text holds the seed and the keys in clear: its buffer wipes itself.
    const qvcommon::SecureString text = write_document(doc);
    std::vector<std::uint8_t> compressed = compress_frame(text);
    info("Exported account size: " + std::to_string(compressed.size()));
    return compressed;
}

} // namespace zenvik::io
