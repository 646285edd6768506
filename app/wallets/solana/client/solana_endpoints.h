#pragma once
// The outside token services the Solana engine knows by build settings; tests replace the record.

#include <QString>

namespace qv {

struct SolanaEndpoints {
    // The token-metadata API ("host" or "host:port", over HTTPS) and its key; an empty key sends nothing:
    // token details then come from the chain's metadata accounts and discovery finds nothing.
    QString tokenApiHost;
    QString tokenApiKey;
    // The token-search API ("host" or "host:port", over HTTPS), asked whether a mint is verified.
    QString tokenSearchHost;

    static const SolanaEndpoints& current();
    // For tests: the record in force until the next call.
    static void replace(SolanaEndpoints endpoints);
};

} // namespace qv
