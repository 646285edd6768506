#pragma once

#include "wallets/evm/clients/legacy_chain_client.h"

namespace qv::evmchain {

class ArbitrumClient final : public LegacyChainClient {
public:
    ArbitrumClient() : LegacyChainClient(42161) {}
};

} // namespace qv::evmchain
