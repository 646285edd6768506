#include "pay/testprover/zero_prover.h"

#include "bridge/dispatch.h"
#include "coin/client.h"
#include "net/proxy.h"
#include "net/uri.h"
#include "net/zebra_rpc.h"

#include <arpa/inet.h>

#include <optional>

namespace zenvik::pay::testing {

namespace {

class ZeroSaplingProver final : public SaplingProver {
public:
    SaplingProof spend_proof(const SaplingSpendWitness&) const override { return {}; }
    SaplingProof output_proof(const SaplingOutputWitness&) const override { return {}; }
};

class ZeroOrchardKey final : public OrchardProvingKey {
public:
    std::vector<std::uint8_t> create_proof(const std::vector<OrchardActionWitness>& actions,
                                           const std::array<std::uint8_t, 32>&) const override {
        return std::vector<std::uint8_t>(orchard_proof_size(actions.size()), 0);
    }
};

bool is_loopback_host(const std::string& host) {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

} // namespace

std::shared_ptr<const SaplingProver> ZeroProver::sapling() const {
    static const auto p = std::make_shared<ZeroSaplingProver>();
    return p;
}

std::shared_ptr<const OrchardProvingKey> ZeroProver::orchard(const zcash_trees::Network&, bool) const {
    static const auto k = std::make_shared<ZeroOrchardKey>();
    return k;
}

namespace {

// The host of "scheme://[userinfo@]host[:port][/...]" or "host:port", read from the text itself.
std::optional<std::string> literal_host(std::string_view url) {
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos)
        url.remove_prefix(scheme + 3);
    url = url.substr(0, url.find_first_of("/?#"));
    if (const auto at = url.rfind('@'); at != std::string_view::npos)
        url.remove_prefix(at + 1);
    if (url.starts_with('[')) {
        const auto close = url.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        const auto rest = url.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            return std::nullopt;
        return std::string(url.substr(1, close - 1));
    }
    return std::string(url.substr(0, url.find(':')));
}

} // namespace

bool is_loopback_url(std::string_view url, UrlReader reader) {
    // Parsers differ on a backslash (one ends the authority there, another does not), so a text holding
    // one is never trusted, whatever either would make of it.
    if (url.find('\\') != std::string_view::npos)
        return false;
    const auto host = literal_host(url);
    if (!host || !is_loopback_host(*host))
        return false;
    // The host the dialler of this kind of URL reads must be that same host.
    try {
        switch (reader) {
        case UrlReader::lightwalletd: {
            const auto uri = net::parse_uri(url);
            return uri.has_authority && uri.host == *host;
        }
        case UrlReader::node:
            return net::zebra::NodeUrl::parse(url).host == *host;
        case UrlReader::proxy:
            return net::parse_proxy_url(url).host == *host;
        }
    } catch (const std::exception&) {
    }
    return false;
}

void admit_loopback_only(const wire::Coin& c) {
    const char* refusal = "the engine built for tests connects only to loopback servers";
    const auto reader = c.serverType == 1 ? UrlReader::node : UrlReader::lightwalletd;
    if (c.useTor || (c.serverType != 0 && c.serverType != 1) || !is_loopback_url(c.url, reader) ||
        (!c.proxy.empty() && !is_loopback_url(c.proxy, UrlReader::proxy)))
        throw bridge::EngineError(refusal);
}

void install() {
    install_prover(std::make_shared<ZeroProver>());
    coin::set_server_admission(admit_loopback_only);
}

} // namespace zenvik::pay::testing
