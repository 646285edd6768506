#pragma once
// Every outside service the name look-ups ask, in one table: public defaults for the application,
// loopback servers in tests. Hosts that come from the typed name itself (well-known files, LNURL-pay,
// Mastodon instances, NIP-05 domains) are not here.

#include <QHash>
#include <QString>

namespace qv {

struct LookupEndpoints {
    // DNS-over-HTTPS JSON resolver (OpenAlias and BIP-353 records), a full URL.
    QString dnsOverHttpsResolver;
    // The recursive resolver the DNSSEC proof builder asks, as "IPv4 address:port".
    QString bip353ProofResolver;
    // Ethereum main-net JSON-RPC, for ENS when the current wallet brings no client of its own.
    QString ethereumRpc;
    // The ENS registry contract.
    QString ensRegistry;
    QString twitterApiHost;
    // Sent after "Bearer "; empty unless configured.
    QString twitterBearerToken;
    // Origins (scheme, host, optional port) of the naming services.
    QString fioApi;
    QString unstoppableApi;
    QString yatApi;
    QString zanoDaemon;
    QString zcashNamesRpc;
    // The Zcash profile site's host; profile URLs are "https://" + host + "/" + handle.
    QString zcashProfileHost;
    QString thorchainMidgard;
    // Relay host to the domain whose identities it serves.
    QHash<QString, QString> nostrRelayDomains;

    static const LookupEndpoints& builtIn();
};

} // namespace qv
