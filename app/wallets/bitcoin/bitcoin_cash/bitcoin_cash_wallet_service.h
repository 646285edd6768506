#pragma once
// Creates, opens, restores (BIP-39 seeds only) and removes Bitcoin Cash wallets.

#include "wallets/bitcoin/bitcoin_cash/bitcoin_cash_wallet.h"
#include "wallets/bitcoin/spend/legacy_coin_wallet_service.h"

namespace qv {

class BitcoinCashWalletService
    : public LegacyCoinWalletService<BitcoinCashWallet, BitcoinCashNewWalletCredentials,
                                     BitcoinCashRestoreWalletFromSeedCredentials,
                                     BitcoinCashRestoreWalletFromWIFCredentials> {
public:
    using LegacyCoinWalletService::LegacyCoinWalletService;
    WalletType getType() const override { return WalletType::bitcoinCash; }

protected:
    const btc::Network& fileNetwork(const WalletInfo&) const override { return btc::bitcoinCashMainnet(); }
    // BitcoinCashMnemonicIsIncorrectException.
    [[noreturn]] void throwBadSeed() const override;
    QString hardwareRestoreText() const override;
};

} // namespace qv
