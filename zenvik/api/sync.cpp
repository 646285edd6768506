// The synchronisation operations of the bridge: the run, its cancellation, and what the application
// reads of the current account's synchronised state.

#include "bridge_ops.h"
#include "coin/coin.h"
#include "sync/cancel.h"
#include "sync/heights.h"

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

} // namespace zenvik::api::sync
