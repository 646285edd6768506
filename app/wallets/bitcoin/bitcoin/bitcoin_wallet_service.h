#pragma once
// Creates, opens, restores (seed, extended public key, hardware account) and removes Bitcoin wallets.

#include "wallets/bitcoin/bitcoin/bitcoin_wallet.h"
#include "wallets/bitcoin/engine/electrum_wallet_credentials.h"
#include "wallets/bitcoin/engine/electrum_wallet_service.h"

namespace qv {

class BitcoinWalletService : public ElectrumWalletService {
public:
    BitcoinWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                         std::shared_ptr<qvbox::Box> payjoinSessions, bool walletPasswordDirectInput);

    WalletType getType() const override { return WalletType::bitcoin; }

    // BitcoinNewWalletCredentials. With derivation type bip39 the given mnemonic or a new BIP-39
    // phrase; otherwise the given mnemonic when it is a valid Electrum seed, a new Electrum seed when
    // none is given, and BitcoinMnemonicIsIncorrectException for anything else.
    QCoro::Task<std::shared_ptr<WalletBase>> create(std::shared_ptr<WalletCredentials> credentials,
                                                    std::optional<bool> isTestnet) override;
    // BitcoinRestoreWalletFromSeedCredentials: an Electrum seed or a BIP-39 mnemonic.
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromSeed(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool> isTestnet) override;
    // BitcoinWalletFromKeysCredentials: a watch-only wallet of the key.
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromKeys(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool> isTestnet) override;
    // BitcoinRestoreWalletFromHardware: always on the main network.
    QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) override;

protected:
    QCoro::Task<std::shared_ptr<ElectrumWalletBase>>
    openEngine(QString name, QString password, std::shared_ptr<WalletInfo> walletInfo) override;
    const btc::Network& fileNetwork(const WalletInfo& walletInfo) const override;

private:
    QCoro::Task<std::shared_ptr<WalletBase>> fromSeed(const WalletCredentials& credentials, QString mnemonic,
                                                      const btc::Network& network);
    // A watch-only or hardware wallet of an extended public key.
    QCoro::Task<std::shared_ptr<WalletBase>> fromXpub(const WalletCredentials& credentials, QString xpub,
                                                      const btc::Network& network);
};

} // namespace qv
