#pragma once

#include "proxies/proxy_types.h"

namespace qv {

// The Bitcoin family's proxy (bitcoin and litecoin wallets; fees, estimates and transaction
// requests also for bitcoinCash and dogecoin). Its operations come with the implementation in the
// Bitcoin engine; what is declared here is what the wallet-service table needs.
class Bitcoin {
public:
    virtual ~Bitcoin() = default;

    // A new service on every call.
    virtual std::unique_ptr<WalletService>
    createBitcoinWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                               std::shared_ptr<qvbox::Box> payjoinSessions,
                               bool walletPasswordDirectInput) = 0;
    virtual std::unique_ptr<WalletService>
    createLitecoinWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                                bool walletPasswordDirectInput) = 0;
};

} // namespace qv
