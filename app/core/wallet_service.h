#pragma once

#include "encryption_file_utils.h"
#include "wallet_credentials.h"
#include "wallet_enums.h"
#include "wallet_type.h"

#include <QCoroTask>

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class WalletBase;

// The per-coin factory of wallet engines. Each coin's service accepts its own kinds of credentials
// and rejects others.
class WalletService {
public:
    WalletService() = default;
    // The utility that reads files written under the system's generated passwords; getSeeds needs it.
    explicit WalletService(std::shared_ptr<EncryptionFileUtils> generatedPasswordFileUtils)
        : m_generatedPasswordFileUtils(std::move(generatedPasswordFileUtils)) {}
    virtual ~WalletService() = default;

    virtual WalletType getType() const = 0;
    virtual QCoro::Task<std::shared_ptr<WalletBase>> create(std::shared_ptr<WalletCredentials> credentials,
                                                            std::optional<bool> isTestnet) = 0;
    virtual QCoro::Task<std::shared_ptr<WalletBase>> openWallet(QString name, QString password) = 0;
    virtual QCoro::Task<void> remove(QString name) = 0;
    // Copies the wallet's files to the new name, keeps a backup of them, moves its record and token
    // rows to the new name and deletes the old directory. The password is not used here.
    virtual QCoro::Task<void> rename(QString currentName, QString password, QString newName);
    // The records kept by wallet name (tokens, collectibles) follow a rename; a second call changes
    // nothing.
    static void renameWalletRecords(const QString& currentName, const QString& newName, WalletType type);
    virtual QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromSeed(std::shared_ptr<WalletCredentials> credentials, std::optional<bool> isTestnet) = 0;
    virtual QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromKeys(std::shared_ptr<WalletCredentials> credentials, std::optional<bool> isTestnet) = 0;
    virtual QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromHardwareWallet(std::shared_ptr<WalletCredentials> credentials) = 0;

    // Keep the state of a wallet's files after a successful open, in the directory <name>.backup
    // beside the wallet's own, and put it back before the one retry of a failed open. A kept state
    // is only ever put back into the wallet it was taken from, never into a later wallet of the same
    // name.
    virtual QCoro::Task<void> saveBackup(QString name);
    virtual QCoro::Task<void> restoreWalletFilesFromBackup(QString name);
    // The seed (or the best text there is) of a wallet that cannot be opened; empty text when there is
    // none. Never fails.
    virtual QCoro::Task<QString> getSeeds(QString name, QString password, WalletType type);
    virtual bool requireHardwareWalletConnection(const QString& name) {
        (void)name;
        return false;
    }

protected:
    std::shared_ptr<EncryptionFileUtils> m_generatedPasswordFileUtils;
};

} // namespace qv
