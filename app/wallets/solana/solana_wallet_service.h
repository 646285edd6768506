#pragma once
// Creates, restores, opens and removes Solana wallets.

#include "core/qova_exception.h"
#include "core/wallet_base.h"
#include "core/wallet_credentials.h"
#include "core/wallet_service.h"
#include "wallets/solana/solana_wallet.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class SolanaNewWalletCredentials final : public WalletCredentials {
public:
    std::optional<QString> mnemonic; // none: a new one of seedPhraseLength words
};

class SolanaRestoreWalletFromSeedCredentials final : public WalletCredentials {
public:
    QString mnemonic;
};

class SolanaRestoreWalletFromPrivateKey final : public WalletCredentials {
public:
    QString privateKey; // a base58 keypair or the hex of the 32-byte seed
};

class SolanaMnemonicIsIncorrectException : public QovaException {
public:
    SolanaMnemonicIsIncorrectException()
        : QovaException(
              QStringLiteral("Solana mnemonic has incorrect format. Mnemonic should contain 12 or 24 words "
                             "separated by space.")) {}
};

class SolanaWalletService final : public WalletService {
public:
    // `files` stands in for the wallet files' encryption in tests; `scheduler` is the wallets' clock.
    explicit SolanaWalletService(SolanaWallet::PreferencesSource preferences,
                                 std::shared_ptr<EncryptionFileUtils> files = nullptr,
                                 reactive::Scheduler* scheduler = nullptr);

    WalletType getType() const override { return WalletType::solana; }
    // Each of the three leaves nothing behind when it fails: what it wrote is taken back.
    QCoro::Task<std::shared_ptr<WalletBase>> create(std::shared_ptr<WalletCredentials> credentials,
                                                    std::optional<bool> isTestnet) override;
    // A phrase that is no valid BIP-39 phrase fails before anything is written.
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromSeed(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool> isTestnet) override;
    // A key text that gives no key fails before anything is written.
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromKeys(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool> isTestnet) override;
    QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) override;
    // Files that do not decode are retried once from the backup copy, the damaged ones kept aside; any
    // other failure, a wrong password among them, reaches the caller as it is.
    QCoro::Task<std::shared_ptr<WalletBase>> openWallet(QString name, QString password) override;
    // The record is looked up before anything is deleted; the token rows, imported NFTs and history
    // positions go with the last record of the name.
    QCoro::Task<void> remove(QString name) override;

private:
    QCoro::Task<std::shared_ptr<WalletBase>> makeWallet(std::shared_ptr<WalletCredentials> credentials,
                                                        SolanaWallet::Keys keys);
    QCoro::Task<std::shared_ptr<WalletBase>> openOnce(QString name, QString password,
                                                      std::shared_ptr<WalletInfo> info);
    QCoro::Task<bool> filesAreDamaged(QString name, QString password);
    // Init, the built-in tokens and the first save of a made or opened engine.
    QCoro::Task<void> prepare(SolanaWallet& wallet);

    SolanaWallet::PreferencesSource m_preferences;
    std::shared_ptr<EncryptionFileUtils> m_files;
    reactive::Scheduler* m_scheduler;
};

} // namespace qv
