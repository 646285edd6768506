#pragma once
// Creates, restores, opens and removes Tron wallets.

#include "core/qova_exception.h"
#include "core/wallet_base.h"
#include "core/wallet_credentials.h"
#include "core/wallet_service.h"
#include "core_services/http_request_client.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qv::tronwallet {

class TronNewWalletCredentials final : public WalletCredentials {
public:
    std::optional<QString> mnemonic; // none: a new one of seedPhraseLength words
};

class TronRestoreWalletFromSeedCredentials final : public WalletCredentials {
public:
    QString mnemonic;
};

class TronRestoreWalletFromPrivateKey final : public WalletCredentials {
public:
    QString privateKey; // hex
};

class TronMnemonicIsIncorrectException : public QovaException {
public:
    TronMnemonicIsIncorrectException()
        : QovaException(
              QStringLiteral("Tron mnemonic has incorrect format. Mnemonic should contain 12 or 24 words "
                             "separated by space.")) {}
};

class TronWalletService final : public WalletService {
public:
    using PreferenceReader = std::function<std::optional<bool>(const QString& key)>;

    // `files` and `http` stand in for the wallet files' encryption and the network in tests.
    explicit TronWalletService(std::shared_ptr<EncryptionFileUtils> files = nullptr,
                               PreferenceReader preferences = nullptr,
                               std::shared_ptr<HttpRequestClient> http = nullptr);

    WalletType getType() const override { return WalletType::tron; }
    // Each of the three leaves nothing behind when it fails: what it wrote is taken back.
    QCoro::Task<std::shared_ptr<WalletBase>> create(std::shared_ptr<WalletCredentials> credentials,
                                                    std::optional<bool> isTestnet) override;
    // A phrase that is no valid BIP-39 phrase fails before anything is written.
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromSeed(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool> isTestnet) override;
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromKeys(std::shared_ptr<WalletCredentials> credentials,
                                                             std::optional<bool> isTestnet) override;
    QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) override;
    // Files that do not decode are retried once from the backup copy, the damaged ones kept aside; any
    // other failure, a wrong password among them, reaches the caller as it is.
    QCoro::Task<std::shared_ptr<WalletBase>> openWallet(QString name, QString password) override;
    // The record is looked up before anything is deleted; the token rows go with the last record of the
    // name.
    QCoro::Task<void> remove(QString name) override;

private:
    QCoro::Task<std::shared_ptr<WalletBase>> makeWallet(std::shared_ptr<WalletCredentials> credentials,
                                                        std::optional<QString> mnemonic,
                                                        std::optional<QString> privateKey);
    QCoro::Task<std::shared_ptr<WalletBase>> openOnce(QString name, QString password,
                                                      std::shared_ptr<WalletInfo> info);
    QCoro::Task<bool> filesAreDamaged(QString name, QString password);

    std::shared_ptr<EncryptionFileUtils> m_files;
    PreferenceReader m_preferences;
    std::shared_ptr<HttpRequestClient> m_http;
};

} // namespace qv::tronwallet
