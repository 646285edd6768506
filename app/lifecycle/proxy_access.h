#pragma once
// How the lifecycle meets a wallet type whose proxy is out of the build: the same failure everywhere.

#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "core/wallet_type.h"

namespace qv {

// BadWalletTypeException "Unexpected type: WalletType.<name>".
[[noreturn]] inline void throwUnexpectedType(WalletType type) {
    throw BadWalletTypeException(QStringLiteral("Unexpected type: ") + enumToString(type));
}

template <class P> P& requireProxy(P* proxy, WalletType type) {
    if (!proxy)
        throwUnexpectedType(type);
    return *proxy;
}

} // namespace qv
