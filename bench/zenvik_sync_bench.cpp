// A shielded synchronisation of 20,000 blocks holding 200,000 Orchard actions for three accounts (a dozen
// actions paid to them, the rest to a stranger), its records stored by the database writer, against
// trial-decrypting the same actions alone with the same keys (each account's external and internal key)
// on the same worker pool. The whole pass should take at most 1.4 times the trial decryption; the ratio is
// measured within one run, the chain built once in memory before both. One iteration takes a few minutes on
// a loaded machine (each half about 100 s there), so the run has only one; the ratio is the figure to read.

#include "db/schema.h"
#include "ruze/decrypter.h"
#include "ruze/sync.h"
#include "sync/cancel.h"
#include "sync/writer.h"
#include "temp_dir.h"

#include "zcash_protocol/keys.h"
#include "zcash_protocol/note_encryption.h"

#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace zenvik;
using rpc_block = cash::z::wallet::sdk::rpc::CompactBlock;
namespace asio = boost::asio;
namespace zp = zcash_protocol;
namespace rpc = cash::z::wallet::sdk::rpc;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kBlocks = 20000;
constexpr std::uint32_t kActionsPerBlock = 10;
constexpr std::uint32_t kAccounts = 3;
constexpr std::uint32_t kNotesPerAccount = 4;
// Distinct stranger actions, repeated over the chain: decrypting one that is not ours costs the same
// whichever it is.
constexpr std::size_t kStrangerActions = 512;
constexpr std::uint32_t kStart = 2;

template <class C> std::string str(const C& c) {
    return std::string(c.begin(), c.end());
}

zp::OrchardFullViewingKey key_of(std::uint8_t fill) {
    return zp::OrchardExtendedSpendingKey::master(std::vector<std::uint8_t>(32, fill)).to_full_viewing_key();
}

rpc::CompactOrchardAction action_to(const zp::OrchardPaymentAddress& to, std::uint64_t serial) {
    zp::OrchardNote n;
    n.d = to.d;
    n.pk_d = to.pk_d.to_bytes();
    n.value = 1000 + serial;
    n.rho = zp::PallasBase::from_u64(1000003 + serial);
    for (std::size_t i = 0; i < 8; ++i)
        n.rseed[i] = std::uint8_t(serial >> (8 * i));
    n.rseed[31] = 0x5a;
    const auto enc = zp::orchard_encrypt_note(n, {}, std::nullopt, zp::Bytes32{1});
    if (!enc)
        throw std::runtime_error("note encryption failed");
    rpc::CompactOrchardAction a;
    a.set_nullifier(str(n.rho.to_bytes()));
    a.set_cmx(str(*zp::orchard_cmx(n)));
    a.set_ephemeral_key(str(enc->ephemeral_key));
    a.set_ciphertext(str(enc->enc_ciphertext).substr(0, zp::kCompactCiphertextSize));
    return a;
}

struct Chain {
    std::vector<zp::OrchardFullViewingKey> accounts;
    std::vector<rpc_block> blocks;
    std::size_t actions = 0;

    Chain() {
        for (std::uint32_t i = 0; i < kAccounts; ++i)
            accounts.push_back(key_of(std::uint8_t(0x41 + i)));
        const auto stranger = key_of(0x7e).address(zp::DiversifierIndex{});
        std::vector<rpc::CompactOrchardAction> strangers;
        for (std::size_t i = 0; i < kStrangerActions; ++i)
            strangers.push_back(action_to(stranger, i));
        // The accounts' notes, spread evenly over the chain.
        const std::uint32_t owned = kAccounts * kNotesPerAccount;
        const std::uint32_t spacing = kBlocks / owned;
        std::string prev(32, '\xee');
        for (std::uint32_t b = 0; b < kBlocks; ++b) {
            rpc_block block;
            const std::uint32_t height = kStart + b;
            block.set_height(height);
            block.set_prev_hash(prev);
            std::string hash(32, '\0');
            for (int i = 0; i < 4; ++i)
                hash[i] = char(height >> (8 * i));
            hash[31] = 0x0f;
            block.set_hash(hash);
            block.set_time(1700000000 + height * 75);
            prev = hash;
            auto* tx = block.add_vtx();
            std::string txid = hash;
            txid[30] = 0x01;
            tx->set_hash(txid);
            for (std::uint32_t i = 0; i < kActionsPerBlock; ++i) {
                const std::uint64_t serial = std::uint64_t(b) * kActionsPerBlock + i;
                if (i == 0 && b % spacing == spacing / 2 && b / spacing < owned) {
                    const std::uint32_t n = b / spacing;
                    const auto scope = n % 2 ? zp::Scope::Internal : zp::Scope::External;
                    *tx->add_actions() =
                        action_to(accounts[n % kAccounts].address(zp::DiversifierIndex{}, scope), 5000000 + n);
                } else {
                    auto a = strangers[serial % kStrangerActions];
                    // Every action reveals a nullifier of its own.
                    a.set_nullifier(str(zp::PallasBase::from_u64(serial + 1).to_bytes()));
                    *tx->add_actions() = std::move(a);
                }
                ++actions;
            }
            blocks.push_back(std::move(block));
        }
    }
};

const Chain& chain() {
    static const Chain c;
    return c;
}

struct Database {
    zenvik::test::TempDir dir;
    db::Connection c{[&] {
        db::OpenOptions o;
        o.filename = dir.file("bench.db");
        return o;
    }()};
    Database() {
        db::create_schema(c);
        for (std::uint32_t i = 0; i < kAccounts; ++i) {
            const auto xvk = chain().accounts[i].to_bytes();
            auto s = c.prepare("INSERT INTO orchard_accounts(account, xvk) VALUES (?, ?)");
            s.bind(1, i + 1).bind(2, std::vector<std::uint8_t>(xvk.begin(), xvk.end()));
            s.run();
        }
    }
};

asio::awaitable<void> feed(net::StreamSender<rpc_block> sender) {
    for (const auto& b : chain().blocks)
        co_await sender.send(b);
    co_await sender.finish();
}

asio::awaitable<void> pass(db::Connection& c, const std::vector<zenvik::ruze::SyncAccount>& accounts,
                           net::CompactBlockStream stream, zenvik::sync::CancelReceiver cancel,
                           zenvik::ruze::MessageSender tx, std::exception_ptr& error) {
    try {
        const zenvik::ruze::sync::CommitmentTreeFrontier empty;
        co_await zenvik::ruze::sync::ruze_sync(zcash_trees::Network::regtest(false), c, kStart, accounts, empty,
                                               empty, empty, 10000, {}, std::move(stream), std::move(cancel),
                                               std::move(tx));
    } catch (...) {
        error = std::current_exception();
    }
}

asio::awaitable<void> write(db::Connection& c, zenvik::ruze::MessageReceiver rx,
                            zenvik::sync::WriterOutcome& outcome) {
    outcome = co_await zenvik::sync::run_writer(c, std::move(rx));
}

// One whole pass over the chain into a fresh database; returns its seconds.
double synchronize() {
    Database d;
    std::vector<zenvik::ruze::SyncAccount> accounts;
    for (std::uint32_t i = 0; i < kAccounts; ++i)
        accounts.push_back({i + 1, true});
    asio::io_context io;
    auto [stream, sender] = net::CompactBlockStream::make(io.get_executor());
    auto cancel = zenvik::sync::CancelSender::create();
    auto [tx, rx] = zenvik::ruze::message_channel(io.get_executor());
    std::exception_ptr error;
    zenvik::sync::WriterOutcome outcome;
    const auto t0 = Clock::now();
    asio::co_spawn(io, pass(d.c, accounts, std::move(stream), cancel.subscribe(io.get_executor()), std::move(tx), error),
                   asio::detached);
    asio::co_spawn(io, write(d.c, std::move(rx), outcome), asio::detached);
    asio::co_spawn(io, feed(std::move(sender)), asio::detached);
    io.run();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (error)
        std::rethrow_exception(error);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    const auto notes = [&] {
        auto s = d.c.prepare("SELECT COUNT(*) FROM notes");
        s.step();
        return s.i64(0);
    }();
    if (notes != kAccounts * kNotesPerAccount) {
        std::string rows;
        auto s = d.c.prepare("SELECT account, scope, value, height FROM notes");
        while (s.step())
            rows += " account " + std::to_string(s.i64(0)) + " scope " + std::to_string(s.i64(1)) + " value " +
                    std::to_string(s.i64(2)) + " height " + std::to_string(s.i64(3)) + ";";
        throw std::runtime_error("the pass stored " + std::to_string(notes) + " notes:" + rows);
    }
    return seconds;
}

// Every action tried with every key, action by action over the worker pool, as the pass does; returns its
// seconds.
double trial_decrypt() {
    std::vector<std::array<std::uint8_t, 64>> keys;
    for (const auto& k : chain().accounts)
        for (const auto scope : {zp::Scope::External, zp::Scope::Internal})
            keys.push_back(k.to_ivk(scope).to_bytes());
    std::vector<std::pair<const rpc::CompactOrchardAction*, std::uint32_t>> actions;
    for (const auto& b : chain().blocks)
        for (const auto& a : b.vtx(0).actions())
            actions.emplace_back(&a, std::uint32_t(b.height()));
    std::atomic<std::size_t> found = 0;
    const auto t0 = Clock::now();
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, actions.size()),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          std::size_t hits = 0;
                          for (std::size_t i = r.begin(); i != r.end(); ++i)
                              for (std::size_t k = 0; k < keys.size(); ++k) {
                                  const auto d = zenvik::ruze::try_orchard_decrypt(
                                      zcash_trees::Network::regtest(false), std::uint32_t(k / 2 + 1),
                                      std::uint8_t(k % 2), keys[k], actions[i].second, 0, 0, *actions[i].first);
                                  hits += d.has_value() && d->has_value();
                              }
                          found += hits;
                      });
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (found != kAccounts * kNotesPerAccount)
        throw std::runtime_error("trial decryption found " + std::to_string(found.load()) + " notes");
    return seconds;
}

void SyncAgainstTrialDecryption(benchmark::State& state) {
    const auto build0 = Clock::now();
    const Chain& c = chain();
    state.counters["chain_build_s"] = std::chrono::duration<double>(Clock::now() - build0).count();
    double sync_total = 0, trial_total = 0;
    for (auto _ : state) {
        double trial = 0, sync = 0;
        try {
            trial = trial_decrypt();
            sync = synchronize();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        state.SetIterationTime(sync + trial);
        sync_total += sync;
        trial_total += trial;
    }
    state.counters["actions"] = double(c.actions);
    state.counters["sync_s"] = benchmark::Counter(sync_total, benchmark::Counter::kAvgIterations);
    state.counters["trial_s"] = benchmark::Counter(trial_total, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = sync_total / trial_total;
}
BENCHMARK(SyncAgainstTrialDecryption)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
