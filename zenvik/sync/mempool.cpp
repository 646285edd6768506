#include "sync/mempool.h"

#include "db/schema.h"
#include "init/log.h"
#include "ruze/decrypter.h"
#include "sync/transparent.h"

#include "zcash_protocol/address.h"
#include "zcash_protocol/keys.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <string>

// See net/proxy.cpp: a false positive of g++ 12 on Asio's coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::sync {

namespace zp = zcash_protocol;

namespace {

struct SaplingKey {
    std::uint8_t scope;
    zp::SaplingDiversifiableFullViewingKey dfvk;
    zp::SaplingIncomingViewingKey ivk;
};
struct OrchardKey {
    std::uint8_t scope;
    std::array<std::uint8_t, 64> ivk;
};

struct Account {
    std::uint32_t id = 0;
    std::string name;
    std::vector<SaplingKey> sapling;
    std::optional<zp::OrchardFullViewingKey> orchard_fvk;
    std::vector<OrchardKey> orchard;
    // Unspent notes: (pool, nullifier or outpoint) -> value.
    std::map<std::pair<std::uint8_t, std::vector<std::uint8_t>>, std::int64_t> unspent;
    std::map<std::vector<std::uint8_t>, std::string> scripts; // derived transparent scripts -> address
};

std::string display_txid(const zp::Hash32& id) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto it = id.rbegin(); it != id.rend(); ++it) {
        out.push_back(digits[*it >> 4]);
        out.push_back(digits[*it & 15]);
    }
    return out;
}

std::string bytes_of(const zp::Hash32& h) { return std::string(h.begin(), h.end()); }

} // namespace

struct MempoolAccounts::Data {
    zcash_trees::Network network;
    std::vector<Account> accounts;
};

MempoolAccounts::MempoolAccounts(const zcash_trees::Network& network, db::Connection& c)
    : m_data(std::make_unique<Data>(Data{network, {}})) {
    {
        auto s = c.prepare("SELECT id_account, name, use_internal FROM accounts ORDER BY id_account");
        while (s.step()) {
            Account a;
            a.id = s.u32(0);
            a.name = s.text(1);
            const bool internal = s.boolean(2);
            const std::vector<std::uint8_t> scopes = internal ? std::vector<std::uint8_t>{0, 1}
                                                              : std::vector<std::uint8_t>{0};
            // A key that does not decode counts as none for its pool.
            try {
                auto k = c.prepare("SELECT xvk FROM sapling_accounts WHERE account = ?");
                k.bind(1, a.id);
                if (k.step()) {
                    const auto dfvk = zp::SaplingDiversifiableFullViewingKey::from_bytes(k.blob(0));
                    for (const auto scope : scopes) {
                        const auto key = scope == 0 ? dfvk : dfvk.derive_internal();
                        a.sapling.push_back({scope, dfvk, key.to_ivk()});
                    }
                }
            } catch (const zp::KeyError&) {
            }
            try {
                auto k = c.prepare("SELECT xvk FROM orchard_accounts WHERE account = ?");
                k.bind(1, a.id);
                if (k.step()) {
                    a.orchard_fvk = zp::OrchardFullViewingKey::from_bytes(k.blob(0));
                    for (const auto scope : scopes)
                        a.orchard.push_back({scope, a.orchard_fvk
                                                        ->to_ivk(scope == 0 ? zp::Scope::External
                                                                            : zp::Scope::Internal)
                                                        .to_bytes()});
                }
            } catch (const zp::KeyError&) {
            }
            m_data->accounts.push_back(std::move(a));
        }
    }
    for (auto& a : m_data->accounts) {
        auto n = c.prepare("SELECT n.pool, n.nullifier, n.value FROM notes n LEFT JOIN spends s ON s.id_note = "
                           "n.id_note WHERE n.account = ? AND s.id_note IS NULL AND n.id_asset IS NULL");
        n.bind(1, a.id);
        while (n.step())
            a.unspent[{n.u8(0), n.blob(1)}] = n.i64(2);
        auto t = c.prepare("SELECT address FROM transparent_address_accounts WHERE account = ?");
        t.bind(1, a.id);
        while (t.step()) {
            try {
                a.scripts.emplace(zp::script_pubkey_of(zp::decode_transparent_address(t.text(0), network.network_type())),
                                  t.text(0));
            } catch (const zp::AddressError&) {
            }
        }
    }
}

MempoolAccounts::~MempoolAccounts() = default;
MempoolAccounts::MempoolAccounts(MempoolAccounts&&) noexcept = default;
MempoolAccounts& MempoolAccounts::operator=(MempoolAccounts&&) noexcept = default;

std::optional<wire::MempoolTx> MempoolAccounts::match(const zp::Transaction& tx, std::uint32_t height) const {
    const auto txid = zp::txid(tx);
    wire::MempoolTx out;
    out.txid = display_txid(txid);
    out.extra = height;
    std::map<std::uint32_t, std::int64_t> amounts;
    const auto& network = m_data->network;
    auto note = [&](const Account& a, std::int64_t value, std::uint8_t pool, std::uint8_t scope) -> wire::MempoolNote& {
        wire::MempoolNote n;
        n.account = a.id;
        n.accountName = a.name;
        n.value = value;
        n.pool = pool;
        n.scope = scope;
        out.notes.push_back(std::move(n));
        amounts[a.id] += value;
        return out.notes.back();
    };
    auto spent = [&](const Account& a, std::uint8_t pool, const std::vector<std::uint8_t>& key) {
        if (const auto it = a.unspent.find({pool, key}); it != a.unspent.end())
            amounts[a.id] -= it->second;
    };
    for (const auto& a : m_data->accounts) {
        for (std::uint32_t vout = 0; vout < tx.vout.size(); ++vout)
            if (const auto it = a.scripts.find(tx.vout[vout].script_pubkey); it != a.scripts.end())
                note(a, tx.vout[vout].value, 0, 0).address = it->second;
        if (!tx.is_coinbase())
            for (const auto& in : tx.vin)
                spent(a, 0, outpoint_key(in.prevout));
        if (tx.sapling) {
            for (const auto& s : tx.sapling->spends)
                spent(a, 1, std::vector<std::uint8_t>(s.nullifier.begin(), s.nullifier.end()));
            for (std::uint32_t vout = 0; vout < tx.sapling->outputs.size(); ++vout) {
                const auto& o = tx.sapling->outputs[vout];
                lwd::rpc::CompactSaplingOutput c;
                c.set_cmu(bytes_of(o.cmu));
                c.set_epk(bytes_of(o.ephemeral_key));
                c.set_ciphertext(std::string(o.enc_ciphertext.begin(), o.enc_ciphertext.begin() + 52));
                for (const auto& key : a.sapling)
                    if (auto found = ruze::try_sapling_decrypt(network, a.id, key.scope, key.ivk, height, 0, vout, c)) {
                        auto& n = note(a, static_cast<std::int64_t>(found->record.value), 1, key.scope);
                        n.diversifier = found->record.diversifier;
                        if (const auto j = db::resolve_sapling_diversifier_index(key.dfvk, key.scope,
                                                                                 found->record.diversifier))
                            n.diversifierIndex = static_cast<std::int64_t>(*j);
                        break;
                    }
            }
        }
        const std::pair<const std::optional<zp::OrchardBundle>*, std::uint8_t> bundles[] = {{&tx.orchard, 2},
                                                                                           {&tx.ironwood, 3}};
        for (const auto& [bundle, pool] : bundles) {
            if (!*bundle)
                continue;
            for (std::uint32_t vout = 0; vout < (*bundle)->actions.size(); ++vout) {
                const auto& act = (*bundle)->actions[vout];
                spent(a, pool, std::vector<std::uint8_t>(act.nullifier.begin(), act.nullifier.end()));
                lwd::rpc::CompactOrchardAction c;
                c.set_nullifier(bytes_of(act.nullifier));
                c.set_cmx(bytes_of(act.cmx));
                c.set_ephemeral_key(bytes_of(act.ephemeral_key));
                const auto prefix = zp::compact_note_ciphertext(act);
                c.set_ciphertext(std::string(prefix.begin(), prefix.end()));
                for (const auto& key : a.orchard) {
                    const auto r = ruze::try_orchard_decrypt(network, a.id, key.scope, key.ivk, height, 0, vout, c);
                    if (!r || !*r)
                        continue;
                    const auto& found = **r;
                    if (!found.record.asset_base.empty())
                        break; // issued assets carry no ZEC amount
                    auto& n = note(a, static_cast<std::int64_t>(found.record.value), found.record.pool, key.scope);
                    n.diversifier = found.record.diversifier;
                    if (const auto j =
                            db::resolve_orchard_diversifier_index(*a.orchard_fvk, key.scope, found.record.diversifier))
                        n.diversifierIndex = static_cast<std::int64_t>(*j);
                    break;
                }
            }
        }
    }
    if (amounts.empty())
        return std::nullopt;
    for (const auto& a : m_data->accounts)
        if (const auto it = amounts.find(a.id); it != amounts.end())
            out.amounts.push_back({a.id, a.name, it->second});
    return out;
}

namespace {

using SinkSlot = std::shared_ptr<std::optional<bridge::Sink<wire::MempoolMsg>>>;

// False once the stream is over (cancelled, or the application stopped listening).
bool post(const SinkSlot& sink, wire::MempoolMsg message) {
    return *sink && (*sink)->add(message);
}

boost::asio::awaitable<void> watch(zcash_trees::Network network, ConnectionOpener connection, ServerOpener open,
                                   SinkSlot sink, std::chrono::milliseconds poll) {
    try {
        auto opening = open();
        auto server = co_await std::move(opening);
        std::optional<std::uint32_t> tip;
        std::optional<MempoolAccounts> accounts;
        std::set<std::string> seen;
        auto executor = co_await boost::asio::this_coro::executor;
        while (*sink) {
            auto latest = server->latest_height();
            const std::uint32_t now = co_await std::move(latest);
            const bool new_tip = now != tip;
            if (new_tip) {
                tip = now;
                seen.clear();
                {
                    auto c = connection();
                    accounts.emplace(network, *c);
                }
                if (!post(sink, wire::MempoolMsg{wire::MempoolMsg::blockHeight{now}}))
                    break;
            }
            auto opened = server->mempool_stream(network);
            auto stream = co_await std::move(opened);
            while (*sink) {
                auto next = stream.next();
                auto item = co_await std::move(next);
                if (!item)
                    break;
                const auto id = zp::txid(item->tx);
                if (!seen.insert(std::string(id.begin(), id.end())).second)
                    continue;
                if (auto found = accounts->match(item->tx, now + 1))
                    if (!post(sink, wire::MempoolMsg{wire::MempoolMsg::txId{std::move(*found)}}))
                        break;
            }
            if (!new_tip && *sink) {
                // The stream ended without a new block (a node serves no mempool stream): ask again later.
                boost::asio::steady_timer timer(executor, poll);
                auto waited = timer.async_wait(boost::asio::use_awaitable);
                co_await std::move(waited);
            }
        }
    } catch (const std::exception& e) {
        log::emit(log::Level::warn, "zenvik::sync", std::string("mempool watcher stopped: ") + e.what());
        if (*sink)
            (*sink)->add_error(e.what());
    }
    sink->reset();
}

} // namespace

boost::asio::awaitable<void> watch_mempool(zcash_trees::Network network, ConnectionOpener connection,
                                           ServerOpener open, bridge::Sink<wire::MempoolMsg> sink,
                                           CancelReceiver cancel, std::chrono::milliseconds poll) {
    // The watching runs as a task of its own, so that a cancellation ends the stream at once even while that
    // task waits on the server: both run on one thread, and the task stops at its next step.
    auto slot = std::make_shared<std::optional<bridge::Sink<wire::MempoolMsg>>>(std::move(sink));
    auto executor = co_await boost::asio::this_coro::executor;
    auto task = watch(std::move(network), std::move(connection), std::move(open), slot, poll);
    boost::asio::co_spawn(executor, std::move(task), boost::asio::detached);
    auto cancelled = cancel.wait();
    co_await std::move(cancelled);
    slot->reset();
}

} // namespace zenvik::sync
