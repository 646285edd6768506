// The activity of every address slot of a transparent account at diversifier index 1,000 (2,002 slots over
// both scopes, each derived, encoded and looked up in the statistics read once) against deriving and
// encoding the same 2,002 transparent addresses alone.
#include "account/activity.h"
#include "db/keys.h"
#include "db/schema.h"
#include "key/key.h"
#include "temp_dir.h"

#include <benchmark/benchmark.h>

namespace {

namespace db = zenvik::db;
using zcash_trees::Network;

constexpr std::uint32_t kIndex = 1000;

std::vector<std::uint8_t> seed() {
    std::vector<std::uint8_t> s(32);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::uint8_t(i);
    return s;
}

struct Database {
    zenvik::test::TempDir dir;
    db::Connection c{[&] {
        db::OpenOptions o;
        o.filename = dir.file("bench.db");
        return o;
    }()};
    std::uint32_t account = 0;
    zenvik::Blob xvk =
        zenvik::account::transparent_account_xvk(zenvik::account::transparent_account_xprv(seed(), 133, 0));
    Database() {
        db::create_schema(c);
        account = db::store_account_metadata(c, "bench", std::nullopt, std::nullopt, 1, true, false);
        db::init_account_transparent(c, account, 1);
        db::store_account_transparent_vk(c, account, xvk);
        c.exec("UPDATE accounts SET dindex = " + std::to_string(kIndex));
        // Some activity at every tenth external address.
        for (std::uint32_t i = 0; i <= kIndex; i += 10) {
            const auto d = zenvik::account::derive_transparent_address(xvk, 0, i);
            db::store_account_transparent_addr(
                c, account, 0, i, std::nullopt, d.pk,
                zcash_protocol::encode_transparent_address(d.address, zcash_protocol::NetworkType::Main),
                false);
            c.prepare(
                 "INSERT INTO transactions(txid, height, account, time) VALUES (randomblob(32), 1, ?1, ?2)")
                .bind_all(account, i)
                .run();
            const auto tx = c.last_insert_rowid();
            c.prepare("INSERT INTO notes(height, account, pool, scope, nullifier, tx, value, taddress) "
                      "VALUES (1, ?1, 0, 0, randomblob(32), ?2, 1000, (SELECT id_taddress FROM "
                      "transparent_address_accounts WHERE account = ?1 AND scope = 0 AND dindex = ?3))")
                .bind_all(account, tx, i)
                .run();
        }
    }
};

void BM_FetchAddressTxCountAtIndex1000(benchmark::State& state) {
    Database d;
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto out = zenvik::account::fetch_address_tx_count(Network::main(), d.c, d.account, false, 1);
        rows = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["entries"] = static_cast<double>(rows);
}
BENCHMARK(BM_FetchAddressTxCountAtIndex1000)->Unit(benchmark::kMillisecond);

void BM_Derive2002TransparentAddressesAlone(benchmark::State& state) {
    Database d;
    for (auto _ : state) {
        std::vector<std::string> out;
        out.reserve(2 * (kIndex + 1));
        for (std::uint32_t scope = 0; scope < 2; ++scope)
            for (std::uint32_t i = 0; i <= kIndex; ++i)
                out.push_back(zcash_protocol::encode_transparent_address(
                    zenvik::account::derive_transparent_address(d.xvk, scope, i).address,
                    zcash_protocol::NetworkType::Main));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Derive2002TransparentAddressesAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
