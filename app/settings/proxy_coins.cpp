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
    default:
        return nullptr;
    }
}

const TransactionPriority* ProxyFeePriorities::defaultPriority(WalletType type) const {
    return decode(type, BitcoinTransactionPriority::medium().raw());
}

const ProxyMigrationCoins& proxyMigrationCoins() {
    static const ProxyMigrationCoins coins;
    return coins;
}

const ProxyFeePriorities& proxyFeePriorities() {
    static const ProxyFeePriorities priorities;
    return priorities;
}

} // namespace qv
