#pragma once
// The eight proxy globals. Each is null while its family is out of the build or its engine has not
// registered; callers that may meet such a family test it first.

#include "proxies/bitcoin/bitcoin.h"
#include "proxies/bitcoin_cash/bitcoin_cash.h"
#include "proxies/dogecoin/dogecoin.h"
#include "proxies/evm/evm.h"
#include "proxies/monero/monero.h"
#include "proxies/proxy_global.h"
#include "proxies/solana/solana.h"
#include "proxies/tron/tron.h"
#include "proxies/zcash/zcash.h"

namespace qv {

Bitcoin* bitcoin();
EVM* evm();
Solana* solana();
Tron* tron();
Monero* monero();
Zcash* zcash();
DogeCoin* dogecoin();
BitcoinCash* bitcoinCash();

// Where each engine registers its implementation when App starts, before any read.
ProxyGlobal<Bitcoin>& bitcoinGlobal();
ProxyGlobal<EVM>& evmGlobal();
ProxyGlobal<Solana>& solanaGlobal();
ProxyGlobal<Tron>& tronGlobal();
ProxyGlobal<Monero>& moneroGlobal();
ProxyGlobal<Zcash>& zcashGlobal();
ProxyGlobal<DogeCoin>& dogecoinGlobal();
ProxyGlobal<BitcoinCash>& bitcoinCashGlobal();

} // namespace qv
