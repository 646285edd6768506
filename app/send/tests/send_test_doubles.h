#pragma once
// The proxy doubles of this test binary: Bitcoin for the fee priorities, coins and addresses, Zcash for
// its receive options, the EVM, Solana and Tron families for payment routing and token look-ups. Registered once, whichever test file asks first.

#include "proxy_doubles.h"

namespace qv::test {

inline bool registerSendDoubles() {
    static const bool registered = [] {
        registerProxyDoubles({WalletType::bitcoin, WalletType::zcash, WalletType::ethereum,
                              WalletType::solana, WalletType::tron});
        return true;
    }();
    return registered;
}

} // namespace qv::test
