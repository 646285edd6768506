#pragma once
// Creates, opens, restores (BIP-39 seeds only) and removes Dogecoin wallets.

#include "wallets/bitcoin/dogecoin/dogecoin_wallet.h"
#include "wallets/bitcoin/spend/legacy_coin_wallet_service.h"

namespace qv {

class DogeCoinWalletService : public LegacyCoinWalletService<DogeCoinWallet, DogeCoinNewWalletCredentials,
                                                             DogeCoinRestoreWalletFromSeedCredentials,
                                                             DogeCoinRestoreWalletFromWIFCredentials> {
public:
    using LegacyCoinWalletService::LegacyCoinWalletService;
    WalletType getType() const override { return WalletType::dogecoin; }

protected:
    const btc::Network& fileNetwork(const WalletInfo&) const override { return btc::dogecoinMainnet(); }
    // BadMnemonicException "Invalid mnemonic".
    [[noreturn]] void throwBadSeed() const override;
    QString hardwareRestoreText() const override;
};

} // namespace qv
