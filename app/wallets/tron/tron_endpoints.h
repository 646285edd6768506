#pragma once
// The outside hosts and keys the Tron engine knows by build settings (TronGrid's public API, and no keys,
// by default); tests replace the record.

#include <QString>

namespace qv::tronwallet {

struct TronEndpoints {
    // The TronGrid explorer API ("https://host" or a loopback "http://127.0.0.1:port"), for the history.
    QString tronGridBaseUrl;
    // Sent as "TRON-PRO-API-KEY" to a node whose address contains "trongrid", and to the explorer.
    QString tronGridApiKey;
    // Sent as "api-key" to a node whose address contains "nownodes".
    QString nowNodesApiKey;

    static const TronEndpoints& current();
    // For tests: the record in force until the next call.
    static void replace(TronEndpoints endpoints);
};

} // namespace qv::tronwallet
