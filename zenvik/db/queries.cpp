#include "db/queries.h"

#include "init/log.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace zenvik::db {
namespace {

std::string hex(const std::uint8_t* p, std::size_t n, bool reversed) {
    static const char digits[] = "0123456789abcdef";
    std::string out(2 * n, '0');
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = reversed ? p[n - 1 - i] : p[i];
        out[2 * i] = digits[b >> 4];
        out[2 * i + 1] = digits[b & 15];
    }
    return out;
}

// The shortest decimal text that reads back to the number, never in exponent form.
std::string plain_decimal(double v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string s(buf, res.ptr);
    // to_chars in fixed form already gives the shortest round-tripping digits; whole numbers have no point.
    return s;
}

void csv_field(std::string& out, const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char ch : field) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
}

} // namespace

std::string asset_display(const std::optional<std::int64_t>& asset_id, const std::optional<std::string>& name,
                          const std::optional<std::vector<std::uint8_t>>& desc_hash) {
    if (!asset_id)
        return "ZEC";
    if (name && !name->empty())
        return *name;
    if (!desc_hash)
        return "ZSA";
    return hex(desc_hash->data(), std::min<std::size_t>(8, desc_hash->size()), false);
}

// One contact per transaction: the name that sorts first among those its outputs paid.
const char* const kFetchTxsStatement =
    "SELECT t.id_tx, t.txid, t.height, t.time, t.value, t.fee, t.tpe, cat.name, t.zsa_value, t.price, "
    "t.asset_id, a.asset_name, a.asset_desc_hash, um.user_memo, "
    "(um.user_memo IS NOT NULL AND um.user_memo <> ''), ct.contact_name "
    "FROM transactions t "
    "LEFT JOIN categories cat ON cat.id_category = t.category "
    "LEFT JOIN assets a ON a.id_asset = t.asset_id "
    "LEFT JOIN user_memos um ON um.txid = t.txid AND um.account = t.account "
    "LEFT JOIN (SELECT o.tx AS tx, MIN(k.name) AS contact_name FROM outputs o "
    "  JOIN contact_addresses ca ON ca.receiver = o.address AND ca.pool = o.pool "
    "  JOIN contacts k ON k.id_contact = ca.contact_id GROUP BY o.tx) ct ON ct.tx = t.id_tx "
    "WHERE t.account = ?1 ORDER BY t.height DESC";

std::vector<wire::Tx> fetch_txs(Connection& c, std::uint32_t account) {
    log::emit(log::Level::debug, "zenvik::db", "fetch_txs: starting for account " + std::to_string(account));
    auto s = c.prepare(kFetchTxsStatement);
    s.bind(1, account);
    std::vector<wire::Tx> txs;
    while (s.step()) {
        wire::Tx tx;
        tx.id = s.u32(0);
        tx.txid = s.blob(1);
        tx.height = s.u32(2);
        tx.time = s.u32(3);
        tx.value = s.i64(4);
        tx.fee = s.i64(5);
        if (!s.is_null(6))
            tx.tpe = s.u8(6);
        tx.category = s.opt_text(7);
        tx.zsaValue = s.i64(8);
        tx.price = s.opt_f64(9);
        const auto asset = s.opt_i64(10);
        if (asset) {
            if (*asset < INT32_MIN || *asset > INT32_MAX)
                throw DecodeError("column 10 does not read as a 32-bit integer");
            tx.assetId = static_cast<std::int32_t>(*asset);
        }
        tx.assetDisplay = asset_display(asset, s.opt_text(11), s.opt_blob(12));
        tx.memo = s.opt_text(13);
        tx.isUserMemo = s.boolean(14);
        tx.contactName = s.opt_text(15);
        txs.push_back(std::move(tx));
    }
    log::emit(log::Level::debug, "zenvik::db",
              "fetch_txs: completed with " + std::to_string(txs.size()) + " txs");
    return txs;
}

std::array<std::uint64_t, 4> calculate_balance(Connection& c, std::uint32_t account,
                                               std::optional<std::uint32_t> height) {
    auto s =
        c.prepare("SELECT pool, SUM(value) FROM ("
                  "  SELECT value, pool, height FROM notes WHERE account = ?1 AND id_asset IS NULL"
                  "  UNION ALL"
                  "  SELECT s.value, s.pool, s.height FROM spends s JOIN notes n ON n.id_note = s.id_note"
                  "  WHERE s.account = ?1 AND n.id_asset IS NULL"
                  ") WHERE height <= ?2 GROUP BY pool");
    s.bind_all(account, static_cast<std::int64_t>(height.value_or(0xFFFFFFFFu)));
    std::array<std::uint64_t, 4> sums{};
    while (s.step()) {
        const std::int64_t pool = s.i64(0);
        // The engine writes pools 0 to 3 only; a row of another pool has no slot.
        if (pool >= 0 && pool < 4)
            sums[static_cast<std::size_t>(pool)] += static_cast<std::uint64_t>(s.i64(1));
    }
    return sums;
}

std::vector<ShieldedSlotStats> fetch_shielded_slot_stats(Connection& c, std::uint32_t account) {
    auto s =
        c.prepare("SELECT r.pool, r.scope, r.dindex, SUM(r.value), COUNT(*), COALESCE(MAX(t.time), 0) FROM ("
                  "  SELECT pool, scope, diversifier_index AS dindex, tx, value FROM notes"
                  "  WHERE account = ?1 AND pool IN (1, 2) AND id_asset IS NULL"
                  "  UNION ALL"
                  "  SELECT n.pool, n.scope, n.diversifier_index, s.tx, s.value FROM spends s"
                  "  JOIN notes n ON n.id_note = s.id_note AND n.account = ?1 AND n.id_asset IS NULL"
                  "  WHERE s.account = ?1 AND s.pool IN (1, 2)"
                  ") r JOIN transactions t ON t.id_tx = r.tx AND t.account = ?1 "
                  "GROUP BY r.pool, r.scope, r.dindex ORDER BY r.pool, r.scope, r.dindex");
    s.bind(1, account);
    std::vector<ShieldedSlotStats> out;
    while (s.step())
        out.push_back({static_cast<std::uint8_t>(s.i64(0)), static_cast<std::uint8_t>(s.i64(1)),
                       static_cast<std::uint32_t>(s.i64(2)), s.i64(3), s.u32(4), s.u32(5)});
    return out;
}

std::vector<TransparentSlotStats> fetch_transparent_slot_stats(Connection& c, std::uint32_t account) {
    auto s = c.prepare(
        "SELECT ta.scope, ta.dindex, COALESCE(SUM(r.value), 0), COUNT(r.tx), COALESCE(MAX(t.time), 0) "
        "FROM transparent_address_accounts ta LEFT JOIN ("
        "  SELECT tx, value, taddress FROM notes WHERE account = ?1 AND pool = 0"
        "  UNION ALL"
        "  SELECT s.tx, s.value, n.taddress FROM spends s JOIN notes n ON n.id_note = s.id_note AND "
        "n.account = ?1"
        "  WHERE s.pool = 0"
        ") r ON r.taddress = ta.id_taddress "
        "LEFT JOIN transactions t ON t.id_tx = r.tx AND t.account = ?1 "
        "WHERE ta.account = ?1 GROUP BY ta.scope, ta.dindex ORDER BY ta.scope, ta.dindex");
    s.bind(1, account);
    std::vector<TransparentSlotStats> out;
    while (s.step())
        out.push_back({static_cast<std::uint8_t>(s.i64(0)), static_cast<std::uint32_t>(s.i64(1)), s.i64(2),
                       s.u32(3), s.u32(4)});
    return out;
}

std::vector<ZsaAssetRow> get_zsa_holdings(Connection& c, std::uint32_t account) {
    auto s = c.prepare("SELECT a.id_asset, a.asset_desc_hash, a.asset_name, a.ik, a.asset_base, a.finalized, "
                       "a.first_seen_height, "
                       "COALESCE(SUM(n.value), 0) AS balance FROM assets a "
                       "LEFT JOIN notes n ON n.id_asset = a.id_asset AND n.account = ?1 AND n.locked = 0 "
                       "  AND NOT EXISTS (SELECT 1 FROM spends s WHERE s.id_note = n.id_note) "
                       "GROUP BY a.id_asset HAVING balance > 0 ORDER BY a.asset_name, a.asset_desc_hash");
    s.bind(1, account);
    std::vector<ZsaAssetRow> out;
    while (s.step()) {
        const std::int64_t first = s.i64(6);
        out.push_back({s.i64(0), s.blob(1), s.opt_text(2), s.blob(3), s.blob(4), s.boolean(5),
                       static_cast<std::int32_t>(first), s.i64(7)});
    }
    return out;
}

std::string get_sqlite_column_value(const Statement& row, int column) {
    sqlite3_stmt* st = row.raw();
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER:
        return std::to_string(sqlite3_column_int64(st, column));
    case SQLITE_FLOAT:
        return plain_decimal(sqlite3_column_double(st, column));
    case SQLITE_TEXT:
        return row.text(column);
    case SQLITE_BLOB: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, column));
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(st, column));
        const char* name = sqlite3_column_name(st, column);
        return hex(p, n, name != nullptr && std::strcmp(name, "txid") == 0);
    }
    default:
        return {}; // NULL: an empty field, not a made-up 0
    }
}

std::string export_data(Connection& c, std::uint32_t account, std::uint8_t kind) {
    static const char* statements[] = {
        "SELECT t.*, cat.name FROM transactions t LEFT JOIN categories cat ON cat.id_category = t.category "
        "WHERE t.account = ?1 ORDER BY t.height",
        "SELECT * FROM memos WHERE account = ?1 ORDER BY height",
        "SELECT * FROM notes n WHERE account = ?1 AND NOT EXISTS (SELECT 1 FROM spends s WHERE s.id_note = "
        "n.id_note) "
        "ORDER BY height",
        "SELECT a.id_asset, hex(a.asset_desc_hash), a.asset_name, a.finalized, a.first_seen_height, "
        "SUM(v.value) AS balance FROM assets a JOIN ("
        "  SELECT id_asset, value FROM notes WHERE account = ?1 AND id_asset IS NOT NULL"
        "  UNION ALL"
        "  SELECT n.id_asset, s.value FROM spends s JOIN notes n ON n.id_note = s.id_note"
        "  WHERE s.account = ?1 AND n.id_asset IS NOT NULL"
        ") v ON v.id_asset = a.id_asset GROUP BY a.id_asset HAVING balance > 0 "
        "ORDER BY a.asset_name, a.asset_desc_hash",
    };
    if (kind > 3)
        throw bridge::EngineError("Invalid exported data type");
    auto s = c.prepare(statements[kind]);
    s.bind(1, account);
    std::string out;
    const int columns = sqlite3_column_count(s.raw());
    while (s.step()) {
        for (int i = 0; i < columns; ++i) {
            if (i)
                out += ',';
            csv_field(out, get_sqlite_column_value(s, i));
        }
        out += '\n';
    }
    return out;
}

} // namespace zenvik::db
