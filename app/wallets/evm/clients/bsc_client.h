#pragma once

#include "wallets/evm/clients/legacy_chain_client.h"

namespace qv::evmchain {

class BSCClient final : public LegacyChainClient {
public:
    BSCClient() : LegacyChainClient(56) {}
};

} // namespace qv::evmchain
