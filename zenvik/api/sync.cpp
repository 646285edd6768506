// The synchronisation operations of the bridge: the run, its cancellation, and what the application
// reads of the current account's synchronised state.

#include "bridge_ops.h"
#include "coin/client.h"
#include "coin/coin.h"
#include "sync/cancel.h"
#include "sync/heights.h"
#include "sync/run.h"

namespace zenvik::api::sync {

using zenvik::coin::get_connection;

SyncHeight get_db_height(Coin c) {
    auto conn = get_connection(c);
    return zenvik::sync::get_db_height(*conn, c.account);
}

PoolBalance balance(Coin c) {
    auto conn = get_connection(c);
    return zenvik::sync::balance(*conn, c.account);
}

void cancel_sync() { zenvik::sync::cancel_sync(); }

// `a`: the batch threshold; `b`: transparent addresses per chain; `c2`: the checkpoint depth; `flag`: skip
// the transaction details. A failure of the run goes on the sink as its error item; a run refused because
// another holds the lock ends the stream at once without items.
boost::asio::awaitable<std::uint32_t> synchronize(Sink<SyncProgress> sink, std::vector<std::uint32_t> accounts,
                                                  std::uint32_t height, std::uint32_t a, std::uint32_t b,
                                                  std::uint32_t c2, bool flag, Coin c) {
    zenvik::sync::RunSettings settings;
    settings.actions_per_batch = a;
    settings.transparent_addresses = b;
    settings.checkpoint_depth = c2;
    settings.skip_tx_details = flag;
    settings.stall_period = zenvik::sync::stall_period();
    try {
        auto pool = zenvik::coin::get_pool(c);
        auto network = zenvik::coin::network(c);
        zenvik::sync::ClientFactory open = [c]() { return zenvik::coin::client(c); };
        auto progress = [sink](std::uint32_t h, std::uint32_t time) { sink.add(SyncProgress{h, time}); };
        auto run = zenvik::sync::synchronize_impl(std::move(network), std::move(pool), std::move(open),
                                                  std::move(accounts), height, settings, std::move(progress));
        const auto reached = co_await std::move(run);
        co_return reached.value_or(0);
    } catch (const std::exception& e) {
        sink.add_error(e.what());
    }
    co_return 0;
}

} // namespace zenvik::api::sync
