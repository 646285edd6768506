#include "hardware/ledger_ethereum/ledger_ethereum_endpoints.h"

namespace qv::ledger_ethereum {

namespace {

LedgerEthereumEndpoints& stored() {
    static LedgerEthereumEndpoints endpoints{QStringLiteral(QV_LEDGER_CRYPTOASSETS_HOST)};
    return endpoints;
}

} // namespace

const LedgerEthereumEndpoints& LedgerEthereumEndpoints::current() {
    return stored();
}

void LedgerEthereumEndpoints::replace(LedgerEthereumEndpoints endpoints) {
    stored() = std::move(endpoints);
}

} // namespace qv::ledger_ethereum
