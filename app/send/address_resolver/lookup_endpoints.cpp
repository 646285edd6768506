#include "send/address_resolver/lookup_endpoints.h"

namespace qv {

const LookupEndpoints& LookupEndpoints::builtIn() {
    static const LookupEndpoints endpoints = [] {
        LookupEndpoints e;
        e.dnsOverHttpsResolver = QStringLiteral("https://cloudflare-dns.com/dns-query");
        e.bip353ProofResolver = QStringLiteral("1.1.1.1:53");
        e.ethereumRpc = QStringLiteral("https://ethereum-rpc.publicnode.com");
        e.ensRegistry = QStringLiteral("0x00000000000C2E074eC69A0dFb2997BA6C7d2e1e");
        e.twitterApiHost = QStringLiteral("api.twitter.com");
        e.fioApi = QStringLiteral("https://fio.eosusa.io");
        e.unstoppableApi = QStringLiteral("https://api.unstoppabledomains.com");
        e.yatApi = QStringLiteral("https://a.y.at");
        // The built-in Zano daemon of the node list.
        e.zanoDaemon = QStringLiteral("http://37.27.100.59:10500");
        // No known public endpoint: empty until configured, so no name is sent to a guessed host.
        e.zcashNamesRpc = QString();
        e.zcashProfileHost = QStringLiteral("zcash.me");
        e.thorchainMidgard = QStringLiteral("https://midgard.ninerealms.com");
        e.nostrRelayDomains.insert(QStringLiteral("relay.primal.net"), QStringLiteral("primal.net"));
        return e;
    }();
    return endpoints;
}

} // namespace qv
