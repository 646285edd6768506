#pragma once
// Drives a shielded pass over compact blocks that a test feeds into the block stream itself (no server),
// with a scratch database for keys, stored headers and unspent notes, and collects the records the pass
// sends and the engine's log lines.

#include "db/sqlite.h"
#include "init/log.h"
#include "ruze/sync.h"
#include "scratch_database.h"
#include "sync/cancel.h"
#include "zcash_chain.h"

#include <qvcommon/secp256k1.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zenvik::ruze::test {

namespace asio = boost::asio;
namespace types = zcash_trees::types;
namespace zp = zcash_protocol;
namespace rpc = cash::z::wallet::sdk::rpc;
using types::Bytes;
using types::MessageKind;
using types::RuzeSyncMessage;
using zcash_trees::ruze::legacy::CommitmentTreeFrontier;

template <class C> std::string str(const C& c) {
    return std::string(c.begin(), c.end());
}
template <class C> Bytes bytes(const C& c) {
    return Bytes(c.begin(), c.end());
}

class LogCapture {
public:
    LogCapture() {
        log::install(log::Filter::parse("trace"));
        log::set_filter(log::Filter::parse("trace"));
        log::set_forwarder([this](const log::Record& r) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(r.message);
        });
    }
    // The next test of the process starts from a normal run's filter, not from trace (which also turns the
    // debug anchor check on).
    ~LogCapture() {
        log::set_forwarder(nullptr);
        log::set_filter(log::default_filter());
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    bool has(const std::string& line) {
        const auto l = lines();
        return std::find(l.begin(), l.end(), line) != l.end();
    }
    // The lines among `wanted`, in the order logged.
    std::vector<std::string> only(const std::vector<std::string>& wanted) {
        std::vector<std::string> out;
        for (const auto& l : lines())
            for (const auto& w : wanted)
                if (l.rfind(w, 0) == 0)
                    out.push_back(l);
        return out;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Keys of one account, derived from a seed byte.
struct AccountKeys {
    zp::OrchardFullViewingKey orchard;
    zp::SaplingDiversifiableFullViewingKey sapling;
    explicit AccountKeys(std::uint8_t fill) {
        const std::vector<std::uint8_t> seed(32, fill);
        orchard = zp::OrchardExtendedSpendingKey::master(seed).to_full_viewing_key();
        sapling = zp::SaplingExtendedSpendingKey::master(seed).to_dfvk();
    }
    zp::OrchardPaymentAddress orchard_address(zp::Scope scope = zp::Scope::External) const {
        return orchard.address(zp::DiversifierIndex{}, scope);
    }
    zp::SaplingPaymentAddress sapling_address() const { return sapling.default_address().second; }
};

// An issuer key of an issued asset: the scheme byte 0, then the BIP-340 key of the secret filled with `fill`.
inline Bytes issuer_key(std::uint8_t fill) {
    const Bytes secret(32, fill);
    const auto pub = qvcommon::secp256k1::publicKeyFromPrivate(secret, true);
    Bytes ik(33, 0);
    std::copy(pub.begin() + 1, pub.begin() + 33, ik.begin() + 1);
    return ik;
}

struct PassOutcome {
    std::vector<RuzeSyncMessage> messages;
    bool finished = false;
    std::string error; // the failure's text, empty on success
};

// What a test does while the pass runs: feed blocks, cancel; `done` completes once the pass has ended.
struct Feed {
    net::StreamSender<CompactBlock>& blocks;
    const zenvik::sync::CancelSender& cancel;
    std::function<asio::awaitable<void>()> pass_ended;
};

struct PassDatabase : zenvik::test::ScratchDatabase {
    zcash_trees::Network network = zcash_trees::Network::regtest(false);

    void store_orchard_key(std::uint32_t account, const Bytes& xvk) {
        auto s = c.prepare("INSERT OR REPLACE INTO orchard_accounts(account, xvk) VALUES (?, ?)");
        s.bind(1, account).bind(2, xvk);
        s.run();
    }
    void store_sapling_key(std::uint32_t account, const Bytes& xvk) {
        auto s = c.prepare("INSERT OR REPLACE INTO sapling_accounts(account, xvk) VALUES (?, ?)");
        s.bind(1, account).bind(2, xvk);
        s.run();
    }
    void store_keys(std::uint32_t account, const AccountKeys& k) {
        store_orchard_key(account, bytes(k.orchard.to_bytes()));
        store_sapling_key(account, bytes(k.sapling.to_bytes()));
    }
    void store_header(std::uint32_t height, const Bytes& hash) {
        auto s = c.prepare("INSERT INTO headers(height, hash, time) VALUES (?, ?, 0)");
        s.bind(1, height).bind(2, hash);
        s.run();
    }
    // An unspent note with its witness at `height`.
    void store_note(std::uint32_t id, std::uint32_t account, std::uint8_t pool, const Bytes& nullifier,
                    std::uint64_t value, const zcash_trees::ruze::Witness& w, std::uint32_t height) {
        auto n = c.prepare("INSERT INTO notes(id_note, height, account, pool, nullifier, tx, value, cmx, "
                           "position) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?)");
        n.bind(1, id).bind(2, height).bind(3, account).bind(4, std::int64_t(pool)).bind(5, nullifier);
        n.bind(6, std::int64_t(value)).bind(7, bytes(w.value)).bind(8, w.position);
        n.run();
        auto s = c.prepare("INSERT INTO witnesses(account, note, height, witness) VALUES (?, ?, ?, ?)");
        s.bind(1, account).bind(2, id).bind(3, height).bind(4, w.encode());
        s.run();
    }

    struct Pass {
        std::uint32_t start = 2;
        std::vector<sync::SyncAccount> accounts{{1, false}};
        CommitmentTreeFrontier sapling, orchard, ironwood;
        std::uint32_t threshold = 10000;
        std::set<std::uint32_t> wanted;
        std::chrono::milliseconds stall = std::chrono::minutes(10);
        std::size_t queue = kMessageCapacity;
        // The records are taken only once this many have queued up (0: at once), so that a test can hold
        // the pass on a full queue.
        bool hold_records = false;
    };

    using Done = asio::experimental::concurrent_channel<void(boost::system::error_code)>;

    // Coroutines take what they use as parameters: a lambda's captures would die with the lambda.
    static asio::awaitable<void> pass(PassDatabase& db, const Pass& p, net::CompactBlockStream stream,
                                      zenvik::sync::CancelReceiver cancel, MessageSender tx, PassOutcome& out,
                                      Done& done) {
        try {
            co_await sync::ruze_sync(db.network, db.c, p.start, p.accounts, p.sapling, p.orchard, p.ironwood,
                                     p.threshold, p.wanted, std::move(stream), std::move(cancel),
                                     std::move(tx), p.stall);
        } catch (const std::exception& e) {
            out.error = e.what();
            if (out.error.empty())
                out.error = "(empty error)";
        }
        out.finished = true;
        done.close();
    }
    static asio::awaitable<void> collect(MessageReceiver rx, bool hold, Done& release, PassOutcome& out) {
        if (hold)
            co_await release.async_receive(asio::as_tuple(asio::use_awaitable));
        while (auto m = co_await rx.next())
            out.messages.push_back(std::move(*m));
    }
    static asio::awaitable<void> drive(std::function<asio::awaitable<void>(Feed)> feed,
                                       net::StreamSender<CompactBlock>& blocks,
                                       const zenvik::sync::CancelSender& cancel, Done& release, Done& done) {
        std::function<asio::awaitable<void>()> ended = [&done]() -> asio::awaitable<void> {
            co_await done.async_receive(asio::as_tuple(asio::use_awaitable));
        };
        co_await feed(Feed{blocks, cancel, ended});
        release.close();
        // The stream stays open until the pass has ended, as a stalled server's would.
        co_await done.async_receive(asio::as_tuple(asio::use_awaitable));
    }

    PassOutcome run(const Pass& p, std::function<asio::awaitable<void>(Feed)> feed) {
        asio::io_context io;
        PassOutcome out;
        auto [stream, stream_sender] = net::CompactBlockStream::make(io.get_executor());
        auto cancel = zenvik::sync::CancelSender::create();
        auto [tx, rx] = message_channel(io.get_executor(), p.queue);
        Done done(io, 0);
        // With `hold_records` the records are taken only once the feed has had its say.
        Done release(io, 0);
        auto receiver = cancel.subscribe(io.get_executor());
        asio::co_spawn(io, pass(*this, p, std::move(stream), std::move(receiver), std::move(tx), out, done),
                       asio::detached);
        asio::co_spawn(io, collect(std::move(rx), p.hold_records, release, out), asio::detached);
        asio::co_spawn(io, drive(std::move(feed), stream_sender, cancel, release, done), asio::detached);
        io.run();
        return out;
    }
};

// Feeds the blocks and ends the stream.
inline std::function<asio::awaitable<void>(Feed)> feed_all(std::vector<CompactBlock> blocks) {
    return [blocks = std::move(blocks)](Feed f) -> asio::awaitable<void> {
        for (const auto& b : blocks)
            co_await f.blocks.send(b);
        co_await f.blocks.finish();
    };
}

inline std::vector<MessageKind> kinds(const std::vector<RuzeSyncMessage>& messages) {
    std::vector<MessageKind> out;
    for (const auto& m : messages)
        out.push_back(types::kind_of(m));
    return out;
}

inline CommitmentTreeFrontier frontier_of(const zenvik::test::TreeFrontier& f) {
    const auto bytes = f.serialize();
    auto r = CommitmentTreeFrontier::read(bytes);
    EXPECT_TRUE(r.has_value()) << r.error();
    return r ? *r : CommitmentTreeFrontier{};
}

// Compact blocks with outputs that belong to no one: valid points as ephemeral keys, so that trial
// decryption runs in full and finds nothing. Hashes chain from `prev`.
struct SyntheticChain {
    std::uint32_t next_height = 2;
    Bytes prev = Bytes(32, 0xee);
    std::uint32_t counter = 0;

    Bytes hash32() {
        ++counter;
        Bytes h(32, 0);
        for (int i = 0; i < 4; ++i)
            h[i] = std::uint8_t(counter >> (8 * i));
        h[31] = 0x0f; // stays below both fields' moduli
        return h;
    }
    CompactBlock block(int sapling_outputs, int orchard_actions, int ironwood_actions = 0) {
        CompactBlock b;
        b.set_height(next_height++);
        b.set_prev_hash(str(prev));
        const Bytes hash = hash32();
        b.set_hash(str(hash));
        b.set_time(1700000000 + std::uint32_t(b.height()));
        prev = hash;
        auto* tx = b.add_vtx();
        tx->set_hash(str(hash32()));
        const auto sapling_epk = zp::sapling_spend_auth_base().to_bytes();
        const auto orchard_epk = zp::orchard_spend_auth_base().to_bytes();
        for (int i = 0; i < sapling_outputs; ++i) {
            auto* o = tx->add_outputs();
            o->set_cmu(str(hash32()));
            o->set_epk(str(sapling_epk));
            o->set_ciphertext(std::string(52, char(i)));
        }
        for (int i = 0; i < orchard_actions + ironwood_actions; ++i) {
            auto* a = i < orchard_actions ? tx->add_actions() : tx->add_ironwood_actions();
            a->set_nullifier(str(hash32()));
            a->set_cmx(str(hash32()));
            a->set_ephemeral_key(str(orchard_epk));
            a->set_ciphertext(std::string(52, char(i)));
        }
        return b;
    }
};

} // namespace zenvik::ruze::test
