#pragma once
// Stands in for a prover in the engine built for tests: writes zero bytes of the published proof sizes and
// proves nothing. Only a server that checks no proof accepts its transactions, so the engine that carries
// it refuses every server but a loopback one before connecting.

#include "bridge_records.h"
#include "pay/prover.h"

#include <string>
#include <string_view>

namespace zenvik::pay::testing {

class ZeroProver final : public Prover {
public:
    std::shared_ptr<const SaplingProver> sapling() const override;
    std::shared_ptr<const OrchardProvingKey> orchard(const zcash_trees::Network& network,
                                                     bool ironwood) const override;
};

// Whose reading of a URL gives the host that is dialled: the lightwalletd channel's, the node client's
// or the proxy connector's.
enum class UrlReader { lightwalletd, node, proxy };

// Whether the host of a server or proxy URL is an address literal of 127.0.0.0/8 or ::1, both as the
// text reads and as `reader` reads it. Names, even "localhost", are not: what they resolve to is not
// known before connecting.
bool is_loopback_url(std::string_view url, UrlReader reader);

// Throws bridge::EngineError unless the context's server (read as its server type's client reads it)
// and its proxy, when it has one, are loopback; a context set to go through Tor is refused as well.
void admit_loopback_only(const wire::Coin& c);

// Installs the zero prover and the loopback admission for the whole process.
void install();

} // namespace zenvik::pay::testing
