#pragma once
// What the EVM family tells the settings about its chains. The EVM coin proxy provides it; without
// EVM in the build there is none.

#include "core/wallet_type.h"

#include <optional>

namespace qv {

class EvmChainRegistry {
public:
    virtual ~EvmChainRegistry() = default;
    // The chain id of an EVM wallet type's chain; 1 when the registry does not know the type.
    virtual int chainIdByWalletType(WalletType type) const = 0;
    // The EVM wallet type of a chain, or none.
    virtual std::optional<WalletType> walletTypeByChainId(int chainId) const = 0;
};

} // namespace qv
