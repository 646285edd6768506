#include "account/lifecycle.h"

#include "db/keys.h"
#include "init/log.h"
#include "sync/trim.h"

#include <algorithm>
#include <optional>
#include <string>

namespace zenvik::account {

using zcash_protocol::NetworkUpgrade;

std::vector<wire::Account> list_accounts(db::Connection& c, std::uint8_t coin) {
    auto s = c.prepare(
        "WITH sh AS (SELECT account, MIN(height) AS height FROM sync_heights GROUP BY account), "
        "unspent AS (SELECT n.account, n.value FROM notes n LEFT JOIN spends s ON n.id_note = s.id_note "
        "WHERE s.id_note IS NULL AND n.id_asset IS NULL) "
        "SELECT a.id_account, a.name, a.seed, a.passphrase, a.aindex, a.dindex, a.icon, a.birth, "
        "a.use_internal, a.position, a.hidden, a.saved, a.enabled, a.internal, sh.height, "
        "COALESCE(h.time, 0), COALESCE(SUM(u.value), 0) AS balance, COALESCE(f.id_folder, 0), "
        "COALESCE(f.name, '') AS folder_name, a.hw "
        "FROM accounts a JOIN sh ON sh.account = a.id_account "
        "LEFT JOIN headers h ON h.height = sh.height "
        "LEFT JOIN unspent u ON u.account = a.id_account "
        "LEFT JOIN folders f ON f.id_folder = a.folder "
        "GROUP BY a.id_account ORDER BY a.position");
    std::vector<wire::Account> out;
    while (s.step()) {
        wire::Account a;
        a.coin = coin;
        a.id = s.u32(0);
        a.name = s.text(1);
        a.seed = s.opt_text(2);
        a.passphrase = s.opt_text(3);
        a.aindex = s.u32(4);
        a.dindex = s.u32(5);
        a.icon = s.opt_blob(6);
        a.birth = s.u32(7);
        a.useInternal = s.boolean(8);
        a.position = s.u8(9);
        a.hidden = s.boolean(10);
        a.saved = s.boolean(11);
        a.enabled = s.boolean(12);
        a.internal = s.boolean(13);
        a.height = s.u32(14);
        a.time = s.u32(15);
        a.balance = static_cast<std::uint64_t>(s.i64(16));
        a.folder = wire::Folder{s.u32(17), s.text(18)};
        a.hw = s.u8(19);
        out.push_back(std::move(a));
    }
    return out;
}

void update_account(db::Connection& c, const wire::AccountUpdate& u) {
    if (u.name)
        c.prepare("UPDATE accounts SET name = ? WHERE id_account = ?").bind_all(*u.name, u.id).run();
    if (u.icon) {
        const std::optional<std::vector<std::uint8_t>> icon =
            u.icon->empty() ? std::nullopt : std::optional(std::vector<std::uint8_t>(*u.icon));
        c.prepare("UPDATE accounts SET icon = ? WHERE id_account = ?").bind_all(icon, u.id).run();
    }
    if (u.birth)
        c.prepare("UPDATE accounts SET birth = ? WHERE id_account = ?").bind_all(*u.birth, u.id).run();
    if (u.enabled)
        c.prepare("UPDATE accounts SET enabled = ? WHERE id_account = ?").bind_all(*u.enabled, u.id).run();
    if (u.hidden)
        c.prepare("UPDATE accounts SET hidden = ? WHERE id_account = ?").bind_all(*u.hidden, u.id).run();
    if (u.folder == 0)
        c.prepare("UPDATE accounts SET folder = NULL WHERE id_account = ?").bind_all(u.id).run();
    else
        c.prepare("UPDATE accounts SET folder = ? WHERE id_account = ?").bind_all(u.folder, u.id).run();
}

void reorder_account(db::Connection& c, std::uint32_t from, std::uint32_t to) {
    log::emit(log::Level::debug, "zenvik::account",
              "Reordering account from " + std::to_string(from) + " to " + std::to_string(to));
    db::in_transaction(c, [&] {
        const auto moved = [&] {
            auto find = c.prepare("SELECT id_account FROM accounts WHERE position = ?");
            find.bind(1, from);
            if (!find.step())
                throw db::NoRows();
            return find.u32(0);
        }();
        if (from < to)
            c.prepare("UPDATE accounts SET position = position - 1 WHERE position > ?1 AND position <= ?2")
                .bind_all(from, to)
                .run();
        else if (to < from)
            c.prepare("UPDATE accounts SET position = position + 1 WHERE position >= ?1 AND position < ?2")
                .bind_all(to, from)
                .run();
        c.prepare("UPDATE accounts SET position = ? WHERE id_account = ?").bind_all(to, moved).run();
    });
}

void init_sync_heights(const zcash_trees::Network& network, db::Connection& c, std::uint32_t account,
                       std::uint32_t birth) {
    // Pool code, the upgrade that opened it (none for transparent), and whether a network may lack it.
    struct Pool {
        std::uint8_t code;
        std::optional<NetworkUpgrade> upgrade;
        bool optional;
    };
    static const Pool pools[] = {{0, std::nullopt, false},
                                 {1, NetworkUpgrade::Sapling, false},
                                 {2, NetworkUpgrade::Nu5, false},
                                 {3, NetworkUpgrade::Nu6_3, true}};
    auto update = c.prepare("UPDATE sync_heights SET height = ?3 WHERE account = ?1 AND pool = ?2");
    for (const auto& pool : pools) {
        if (pool.optional && !network.activation_height(*pool.upgrade))
            continue;
        const std::uint32_t first = pool.upgrade ? db::first_height(network, *pool.upgrade, birth) : birth;
        update.bind_all(account, std::uint32_t(pool.code), first).run();
        update.reset();
    }
}

void reset_sync(const zcash_trees::Network& network, db::Connection& c, std::uint32_t account) {
    const auto birth = [&] {
        auto s = c.prepare("SELECT birth FROM accounts WHERE id_account = ?");
        s.bind(1, account);
        if (!s.step())
            throw db::NoRows();
        return s.u32(0);
    }();
    sync::trim_sync_data(c, account, 0);
    init_sync_heights(network, c, account, birth);
}

} // namespace zenvik::account
