#include "wallets/evm/evm_endpoints.h"

namespace qv::evmchain {

namespace {

EvmEndpoints& stored() {
    static EvmEndpoints endpoints{
        QStringLiteral(QV_EVM_NOWNODES_DOMAIN), QStringLiteral(QV_EVM_ALCHEMY_DOMAIN),
        QStringLiteral(QV_EVM_EXPLORER_HOST),   QStringLiteral(QV_EVM_EXPLORER_KEY),
        QStringLiteral(QV_EVM_BACKEND_HOST),    QStringLiteral(QV_EVM_REWARD_CONTRACT),
        QStringLiteral(QV_EVM_KVN_CONTRACT),    QStringLiteral(QV_EVM_TOKEN_API_HOST),
        QStringLiteral(QV_EVM_TOKEN_API_KEY)};
    return endpoints;
}

} // namespace

const EvmEndpoints& EvmEndpoints::current() {
    return stored();
}

void EvmEndpoints::replace(EvmEndpoints endpoints) {
    stored() = std::move(endpoints);
}

} // namespace qv::evmchain
