#pragma once
// Synchronised rows written straight into a scratch database, the way synchronisation leaves them: a
// transaction with its value and fee, notes with their memos, spends holding the spent amount negated,
// outputs, witnesses and user memos.

#include "account_fixture.h"

#include <string>
#include <vector>

namespace zenvik::test {

struct HistoryDatabase : AccountDatabase {
    std::uint32_t account(const std::string& name = "wallet", std::uint32_t birth = 1) {
        const auto id = db::store_account_metadata(c, name, std::nullopt, std::nullopt, birth, false, false);
        for (std::uint8_t pool = 0; pool < 3; ++pool)
            db::store_synced_height(c, id, birth, pool);
        return id;
    }
    std::uint32_t tx(std::uint32_t account, std::uint32_t height, std::int64_t value = 0,
                     std::int64_t fee = 0, std::optional<std::uint32_t> time = std::nullopt) {
        const std::vector<std::uint8_t> txid(32, std::uint8_t(height * 7 + value));
        c.prepare(
             "INSERT INTO transactions(txid, height, account, time, value, fee) VALUES (?, ?, ?, ?, ?, ?)")
            .bind_all(txid, height, account, time, value, fee)
            .run();
        return std::uint32_t(c.last_insert_rowid());
    }
    std::uint32_t note(std::uint32_t account, std::uint32_t tx, std::uint32_t height, std::int64_t value,
                       std::uint8_t pool = 1, std::optional<std::int64_t> asset = std::nullopt) {
        const std::vector<std::uint8_t> nullifier(32, std::uint8_t(++m_nullifiers));
        std::vector<std::uint8_t> nf = nullifier;
        nf[0] = std::uint8_t(m_nullifiers >> 8);
        c.prepare("INSERT INTO notes(height, account, pool, scope, nullifier, tx, value, diversifier, "
                  "id_asset, diversifier_index) VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?, 5)")
            .bind_all(height, account, std::uint32_t(pool), nf, tx, value,
                      std::vector<std::uint8_t>(11, 0xD1), asset)
            .run();
        return std::uint32_t(c.last_insert_rowid());
    }
    void spend(std::uint32_t account, std::uint32_t note, std::uint32_t tx, std::uint32_t height,
               std::int64_t stored_value, std::uint8_t pool = 1) {
        c.prepare("INSERT INTO spends(id_note, height, account, pool, tx, value) VALUES (?, ?, ?, ?, ?, ?)")
            .bind_all(note, height, account, std::uint32_t(pool), tx, stored_value)
            .run();
    }
    std::uint32_t output(std::uint32_t account, std::uint32_t tx, std::uint32_t height, std::uint32_t vout,
                         std::int64_t value, const std::string& address, std::uint8_t pool = 1) {
        c.prepare(
             "INSERT INTO outputs(account, height, tx, pool, vout, value, address) VALUES (?, ?, ?, ?, ?, "
             "?, ?)")
            .bind_all(account, height, tx, std::uint32_t(pool), vout, value, address)
            .run();
        return std::uint32_t(c.last_insert_rowid());
    }
    std::uint32_t memo(std::uint32_t account, std::uint32_t tx, std::uint32_t height, std::uint32_t vout,
                       std::optional<std::uint32_t> note, std::optional<std::uint32_t> output,
                       const std::string& text, std::uint8_t pool = 1) {
        c.prepare("INSERT INTO memos(account, height, tx, pool, vout, note, output, memo_text, memo_bytes) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bind_all(account, height, tx, std::uint32_t(pool), vout, note, output, text,
                      std::vector<std::uint8_t>(text.begin(), text.end()))
            .run();
        return std::uint32_t(c.last_insert_rowid());
    }
    void witness(std::uint32_t account, std::uint32_t note, std::uint32_t height,
                 const std::vector<std::uint8_t>& bytes = {1, 2, 3}) {
        c.prepare("INSERT INTO witnesses(account, note, height, witness) VALUES (?, ?, ?, ?)")
            .bind_all(account, note, height, bytes)
            .run();
    }
    void user_memo(std::uint32_t account, std::uint32_t tx, const std::string& text) {
        c.prepare(
             "INSERT INTO user_memos(account, txid, user_memo) SELECT ?1, txid, ?3 FROM transactions WHERE "
             "id_tx = ?2")
            .bind_all(account, tx, text)
            .run();
    }
    std::vector<std::int64_t> heights(std::uint32_t account) {
        std::vector<std::int64_t> out;
        auto s = c.prepare("SELECT height FROM sync_heights WHERE account = ? ORDER BY pool");
        s.bind(1, account);
        while (s.step())
            out.push_back(s.i64(0));
        return out;
    }

private:
    int m_nullifiers = 0;
};

} // namespace zenvik::test
