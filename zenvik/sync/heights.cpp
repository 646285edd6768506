#include "sync/heights.h"

#include "db/queries.h"

#include <string>

namespace zenvik::sync {

std::set<std::uint32_t> get_heights_without_time(db::Connection& c) {
    auto s = c.prepare("SELECT DISTINCT height FROM transactions WHERE time = 0");
    std::set<std::uint32_t> heights;
    while (s.step())
        heights.insert(s.u32(0));
    return heights;
}

wire::SyncHeight get_db_height(db::Connection& c, std::uint32_t account) {
    wire::SyncHeight out;
    {
        auto s = c.prepare("SELECT pool, height FROM sync_heights WHERE account = ? ORDER BY height, pool LIMIT 1");
        s.bind(1, account);
        if (!s.step())
            throw bridge::EngineError("No synchronised height for account " + std::to_string(account));
        out.pool = s.u8(0);
        out.height = s.u32(1);
    }
    auto s = c.prepare("SELECT time FROM headers WHERE height = ?");
    s.bind(1, out.height);
    if (!s.step())
        throw bridge::EngineError("No block header stored at height " + std::to_string(out.height));
    out.time = s.u32(0);
    return out;
}

wire::PoolBalance balance(db::Connection& c, std::uint32_t account) {
    const auto sums = db::calculate_balance(c, account);
    wire::PoolBalance out;
    out.balances.assign(sums.begin(), sums.end());
    return out;
}

} // namespace zenvik::sync
