#pragma once

#include "wallets/evm/clients/legacy_chain_client.h"

namespace qv::evmchain {

class BaseClient final : public LegacyChainClient {
public:
    BaseClient() : LegacyChainClient(8453) {}
};

} // namespace qv::evmchain
