#pragma once
// What the application asks about the network besides the chain: the public lightwalletd servers and ZEC
// prices, each over the engine's HTTPS client from hosts that are settings.

#include "bridge_records.h"
#include "budget/budget.h"
#include "net/text.h"
#include "zcash_trees/network.h"

#include <string>
#include <string_view>
#include <vector>

namespace zenvik::api::network {

struct InfoSettings {
    // The server-list service; "/api/v0/zec.json?chain=<chain>" is asked of it.
    std::string lwd_list_base = "https://hosh.zec.rocks";
    // The price service.
    std::string coingecko_base = budget::kPriceServiceBase;
    // For tests: further roots the HTTPS client trusts.
    std::string extra_roots_pem;
};
void set_info_settings(InfoSettings settings);

// The entries of a server-list answer (already parsed as JSON text); entries are never dropped.
std::vector<wire::LWDInfo> parse_lwd_list(std::string_view json);

// RFC 3986 percent-encoding of everything but the unreserved characters (net/text.h).
using net::percent_encode;

// Whether the Ironwood pool (NU6.3) is active at `tip` on `network`: never where it has no height.
bool ironwood_active_at(const zcash_trees::Network& network, std::uint32_t tip);

} // namespace zenvik::api::network
