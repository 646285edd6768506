#include "proxies/proxy_globals.h"

namespace qv {

// Never destroyed: a proxy may be read while other statics are torn down at exit.
#define QV_PROXY_GLOBAL(Interface, name, inBuild)                                                            \
    ProxyGlobal<Interface>& name##Global() {                                                                 \
        static auto* global = new ProxyGlobal<Interface>(inBuild);                                           \
        return *global;                                                                                      \
    }                                                                                                        \
    Interface* name() {                                                                                      \
        return name##Global().get();                                                                         \
    }

QV_PROXY_GLOBAL(Bitcoin, bitcoin, QV_WITH_BITCOIN)
QV_PROXY_GLOBAL(EVM, evm, QV_WITH_EVM)
QV_PROXY_GLOBAL(Solana, solana, QV_WITH_SOLANA)
QV_PROXY_GLOBAL(Tron, tron, QV_WITH_TRON)
QV_PROXY_GLOBAL(Monero, monero, QV_WITH_MONERO)
QV_PROXY_GLOBAL(Zcash, zcash, QV_WITH_ZCASH)
QV_PROXY_GLOBAL(DogeCoin, dogecoin, QV_WITH_DOGECOIN)
QV_PROXY_GLOBAL(BitcoinCash, bitcoinCash, QV_WITH_BITCOIN_CASH)

#undef QV_PROXY_GLOBAL

} // namespace qv
