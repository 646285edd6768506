// The wallet's cache as JSON for a developer's view.

#include "wallet.h"

namespace Monero {

std::string WalletImpl::serializeCacheToJson() {
    // A refresh pass changes the cache: the export stops one that runs and holds the next off.
    std::string document;
    withRefreshHeldOff("Failed to serialize wallet cache: ", [&] { document = m_wallet->cacheJson(); });
    return document;
}

} // namespace Monero
