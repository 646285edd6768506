#include "wallets/tron/tron_endpoints.h"

namespace qv::tronwallet {

namespace {

TronEndpoints& record() {
    static TronEndpoints endpoints{QStringLiteral(QV_TRON_TRONGRID_URL), QStringLiteral(QV_TRON_TRONGRID_KEY),
                                   QStringLiteral(QV_TRON_NOWNODES_KEY)};
    return endpoints;
}

} // namespace

const TronEndpoints& TronEndpoints::current() {
    return record();
}

void TronEndpoints::replace(TronEndpoints endpoints) {
    record() = std::move(endpoints);
}

} // namespace qv::tronwallet
