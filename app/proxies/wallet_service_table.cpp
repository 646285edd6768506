#include "proxies/wallet_service_table.h"

#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "proxies/proxy_globals.h"

namespace qv {

std::unique_ptr<WalletService> createWalletServiceFor(WalletType type, const WalletServiceInputs& in) {
    const bool direct = in.walletPasswordDirectInput;
    switch (type) {
    case WalletType::monero:
        if (auto* proxy = monero())
            return proxy->createMoneroWalletService(in.unspentCoinsInfo);
        return nullptr;
    case WalletType::bitcoin:
        if (auto* proxy = bitcoin())
            return proxy->createBitcoinWalletService(in.unspentCoinsInfo, in.payjoinSessions, direct);
        return nullptr;
    case WalletType::litecoin:
        if (auto* proxy = bitcoin())
            return proxy->createLitecoinWalletService(in.unspentCoinsInfo, direct);
        return nullptr;
    case WalletType::bitcoinCash:
        if (auto* proxy = bitcoinCash())
            return proxy->createBitcoinCashWalletService(in.unspentCoinsInfo, direct);
        return nullptr;
    case WalletType::dogecoin:
        if (auto* proxy = dogecoin())
            return proxy->createDogeCoinWalletService(in.unspentCoinsInfo, direct);
        return nullptr;
    case WalletType::solana:
        if (auto* proxy = solana())
            return proxy->createSolanaWalletService(direct);
        return nullptr;
    case WalletType::tron:
        if (auto* proxy = tron())
            return proxy->createTronWalletService(direct);
        return nullptr;
    case WalletType::zcash:
        if (auto* proxy = zcash())
            return proxy->createZcashWalletService();
        return nullptr;
    case WalletType::ethereum:
    case WalletType::polygon:
    case WalletType::base:
    case WalletType::arbitrum:
    case WalletType::bsc:
    case WalletType::robinhood:
        if (auto* proxy = evm())
            return proxy->createEVMChainWalletService(type, direct);
        return nullptr;
    case WalletType::none:
    case WalletType::haven:
    case WalletType::nano:
    case WalletType::banano:
    case WalletType::wownero:
    case WalletType::zano:
    case WalletType::decred:
        return nullptr;
    }
    return nullptr;
}

std::unique_ptr<WalletService> requireWalletServiceFor(WalletType type, const WalletServiceInputs& inputs) {
    if (auto service = createWalletServiceFor(type, inputs))
        return service;
    throw BadWalletTypeException(QStringLiteral("No wallet service for the wallet type ") +
                                 enumToString(type));
}

} // namespace qv
