#pragma once
// Where the Ethereum app client fetches the device vendor's crypto-asset list: a build setting; tests
// replace the record.

#include <QString>

namespace qv::ledger_ethereum {

struct LedgerEthereumEndpoints {
    // "host" or "host:port" of the list, reached over HTTPS under "/cryptoassets".
    QString cryptoAssetsHost;

    static const LedgerEthereumEndpoints& current();
    // For tests: the record in force until the next call.
    static void replace(LedgerEthereumEndpoints endpoints);
};

} // namespace qv::ledger_ethereum
