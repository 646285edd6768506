#include "wallet_type.h"

#include "qova_exception.h"

namespace qv {

int serializeToInt(WalletType type) {
    switch (type) {
    case WalletType::monero:
        return 0;
    case WalletType::none:
        return -1;
    default:
        return enumPosition(type) - 1;
    }
}

WalletType deserializeFromInt(int code) {
    if (code == 0)
        return WalletType::monero;
    if (code >= 1 && code <= 19)
        return static_cast<WalletType>(code + 1);
    throw DeserializeException(
        QStringLiteral("Unexpected token: %1 for WalletType deserializeFromInt").arg(code));
}

QString walletTypeToDisplayName(WalletType type) {
    switch (type) {
    case WalletType::monero:
        return QStringLiteral("Monero");
    case WalletType::none:
        return QString();
    case WalletType::bitcoin:
        return QStringLiteral("Bitcoin");
    case WalletType::litecoin:
        return QStringLiteral("Litecoin");
    case WalletType::haven:
        return QStringLiteral("Haven");
    case WalletType::ethereum:
        return QStringLiteral("Ethereum");
    case WalletType::nano:
        return QStringLiteral("Nano");
    case WalletType::banano:
        return QStringLiteral("Banano");
    case WalletType::bitcoinCash:
        return QStringLiteral("Bitcoin Cash");
    case WalletType::polygon:
        return QStringLiteral("Polygon");
    case WalletType::solana:
        return QStringLiteral("Solana");
    case WalletType::tron:
        return QStringLiteral("Tron");
    case WalletType::wownero:
        return QStringLiteral("Wownero");
    case WalletType::zano:
        return QStringLiteral("Zano");
    case WalletType::decred:
        return QStringLiteral("Decred");
    case WalletType::dogecoin:
        return QStringLiteral("Dogecoin");
    case WalletType::base:
        return QStringLiteral("Base");
    case WalletType::arbitrum:
        return QStringLiteral("Arbitrum");
    case WalletType::zcash:
        return QStringLiteral("Zcash");
    case WalletType::bsc:
        return QStringLiteral("BNB Smart Chain");
    case WalletType::robinhood:
        return QStringLiteral("Robinhood Chain");
    }
    return QString();
}

bool isElectrumWalletType(WalletType type) {
    return type == WalletType::bitcoin || type == WalletType::litecoin || type == WalletType::bitcoinCash ||
           type == WalletType::dogecoin;
}

bool isEvmWalletType(WalletType type) {
    switch (type) {
    case WalletType::ethereum:
    case WalletType::polygon:
    case WalletType::base:
    case WalletType::arbitrum:
    case WalletType::bsc:
    case WalletType::robinhood:
        return true;
    default:
        return false;
    }
}

} // namespace qv
