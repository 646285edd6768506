#pragma once

#include "wallets/evm/clients/legacy_chain_client.h"

namespace qv::evmchain {

class PolygonClient final : public LegacyChainClient {
public:
    PolygonClient() : LegacyChainClient(137) {}
};

} // namespace qv::evmchain
