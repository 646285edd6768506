#pragma once
// The coin proxies of the dashboard tests, registered once per binary before any test reads one: a
// Bitcoin proxy that knows which transactions are received silent payments (ids starting with "sp"),
// and the scriptable EVM, Solana and Tron doubles.

#include "bitcoin_proxy_base.h"
#include "proxy_doubles.h"

namespace qv::test {

class SilentPaymentProxy : public UnusedBitcoinProxy {
public:
    bool isReceivedSilentPayment(const TransactionInfo& tx) override {
        return tx.id().startsWith(QLatin1String("sp"));
    }
    bool getMwebEnabled(WalletBase&) override { return mweb; }
    bool mweb = false;
};

inline void registerDashboardProxies() {
    static const bool done = [] {
        bitcoinGlobal().registerFactory([] { return std::make_unique<SilentPaymentProxy>(); });
        registerProxyDoubles({WalletType::ethereum, WalletType::solana, WalletType::tron});
        return true;
    }();
    (void)done;
}

} // namespace qv::test
