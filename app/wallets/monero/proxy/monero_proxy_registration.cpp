#include "wallets/monero/proxy/monero_proxy_registration.h"

#include "proxies/proxy_globals.h"

namespace qv {

void registerMoneroProxy() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    moneroGlobal().registerFactory([] { return makeMoneroProxy(); });
}

} // namespace qv
