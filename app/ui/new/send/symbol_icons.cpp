#include "ui/new/send/symbol_icons.h"

namespace qv::newui {

QString symbolIconForWalletType(WalletType type) {
    const char* symbol = nullptr;
    switch (type) {
    case WalletType::monero:
        symbol = "xmr";
        break;
    case WalletType::bitcoin:
        symbol = "btc";
        break;
    case WalletType::litecoin:
        symbol = "ltc";
        break;
    case WalletType::ethereum:
        symbol = "eth";
        break;
    case WalletType::nano:
        symbol = "xno";
        break;
    case WalletType::bitcoinCash:
        symbol = "bch";
        break;
    case WalletType::polygon:
        symbol = "pol";
        break;
    case WalletType::solana:
        symbol = "sol";
        break;
    case WalletType::tron:
        symbol = "trx";
        break;
    case WalletType::zano:
        symbol = "zano";
        break;
    case WalletType::decred:
        symbol = "dcr";
        break;
    case WalletType::dogecoin:
        symbol = "doge";
        break;
    case WalletType::base:
        symbol = "base";
        break;
    case WalletType::arbitrum:
        symbol = "arb";
        break;
    case WalletType::zcash:
        symbol = "zec";
        break;
    case WalletType::bsc:
        symbol = "bnb";
        break;
    case WalletType::robinhood:
        symbol = "rob";
        break;
    case WalletType::none:
    case WalletType::haven:
    case WalletType::banano:
    case WalletType::wownero:
        return {};
    }
    if (!symbol)
        return {};
    return QStringLiteral("assets/new-ui/card_icons/symbol_icons/%1-symbol.svg").arg(QLatin1String(symbol));
}

} // namespace qv::newui
