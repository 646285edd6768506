#pragma once
// The real EVM, Solana and Tron proxies, registered once for the whole test binary (each global takes one
// registration): the trade page reads their chain ids, token lists and mints, and pays through them.

#include "wallets/evm/proxy/evm_proxy_registration.h"
#include "wallets/solana/proxy/solana_proxy_registration.h"
#include "wallets/tron/proxy/tron_proxy_registration.h"

namespace qv::test {

inline void registerTradeTestProxies() {
    static const bool registered = [] {
        registerEvmProxy();
        registerSolanaProxy();
        registerTronProxy();
        return true;
    }();
    (void)registered;
}

} // namespace qv::test
