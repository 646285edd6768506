#pragma once

#include "wallets/evm/clients/legacy_chain_client.h"

namespace qv::evmchain {

class RobinhoodClient final : public LegacyChainClient {
public:
    RobinhoodClient() : LegacyChainClient(4663) {}
};

} // namespace qv::evmchain
