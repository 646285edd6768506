#include "settings/proxy_coins.h"

#include "proxies/proxy_globals.h"

#include <limits>

namespace qv {
namespace {

// A stored code that does not fit an int is as unknown as any other.
int storedRaw(qint64 code) {
    return code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max() ? -1 : int(code);
}

} // namespace

bool ProxyMigrationCoins::hasMonero() const {
    return monero() != nullptr;
}

bool ProxyMigrationCoins::hasBitcoin() const {
    return bitcoin() != nullptr;
}

const TransactionPriority* ProxyFeePriorities::decode(WalletType type, qint64 code) const {
    const int raw = storedRaw(code);
    switch (type) {
    case WalletType::bitcoin:
        return bitcoin() ? &BitcoinTransactionPriority::deserialize(raw) : nullptr;
    case WalletType::litecoin:
        return bitcoin() ? &LitecoinTransactionPriority::deserialize(raw) : nullptr;
    case WalletType::bitcoinCash:
        return bitcoinCash() ? &BitcoinCashTransactionPriority::deserialize(raw) : nullptr;
    case WalletType::dogecoin:
        return dogecoin() ? &DogecoinTransactionPriority::deserialize(raw) : nullptr;
    // Haven and Zano store codes of the Monero kind; they are read through the Monero proxy too.
    case WalletType::monero:
    case WalletType::haven:
    case WalletType::zano:
        return monero() ? &MoneroTransactionPriority::deserialize(raw) : nullptr;
    // Zcash stores codes of the Monero kind, but only its own proxy says it is built in.
    case WalletType::zcash:
        return zcash() ? &MoneroTransactionPriority::deserialize(raw) : nullptr;
    // The chains without a tip (Arbitrum, Robinhood) store no priority.
    case WalletType::ethereum:
    case WalletType::polygon:
    case WalletType::base:
    case WalletType::bsc:
        return evm() ? &EVMChainTransactionPriority::deserialize(raw) : nullptr;
    default:
        return nullptr;
    }
}

const TransactionPriority* ProxyFeePriorities::defaultPriority(WalletType type) const {
    if (isEvmWalletType(type))
        return decode(type, EVMChainTransactionPriority::medium().raw());
    if (type == WalletType::monero || type == WalletType::haven || type == WalletType::zano ||
        type == WalletType::zcash)
        return decode(type, MoneroTransactionPriority::automatic().raw());
    return decode(type, BitcoinTransactionPriority::medium().raw());
}

int ProxyEvmChains::chainIdByWalletType(WalletType type) const {
    return evm() ? evm()->getChainIdByWalletType(type) : 1;
}

std::optional<WalletType> ProxyEvmChains::walletTypeByChainId(int chainId) const {
    return evm() ? evm()->getWalletTypeByChainId(chainId) : std::nullopt;
}

const ProxyMigrationCoins& proxyMigrationCoins() {
    static const ProxyMigrationCoins coins;
    return coins;
}

const ProxyFeePriorities& proxyFeePriorities() {
    static const ProxyFeePriorities priorities;
    return priorities;
}

const EvmChainRegistry* proxyEvmChains() {
    static const ProxyEvmChains chains;
    return evm() ? &chains : nullptr;
}

} // namespace qv
