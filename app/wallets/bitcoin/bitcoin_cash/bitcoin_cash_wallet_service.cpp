#include "wallets/bitcoin/bitcoin_cash/bitcoin_cash_wallet_service.h"

namespace qv {

void BitcoinCashWalletService::throwBadSeed() const {
    throw BitcoinCashMnemonicIsIncorrectException();
}

QString BitcoinCashWalletService::hardwareRestoreText() const {
    return QStringLiteral("Restoring a Bitcoin Cash wallet from a hardware wallet is not yet supported!");
}

} // namespace qv
