#pragma once
// Creates, restores, opens, renames and removes the wallets of the six EVM wallet types.

#include "core/qova_exception.h"
#include "core/wallet_base.h"
#include "core/wallet_credentials.h"
#include "core/wallet_service.h"
#include "core_services/hardware/hardware_wallet_service.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qv::evmchain {

class EVMChainNewWalletCredentials final : public WalletCredentials {
public:
    std::optional<QString> mnemonic; // none: a new one of seedPhraseLength words
};

class EVMChainRestoreWalletFromSeedCredentials final : public WalletCredentials {
public:
    QString mnemonic;
};

class EVMChainRestoreWalletFromPrivateKey final : public WalletCredentials {
public:
    QString privateKey;
};

// An account chosen on a Ledger, BitBox02 or Trezor; the hardware wallet type says which.
class EVMChainRestoreWalletFromHardware final : public WalletCredentials {
public:
    HardwareAccountData hwAccountData;
};

// A phrase that is no valid BIP-39 phrase.
class EVMChainMnemonicIsIncorrectException : public QovaException {
public:
    EVMChainMnemonicIsIncorrectException()
        : QovaException(
              QStringLiteral("EVM mnemonic has incorrect format. Mnemonic should contain 12 or 24 words "
                             "separated by space.")) {}
};

class EVMChainWalletService final : public WalletService {
public:
    // Reads a stored boolean preference; given to every wallet the service makes or opens.
    using PreferenceReader = std::function<std::optional<bool>(const QString& key)>;
    // Stores one (the once-only token rescan's mark); also given to every wallet.
    using PreferenceWriter = std::function<void(const QString& key, bool value)>;

    // `files` stands in for the wallet files' encryption in tests; none: the one for typed passwords.
    explicit EVMChainWalletService(WalletType type, std::shared_ptr<EncryptionFileUtils> files = nullptr,
                                   PreferenceReader preferences = nullptr, PreferenceWriter writer = nullptr);

    WalletType getType() const override { return m_type; }
    QCoro::Task<std::shared_ptr<WalletBase>> create(std::shared_ptr<WalletCredentials> credentials,
                                                    std::optional<bool> isTestnet) override;
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromSeed(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool> isTestnet) override;
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromKeys(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool> isTestnet) override;
    QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) override;
    // A wallet whose files do not decode is retried once from its backup copy, its damaged files kept in
    // "<name>.failed"; any other failure, a wrong password among them, reaches the caller as it is.
    QCoro::Task<std::shared_ptr<WalletBase>> openWallet(QString name, QString password) override;
    QCoro::Task<void> rename(QString currentName, QString password, QString newName) override;
    QCoro::Task<void> remove(QString name) override;

    // The first wallet of that name under the EVM wallet types, in their registration order.
    static std::shared_ptr<WalletInfo> findWalletByName(const QString& name);

private:
    QCoro::Task<std::shared_ptr<WalletBase>> makeWallet(std::shared_ptr<WalletCredentials> credentials,
                                                        std::optional<QString> mnemonic,
                                                        std::optional<QString> privateKey);
    QCoro::Task<std::shared_ptr<WalletBase>> openOnce(QString name, QString password,
                                                      std::shared_ptr<WalletInfo> info);
    // Whether the wallet's files, not the password, are what failed: one of them (the wallet file, the
    // keys file or its spare copy) decrypts with the password.
    QCoro::Task<bool> filesAreDamaged(QString name, QString password, WalletType type);

    WalletType m_type;
    std::shared_ptr<EncryptionFileUtils> m_files;
    PreferenceReader m_preferences;
    PreferenceWriter m_preferenceWriter;
};

} // namespace qv::evmchain
