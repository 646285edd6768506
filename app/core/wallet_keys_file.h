#pragma once
// The ".keys" file beside a wallet: its secrets (WalletKeysData) as one JSON object, encrypted under
// the wallet's password, with a ".keys.backup" spare copy.

#include "encryption_file_utils.h"
#include "qova_exception.h"
#include "wallet_keys_data.h"
#include "wallet_type.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace qv {

class WalletBase;

// The ".keys" file could not be written: the wallet's secrets are not saved.
class WalletKeysFileWriteException : public QovaException {
public:
    using QovaException::QovaException;
};

// "privateKey" and "mnemonic" always (null when absent), then "altMnemonic", "passphrase", "xPub",
// "scanSecret" and "spendPubkey" when present, in this order, as compact JSON text.
QString walletKeysDataToJson(const WalletKeysData& data);
// Any subset of the members; a member that is present must be a text or null, else FormatException.
WalletKeysData walletKeysDataFromJson(const QJsonObject& object);

class WalletKeysFile {
public:
    // The wallet's base path, and that path followed by ".keys".
    static QString makePath(const WalletBase& wallet);
    static QString makeKeysFilePath(const WalletBase& wallet);

    // Writes the wallet's keys to its ".keys" file, or with `backup` to ".keys.backup". A failed
    // ".keys" write throws WalletKeysFileWriteException; a failed spare copy is only logged.
    static QCoro::Task<void> saveKeysFile(const WalletBase& wallet, QString password,
                                          std::shared_ptr<EncryptionFileUtils> utils, bool backup = false);
    // The ".keys" file of a wallet being created or restored; a failure throws
    // WalletKeysFileWriteException, so the wallet is never reported made without its secrets.
    static QCoro::Task<void> createKeysFile(QString name, WalletType type, QString password,
                                            WalletKeysData data, std::shared_ptr<EncryptionFileUtils> utils);
    // From ".keys", else from ".keys.backup" (which then writes ".keys" again). Throws
    // WalletOpenException when neither file exists; a spare copy that cannot be read passes its error.
    static QCoro::Task<WalletKeysData> readKeysFile(QString name, WalletType type, QString password,
                                                    std::shared_ptr<EncryptionFileUtils> utils);
    static bool hasKeysFile(const QString& name, WalletType type);
};

// A new random wallet password: 512 random bytes in Base64 followed by 8 more in Base64, 696 characters.
QString generateKey();

} // namespace qv
