#pragma once
// What the coin proxies tell the settings: which families are built in (for the migration steps) and
// the stored fee priorities of the Bitcoin family and the EVM chains, and the EVM chains of the nodes.

#include "settings/evm_chain_registry.h"
#include "settings/fee_priority_decoder.h"
#include "settings/settings_migration_steps.h"

namespace qv {

// A family is present when its proxy global is not null.
class ProxyMigrationCoins : public MigrationCoins {
public:
    bool hasMonero() const override;
    bool hasBitcoin() const override;
};

// Bitcoin and Litecoin through the Bitcoin proxy, Bitcoin Cash and Dogecoin through their own, the EVM
// chains with a tip through the EVM proxy, the Monero-kind codes (Monero, Haven, Zano) through the Monero
// proxy, whose default is Automatic; a code the family does not know reads as its Medium. The other
// families answer none until their proxies exist.
class ProxyFeePriorities : public FeePriorityDecoder {
public:
    const TransactionPriority* decode(WalletType type, qint64 code) const override;
    const TransactionPriority* defaultPriority(WalletType type) const override;
};

// The chains of the EVM proxy, for the settings' nodes by chain id.
class ProxyEvmChains : public EvmChainRegistry {
public:
    int chainIdByWalletType(WalletType type) const override;
    std::optional<WalletType> walletTypeByChainId(int chainId) const override;
};

// The ones start-up hands to the migration and the settings store.
const ProxyMigrationCoins& proxyMigrationCoins();
const ProxyFeePriorities& proxyFeePriorities();
// None while the EVM proxy is absent.
const EvmChainRegistry* proxyEvmChains();

} // namespace qv
