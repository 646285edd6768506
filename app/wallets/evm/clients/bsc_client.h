#pragma once

#include "wallets/evm/clients/legacy_chain_client.h"

namespace qv::evm {

class BSCClient final : public LegacyChainClient {
public:
    BSCClient() : LegacyChainClient(56) {}
};

} // namespace qv::evm
