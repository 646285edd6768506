#include "mweb_daemon.h"

namespace mweb {

Chain chainFromName(const std::string& name) {
    if (name == "regtest")
        return Chain::regtest;
    if (name == "testnet")
        return Chain::testnet;
    return Chain::mainnet;
}

const char* chainName(Chain chain) {
    switch (chain) {
    case Chain::regtest:
        return "regtest";
    case Chain::testnet:
        return "testnet";
    case Chain::mainnet:
        break;
    }
    return "mainnet";
}

} // namespace mweb
