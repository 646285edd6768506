#pragma once
// Creates, opens, restores (seed, keys with the MWEB pair, hardware account), renames and removes
// Litecoin wallets with their MWEB output boxes, and deletes the MWEB daemon's files with the last one.

#include "wallets/bitcoin/engine/electrum_wallet_credentials.h"
#include "wallets/bitcoin/engine/electrum_wallet_service.h"
#include "wallets/bitcoin/litecoin/litecoin_wallet.h"

#include <boxstore/box.h>

namespace qv {

class LitecoinWalletService : public ElectrumWalletService {
public:
    // `boxStore` holds the wallets' MWEB output boxes (none: no box is opened, copied or deleted);
    // `daemonDataDir` is the MWEB daemon's data directory, an absolute path, or empty for none.
    // `mwebNodeUri` reads the user's MWEB node setting for each wallet's connect.
    LitecoinWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo, bool walletPasswordDirectInput,
                          std::shared_ptr<qvbox::BoxStore> boxStore, QString daemonDataDir,
                          std::function<std::optional<QString>()> mwebNodeUri = {});

    WalletType getType() const override { return WalletType::litecoin; }

    // BitcoinNewWalletCredentials. With derivation type bip39 the given mnemonic or a new BIP-39
    // phrase (24 words when asked for 24, else 12); otherwise the given mnemonic when it is a valid
    // Electrum seed, a new Electrum seed when none is given, LitecoinMnemonicIsIncorrectException else.
    QCoro::Task<std::shared_ptr<WalletBase>> create(std::shared_ptr<WalletCredentials> credentials,
                                                    std::optional<bool> isTestnet) override;
    // BitcoinRestoreWalletFromSeedCredentials: an Electrum seed or a BIP-39 mnemonic.
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromSeed(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool> isTestnet) override;
    // LitecoinWalletFromKeysCredentials: a watch-only wallet; MWEB starts off.
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromKeys(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool> isTestnet) override;
    // BitcoinRestoreWalletFromHardware: always on the main network.
    QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) override;

    // The MWEB outputs move to the new name's box; the old box is deleted once the rest moved.
    QCoro::Task<void> rename(QString currentName, QString password, QString newName) override;
    // Everything the Electrum service removes, the wallet's MWEB box, and, with the last Litecoin
    // wallet, the daemon's store files and debug log (never its directory).
    QCoro::Task<void> remove(QString name) override;

    static void copyMwebBox(qvbox::BoxStore& store, const QString& from, const QString& to);
    static void deleteMwebBox(qvbox::BoxStore& store, const QString& name);
    // Deletes those of the daemon's files that exist in `dataDir`; refuses (ArgumentException) an
    // empty or relative path.
    static void deleteDaemonFiles(const QString& dataDir);

protected:
    QCoro::Task<std::shared_ptr<ElectrumWalletBase>>
    openEngine(QString name, QString password, std::shared_ptr<WalletInfo> walletInfo) override;
    const btc::Network& fileNetwork(const WalletInfo& walletInfo) const override;

private:
    QCoro::Task<std::shared_ptr<WalletBase>> fromSeed(const WalletCredentials& credentials, QString mnemonic,
                                                      const btc::Network& network);
    QCoro::Task<std::shared_ptr<WalletBase>> fromParams(const WalletCredentials& credentials,
                                                        LitecoinWalletParams params);

    std::shared_ptr<qvbox::BoxStore> m_boxStore;
    QString m_daemonDataDir;
    std::function<std::optional<QString>()> m_mwebNodeUri;
};

} // namespace qv
