#pragma once

#include "wallets/evm/clients/evm_chain_client.h"

#include <memory>

namespace qv::evmchain {

class EVMChainClientFactory {
public:
    // A new client of the chain's class, not yet connected; BadChainIdException for an unknown id.
    static std::unique_ptr<EVMChainClient> createClient(int chainId);
};

} // namespace qv::evmchain
