#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "proxies/proxy_globals.h"
#include "wallets/bitcoin/proxy/qv_bitcoin.h"
#include "wallets/bitcoin/proxy/qv_bitcoin_cash.h"
#include "wallets/bitcoin/proxy/qv_dogecoin.h"

namespace qv {

void registerBitcoinFamilyProxies(QVBitcoin::BoxStoreSource boxStore) {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    bitcoinGlobal().registerFactory([boxStore] { return std::make_unique<QVBitcoin>(boxStore); });
    dogecoinGlobal().registerFactory([] { return std::make_unique<QVDogeCoin>(); });
    bitcoinCashGlobal().registerFactory([] { return std::make_unique<QVBitcoinCash>(); });
}

} // namespace qv
