#include "wallets/evm/evm_chain_client_factory.h"

#include "wallets/evm/clients/arbitrum_client.h"
#include "wallets/evm/clients/base_client.h"
#include "wallets/evm/clients/bsc_client.h"
#include "wallets/evm/clients/ethereum_client.h"
#include "wallets/evm/clients/polygon_client.h"
#include "wallets/evm/clients/robinhood_client.h"
#include "wallets/evm/evm_chain_exceptions.h"
#include "wallets/evm/evm_chain_registry.h"

namespace qv::evmchain {

std::unique_ptr<EVMChainClient> EVMChainClientFactory::createClient(int chainId) {
    if (!EvmChainRegistry::instance().getChainConfig(chainId))
        throw BadChainIdException(QStringLiteral("Chain config not found for chainId: %1").arg(chainId));
    switch (chainId) {
    case 1:
        return std::make_unique<EthereumClient>(chainId);
    case 56:
        return std::make_unique<BSCClient>();
    case 137:
        return std::make_unique<PolygonClient>();
    case 4663:
        return std::make_unique<RobinhoodClient>();
    case 8453:
        return std::make_unique<BaseClient>();
    default:
        return std::make_unique<ArbitrumClient>();
    }
}

} // namespace qv::evmchain
