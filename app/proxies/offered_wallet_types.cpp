#include "proxies/offered_wallet_types.h"

#include "proxies/proxy_globals.h"

namespace qv {

namespace {

bool offered(WalletType type) {
    switch (type) {
    case WalletType::bitcoin:
        return bitcoin() != nullptr;
    case WalletType::litecoin:
        return bitcoin() != nullptr;
    case WalletType::monero:
        return monero() != nullptr;
    case WalletType::solana:
        return solana() != nullptr;
    case WalletType::tron:
        return tron() != nullptr;
    case WalletType::zcash:
        return zcash() != nullptr;
    case WalletType::dogecoin:
        return dogecoin() != nullptr;
    case WalletType::bitcoinCash:
        return bitcoinCash() != nullptr;
    case WalletType::bsc:
    case WalletType::ethereum:
    case WalletType::robinhood:
        return evm() != nullptr;
    default:
        return false;
    }
}

} // namespace

QList<WalletType> availableWalletTypes() {
    static const WalletType order[] = {WalletType::bsc,         WalletType::monero,    WalletType::bitcoin,
                                       WalletType::ethereum,    WalletType::robinhood, WalletType::solana,
                                       WalletType::zcash,       WalletType::tron,      WalletType::dogecoin,
                                       WalletType::bitcoinCash, WalletType::litecoin};
    QList<WalletType> out;
    for (WalletType type : order) {
        if (offered(type))
            out.append(type);
    }
    return out;
}

bool isSingleCoin() {
    return availableWalletTypes().size() == 1;
}

bool isMoneroOnly() {
    const QList<WalletType> types = availableWalletTypes();
    return types.size() == 1 && types.first() == WalletType::monero;
}

} // namespace qv
