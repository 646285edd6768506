#pragma once

#include "wallets/bitcoin/proxy/qv_bitcoin.h"

namespace qv {

// Registers the Bitcoin, Dogecoin and Bitcoin Cash proxies with their globals. Once, when App starts,
// before anything reads a global; a second call does nothing. `boxStore` gives the application's box
// store, where Litecoin wallets keep their MWEB outputs.
void registerBitcoinFamilyProxies(QVBitcoin::BoxStoreSource boxStore = {});

} // namespace qv
