// The Zebra client's block parsing of 1,000 full blocks (header, count, every transaction, the compact
// records with transaction ids) against reading the same blocks' transactions alone. Parsing should stay
// within 1.5 times that floor (compare the medians of one run).
//
// The third case reads the transactions and computes the ids of those that get a record: the ids are
// ZIP-244 digests over every note ciphertext, and on a shielded chain hashing them costs several times
// the reading, so this is the floor that any parse giving ids can reach; parsing adds the header and the
// records on top of it.

#include "net/zebra_client.h"

#include "zcash_protocol/block_header.h"
#include "zcash_protocol/transaction.h"

#include <lwd/service.pb.h>

#include <benchmark/benchmark.h>

#include <span>
#include <vector>

namespace {

namespace zp = zcash_protocol;

constexpr std::uint32_t kBranch = 0xc2d6d0b4;

zp::Hash32 filled(std::uint32_t seed) {
    zp::Hash32 h;
    for (std::size_t i = 0; i < h.size(); ++i)
        h[i] = static_cast<std::uint8_t>(seed * 31 + i);
    return h;
}

// A mix like a busy shielded chain's: transparent-only, Sapling two-in two-out, Orchard two actions.
zp::Transaction make_tx(std::uint32_t seed) {
    zp::Transaction tx;
    tx.version = 5;
    tx.overwintered = true;
    tx.version_group_id = zp::kV5VersionGroupId;
    tx.consensus_branch_id = kBranch;
    tx.expiry_height = seed;
    zp::TxIn in;
    in.prevout.hash = filled(seed);
    in.script_sig = zp::Bytes(107, 0x30);
    tx.vin.push_back(in);
    tx.vout.push_back({static_cast<std::int64_t>(1000 + seed), zp::Bytes(25, 0x76)});
    if (seed % 3 == 1) {
        zp::SaplingBundle b;
        for (int i = 0; i < 2; ++i) {
            zp::SaplingSpend spend;
            spend.nullifier = filled(seed + i);
            b.spends.push_back(spend);
            zp::SaplingOutput out;
            out.cmu = filled(seed + 7 + i);
            out.ephemeral_key = filled(seed + 9 + i);
            b.outputs.push_back(out);
        }
        tx.sapling = b;
    } else if (seed % 3 == 2) {
        zp::OrchardBundle b;
        for (int i = 0; i < 2; ++i) {
            zp::OrchardAction a;
            a.nullifier = filled(seed + i);
            a.cmx = filled(seed + 3 + i);
            a.ephemeral_key = filled(seed + 5 + i);
            b.actions.push_back(a);
        }
        b.proof = zp::Bytes(7264, 1);
        tx.orchard = b;
    }
    return tx;
}

struct Block {
    zp::Bytes bytes;
    // Where each transaction lies in `bytes`.
    std::vector<std::pair<std::size_t, std::size_t>> txs;
};

const std::vector<Block>& blocks() {
    static const std::vector<Block> all = [] {
        std::vector<Block> out;
        for (std::uint32_t height = 0; height < 1000; ++height) {
            zp::BlockHeader header;
            header.version = 4;
            header.prev_block = filled(height);
            header.time = 1700000000 + height * 75;
            header.solution = zp::Bytes(1344, 0x5a);
            Block block;
            block.bytes = zp::write_block_header(header);
            constexpr std::uint8_t count = 12;
            block.bytes.push_back(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                const zp::Bytes raw = zp::write_transaction(make_tx(height * count + i));
                block.txs.emplace_back(block.bytes.size(), raw.size());
                block.bytes.insert(block.bytes.end(), raw.begin(), raw.end());
            }
            out.push_back(std::move(block));
        }
        return out;
    }();
    return all;
}

void ParseOneThousandBlocks(benchmark::State& state) {
    const auto& all = blocks();
    for (auto _ : state) {
        std::size_t entries = 0;
        for (std::uint32_t h = 0; h < all.size(); ++h)
            entries += static_cast<std::size_t>(zenvik::net::zebra::parse_block(kBranch, h, all[h].bytes).vtx_size());
        benchmark::DoNotOptimize(entries);
    }
}

// Reads every transaction of every block on its own; `use` sees each one and gives a number to keep.
template <class Use> void read_each_transaction(benchmark::State& state, Use use) {
    const auto& all = blocks();
    for (auto _ : state) {
        std::size_t read = 0;
        for (const Block& block : all)
            for (const auto& [offset, size] : block.txs)
                read += use(zp::read_transaction(std::span<const std::uint8_t>(block.bytes).subspan(offset, size),
                                                 kBranch));
        benchmark::DoNotOptimize(read);
    }
}

void ReadTheirTransactionsAlone(benchmark::State& state) {
    read_each_transaction(state, [](const zp::Transaction& tx) { return tx.vin.size(); });
}

void ReadTheirTransactionsAndIdentifyTheShieldedOnes(benchmark::State& state) {
    read_each_transaction(state, [](const zp::Transaction& tx) {
        std::size_t kept = tx.vin.size();
        if (tx.sapling || tx.orchard || tx.ironwood || tx.issuance)
            kept += zp::txid(tx)[0];
        return kept;
    });
}

} // namespace

BENCHMARK(ParseOneThousandBlocks)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ReadTheirTransactionsAlone)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ReadTheirTransactionsAndIdentifyTheShieldedOnes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
