#include "account/notes.h"

#include "db/notes.h"
#include "db/queries.h"
#include "init/log.h"

#include <limits>
#include <string>

namespace zenvik::account {

std::vector<wire::TxNote> list_notes(db::Connection& c, std::uint32_t account) {
    auto s =
        c.prepare("SELECT n.id_note, n.height, n.pool, n.tx, n.scope, n.diversifier, n.diversifier_index, "
                  "n.value, n.locked, m.memo_text, n.id_asset, a.asset_name, a.asset_desc_hash "
                  "FROM notes n LEFT JOIN spends s ON s.id_note = n.id_note "
                  "LEFT JOIN memos m ON m.note = n.id_note "
                  "LEFT JOIN assets a ON a.id_asset = n.id_asset "
                  "WHERE n.account = ?1 AND s.id_note IS NULL ORDER BY n.height DESC");
    s.bind(1, account);
    std::vector<wire::TxNote> out;
    while (s.step())
        out.push_back(db::row_to_note(s));
    return out;
}

std::vector<wire::Memo> list_memos(db::Connection& c, std::uint32_t account) {
    // A memo on a received note points at it; any other entry tells the direction by the transaction's
    // net value: 0 for incoming, no note for outgoing.
    auto s = c.prepare(
        "SELECT COALESCE(m.id_memo, 0), t.height, t.id_tx, COALESCE(m.pool, 0), COALESCE(m.vout, 0), "
        "CASE WHEN m.note IS NOT NULL THEN m.note WHEN t.value + t.fee >= 0 THEN 0 ELSE NULL END, t.time, "
        "CASE WHEN um.user_memo <> '' THEN um.user_memo ELSE m.memo_text END, m.memo_bytes, "
        "COALESCE(um.user_memo <> '', 0) "
        "FROM transactions t LEFT JOIN memos m ON m.tx = t.id_tx AND m.account = t.account "
        "LEFT JOIN user_memos um ON um.txid = t.txid AND um.account = t.account "
        "WHERE t.account = ?1 AND (m.id_memo IS NOT NULL OR um.user_memo <> '') ORDER BY t.height DESC");
    s.bind(1, account);
    std::vector<wire::Memo> out;
    while (s.step())
        out.push_back(db::row_to_memo(s));
    return out;
}

namespace {

wire::TxAccount read_tx_details(db::Connection& c, std::uint32_t account, std::uint32_t id) {
    wire::TxAccount tx;
    {
        auto s = c.prepare_kept(
            "SELECT txid, height, time, price, category FROM transactions WHERE account = ?1 AND id_tx = ?2");
        s.bind_all(account, id);
        if (!s.step())
            throw db::NoRows();
        tx.id = id;
        tx.account = account;
        tx.txid = s.blob(0);
        tx.height = s.u32(1);
        tx.time = s.u32(2);
        tx.price = s.opt_f64(3);
        tx.category = s.opt_u32(4);
    }
    {
        // The note reader's layout, with no diversifier index: details never show one.
        auto s = c.prepare_kept(
            "SELECT n.id_note, n.height, n.pool, n.tx, n.scope, n.diversifier, NULL, n.value, "
            "n.locked, m.memo_text, n.id_asset, a.asset_name, a.asset_desc_hash "
            "FROM notes n LEFT JOIN memos m ON m.note = n.id_note "
            "LEFT JOIN assets a ON a.id_asset = n.id_asset WHERE n.account = ?1 AND n.tx = ?2");
        s.bind_all(account, id);
        while (s.step())
            tx.notes.push_back(db::row_to_note(s));
    }
    {
        // Each output once: the history row and this list name the same contact, the one that sorts first,
        // and the application sums the outputs, so a second row per contact would count the amount twice.
        auto s = c.prepare_kept(
            "SELECT o.id_output, o.pool, o.height, o.value, o.address, "
            "(SELECT MIN(k.name) FROM contact_addresses ca JOIN contacts k ON k.id_contact = ca.contact_id "
            "  WHERE ca.receiver = o.address AND ca.pool = o.pool) "
            "FROM outputs o "
            "WHERE o.account = ?1 AND o.tx = ?2");
        s.bind_all(account, id);
        while (s.step()) {
            wire::TxOutput o;
            o.id = s.u32(0);
            o.pool = s.u8(1);
            o.height = s.u32(2);
            o.value = static_cast<std::uint64_t>(s.i64(3));
            o.address = s.text(4);
            o.contactName = s.opt_text(5);
            tx.outputs.push_back(std::move(o));
        }
    }
    {
        auto s = c.prepare_kept(
            "SELECT s.id_note, s.pool, s.height, s.value, n.id_asset, a.asset_name, "
            "a.asset_desc_hash FROM spends s JOIN notes n ON n.id_note = s.id_note "
            "LEFT JOIN assets a ON a.id_asset = n.id_asset WHERE s.account = ?1 AND s.tx = ?2");
        s.bind_all(account, id);
        while (s.step()) {
            wire::TxSpend sp;
            sp.id = s.u32(0);
            sp.pool = s.u8(1);
            sp.height = s.u32(2);
            // Spends are stored negated so that balances are plain sums; the record carries the amount.
            const auto stored = s.i64(3);
            sp.value = stored < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(stored)
                                  : static_cast<std::uint64_t>(stored);
            const auto asset = s.opt_i64(4);
            if (asset) {
                if (*asset < 0 || *asset > std::numeric_limits<std::uint32_t>::max())
                    throw db::DecodeError("column 4 does not read as an unsigned 32-bit integer");
                sp.assetId = static_cast<std::uint32_t>(*asset);
            }
            sp.assetDisplay = db::asset_display(asset, s.opt_text(5), s.opt_blob(6));
            tx.spends.push_back(std::move(sp));
        }
    }
    {
        auto s = c.prepare_kept(
            "SELECT note, output, pool, memo_text, memo_bytes FROM memos WHERE account = ?1 AND tx = ?2");
        s.bind_all(account, id);
        while (s.step())
            tx.memos.push_back(wire::TxMemo{s.opt_u32(0), s.opt_u32(1), s.u8(2), s.opt_text(3), s.blob(4)});
    }
    {
        auto s =
            c.prepare_kept("SELECT u.user_memo FROM user_memos u JOIN transactions t ON t.txid = u.txid AND "
                           "t.account = u.account WHERE u.account = ?1 AND t.id_tx = ?2");
        s.bind_all(account, id);
        if (s.step())
            tx.userMemo = s.text(0);
    }
    return tx;
}

} // namespace

// Kept statements in one read transaction: a history refresh asks the details of every transaction in turn.
wire::TxAccount get_tx_details(db::Connection& c, std::uint32_t account, std::uint32_t id) {
    return db::in_read_transaction(c, [&] { return read_tx_details(c, account, id); });
}

std::vector<wire::Tx> list_tx_history(db::Connection& c, std::uint32_t account) {
    log::emit(log::Level::debug, "zenvik::account",
              "list_tx_history: start for account " + std::to_string(account));
    auto txs = db::fetch_txs(c, account);
    log::emit(log::Level::debug, "zenvik::account",
              "list_tx_history: got " + std::to_string(txs.size()) + " transactions");
    return txs;
}

std::uint64_t max_spendable(db::Connection& c, std::uint32_t account) {
    auto s = c.prepare("SELECT SUM(n.value) FROM notes n LEFT JOIN spends s ON n.id_note = s.id_note "
                       "WHERE s.id_note IS NULL AND n.account = ?1 AND n.id_asset IS NULL AND NOT n.locked");
    s.bind(1, account);
    s.step();
    return static_cast<std::uint64_t>(s.i64(0));
}

void lock_note(db::Connection& c, std::uint32_t account, std::uint32_t id, bool locked) {
    c.prepare("UPDATE notes SET locked = ? WHERE account = ? AND id_note = ?")
        .bind_all(locked, account, id)
        .run();
}

void lock_recent_notes(db::Connection& c, std::uint32_t account, std::uint32_t height,
                       std::uint32_t threshold) {
    const std::uint32_t bound = threshold > height ? 0 : height - threshold;
    c.prepare("UPDATE notes SET locked = 1 WHERE account = ?1 AND height > ?2")
        .bind_all(account, bound)
        .run();
}

void unlock_all_notes(db::Connection& c, std::uint32_t account) {
    c.prepare("UPDATE notes SET locked = 0 WHERE account = ?1").bind_all(account).run();
}

} // namespace zenvik::account
