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

    static const EvmEndpoints& current();
    // For tests: the record in force until the next call.
    static void replace(EvmEndpoints endpoints);
};

} // namespace qv::evmchain
