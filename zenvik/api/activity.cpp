// The address activity operations of the bridge: read-only, on one pooled connection each.

#include "account/activity.h"
#include "bridge_ops.h"
#include "coin/coin.h"

namespace zenvik::api::account {

std::vector<TAddressTxCount> fetch_address_tx_count(Coin c, bool unified, std::uint8_t pools) {
    auto conn = zenvik::coin::get_connection(c);
    return zenvik::account::fetch_address_tx_count(zenvik::coin::network(c), *conn, c.account, unified,
                                                   pools);
}

std::vector<TAddressTxCount> fetch_transparent_address_tx_count(Coin c) {
    auto conn = zenvik::coin::get_connection(c);
    return zenvik::db::fetch_transparent_address_tx_count(*conn, c.account);
}

} // namespace zenvik::api::account
