#pragma once
// The outside hosts the EVM engine knows by build settings; tests replace the record.

#include <QString>

namespace qv::evmchain {

struct EvmEndpoints {
    // Node providers whose endpoints need an account key in their path: a node of theirs without one
    // is refused before any request.
    QString nowNodesDomain;
    QString alchemyDomain; // begins with a dot
    // The block explorer's account API ("host" or "host:port", reached over HTTPS) and its key; an empty
    // key switches the explorer history off without a request.
    QString explorerHost;
    QString explorerKey;
    // The product's backend ("host" or "host:port", over HTTPS) that serves BNB Smart Chain's history, and
    // its reward distributor ("0x" and 40 lower-case hex digits); an empty host leaves that history off.
    QString backendHost;
    QString rewardContract;
    // The product token's contract on BNB Smart Chain; empty leaves it out of that chain's built-in tokens.
    QString kvnContract;
    // The token-metadata API ("host" or "host:port", over HTTPS) and its key; an empty key sends nothing,
    // so discovery finds nothing and token details come from the contracts alone.
    QString tokenApiHost;
    QString tokenApiKey;

    static const EvmEndpoints& current();
    // For tests: the record in force until the next call.
    static void replace(EvmEndpoints endpoints);
};

} // namespace qv::evmchain
