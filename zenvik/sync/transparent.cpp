#include "sync/transparent.h"

#include "init/log.h"

#include "zcash_protocol/address.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace zenvik::sync {

namespace zp = zcash_protocol;

std::vector<std::uint8_t> outpoint_key(const zp::OutPoint& outpoint) {
    std::vector<std::uint8_t> key(outpoint.hash.begin(), outpoint.hash.end());
    for (int i = 0; i < 4; ++i)
        key.push_back(static_cast<std::uint8_t>(outpoint.index >> (8 * i)));
    return key;
}

namespace {

struct DerivedAddress {
    std::int64_t id = 0;
    std::string address;
};

// The first `per_chain` derived addresses of each chain of the account.
std::vector<DerivedAddress> derived_addresses(db::Connection& c, std::uint32_t account,
                                              std::uint32_t per_chain) {
    std::vector<DerivedAddress> out;
    auto s = c.prepare("SELECT id_taddress, address FROM transparent_address_accounts WHERE account = ?1 AND "
                       "scope = ?2 ORDER BY dindex LIMIT ?3");
    for (std::uint32_t scope : {0u, 1u}) {
        s.bind_all(account, scope, per_chain);
        while (s.step())
            out.push_back({s.i64(0), s.text(1)});
        s.reset();
    }
    return out;
}

std::int64_t transaction_row(db::Connection& c, std::uint32_t account, const zp::Hash32& txid,
                             std::uint32_t height) {
    const std::vector<std::uint8_t> id(txid.begin(), txid.end());
    c.prepare("INSERT OR IGNORE INTO transactions(account, txid, height, time) VALUES (?, ?, ?, 0)")
        .bind_all(account, id, height)
        .run();
    auto s = c.prepare("SELECT id_tx FROM transactions WHERE account = ? AND txid = ?");
    s.bind_all(account, id);
    s.step();
    return s.i64(0);
}

} // namespace

TransparentFindings store_transparent(const zcash_trees::Network& network, db::Connection& c,
                                      std::uint32_t account, std::vector<net::TransactionItem> items) {
    // Every derived address of the account counts as its own, not only those scanned.
    std::map<std::vector<std::uint8_t>, std::int64_t> scripts;
    {
        auto s = c.prepare("SELECT id_taddress, address FROM transparent_address_accounts WHERE account = ?");
        s.bind(1, account);
        while (s.step()) {
            try {
                scripts.emplace(
                    zp::script_pubkey_of(zp::decode_transparent_address(s.text(1), network.network_type())),
                    s.i64(0));
            } catch (const zp::AddressError&) {
                log::emit(log::Level::warn, "zenvik::sync", "a stored transparent address does not decode",
                          {log::field("account", static_cast<long long>(account))});
            }
        }
    }
    std::stable_sort(
        items.begin(), items.end(),
        [](const net::TransactionItem& a, const net::TransactionItem& b) { return a.height < b.height; });
    TransparentFindings found;
    auto find_note =
        c.prepare("SELECT id_note, value FROM notes WHERE account = ? AND pool = 0 AND nullifier = ?");
    for (const auto& item : items) {
        const zp::Hash32 txid = zp::txid(item.tx);
        std::optional<std::int64_t> row;
        for (std::uint32_t vout = 0; vout < item.tx.vout.size(); ++vout) {
            const auto& out = item.tx.vout[vout];
            const auto it = scripts.find(out.script_pubkey);
            if (it == scripts.end())
                continue;
            if (!row)
                row = transaction_row(c, account, txid, item.height);
            c.prepare("INSERT OR IGNORE INTO notes(account, height, pool, nullifier, tx, value, taddress) "
                      "VALUES (?, ?, 0, ?, ?, ?, ?)")
                .bind_all(account, item.height, outpoint_key({txid, vout}), *row, out.value, it->second)
                .run();
            if (c.changes() > 0) {
                ++found.notes;
                found.received += static_cast<std::uint64_t>(out.value);
            }
        }
        if (item.tx.is_coinbase())
            continue;
        for (const auto& in : item.tx.vin) {
            find_note.bind_all(account, outpoint_key(in.prevout));
            const bool ours = find_note.step();
            const std::int64_t note = ours ? find_note.i64(0) : 0;
            const std::int64_t value = ours ? find_note.i64(1) : 0;
            find_note.reset();
            if (!ours)
                continue;
            if (!row)
                row = transaction_row(c, account, txid, item.height);
            c.prepare("INSERT OR IGNORE INTO spends(id_note, height, account, pool, tx, value) VALUES (?, ?, "
                      "?, 0, ?, ?)")
                .bind_all(note, item.height, account, *row, -value)
                .run();
            if (c.changes() > 0)
                ++found.spends;
        }
    }
    return found;
}

boost::asio::awaitable<bool> transparent_sync(const zcash_trees::Network& network, db::Connection& c,
                                              net::LwdServer& server,
                                              const std::vector<std::uint32_t>& accounts, std::uint32_t start,
                                              std::uint32_t end, std::uint32_t addresses_per_chain,
                                              const CancelReceiver& cancel) {
    for (const auto account : accounts) {
        std::vector<net::TransactionItem> items;
        std::map<zp::Hash32, bool> seen;
        for (const auto& address : derived_addresses(c, account, addresses_per_chain)) {
            if (cancel.fired())
                co_return false;
            auto open = server.taddress_txs(network, address.address, start, end);
            auto stream = co_await std::move(open);
            for (;;) {
                auto next = stream.next();
                auto item = co_await std::move(next);
                if (!item)
                    break;
                // A transaction touching two of the addresses comes twice.
                if (!seen.emplace(zp::txid(item->tx), true).second)
                    continue;
                items.push_back(std::move(*item));
            }
            // A history cut short would look whole: its receipts would stay missing once the range is
            // marked done. The run fails instead, and the next one asks the range again.
            if (const auto failure = stream.failure()) {
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& e) {
                    throw bridge::EngineError(std::string("The server's transparent history ended early: ") +
                                              e.what());
                }
            }
        }
        if (cancel.fired())
            co_return false;
        const auto found =
            db::in_transaction(c, [&] { return store_transparent(network, c, account, std::move(items)); });
        log::emit(log::Level::debug, "zenvik::sync",
                  "transparent sync: " + std::to_string(found.notes) + " notes, " +
                      std::to_string(found.spends) + " spends",
                  {log::field("account", static_cast<long long>(account))});
    }
    co_return true;
}

} // namespace zenvik::sync
