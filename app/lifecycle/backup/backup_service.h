#pragma once
// What a backup carries beside the files of the application directory: the preferences, the secure
// store's entries (the keychain dump, encrypted) and the transaction notes, and how each is put back.
//
// A restore reads and checks all three dumps from the staging folder before anything of the running
// installation changes (readDumps); the few secure entries that the restored files cannot be opened
// without are written before those files are opened (secureEntriesForFiles); everything else is applied
// once the restored state is open (applyDumps). This installation keeps its PIN, duress PIN, two-factor
// and lockout entries.

#include "core/transaction_description.h"
#include "core/wallet_info.h"
#include "core/wallet_type.h"
#include "lifecycle/backup/backup_file.h"
#include "secrets/key_service.h"
#include "secrets/secure_storage.h"

#include <boxstore/box.h>
#include <prefs/preferences.h>

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv::backup {

// The keychain dump's password: this prefix followed by the backup password.
QString keychainDumpPassword(const QString& backupPassword);

// Preference keys that never leave an installation.
const QStringList& preferencesNotExported();

struct KeychainWallet {
    QString name;
    QString type; // "WalletType." and the name
    QString password;
    std::optional<int> hardwareWalletType;
};

struct KeychainDump {
    std::vector<KeychainWallet> wallets;
    QString backupPassword;
    QMap<QString, QString> all; // every secure entry of the backed-up installation (version 2)
    std::optional<QString> pin; // version 1 only: the PIN itself
};

// The dumps of a staged backup, read and checked; nothing is applied yet.
struct ParsedDumps {
    BackupVersion version = BackupVersion::unknown;
    std::optional<QJsonObject> preferences;
    // The preferences' current wallet; present whenever `preferences` is.
    QString currentWalletName;
    int currentWalletType = 0;
    std::optional<KeychainDump> keychain;
    std::vector<std::pair<QString, TransactionDescription>> transactionDescriptions;
};

// Some preferences of the backup could not be written; the rest were.
class PreferencesNotRestoredException : public BackupServiceException {
public:
    explicit PreferencesNotRestoredException(QStringList keys);
    const QStringList& keys() const noexcept { return m_keys; }

private:
    QStringList m_keys;
};

struct BackupServiceEnvironment {
    // The wallet types this build offers: restored wallets of other types are not offered as current.
    std::function<QList<WalletType>()> availableWalletTypes;
    // The one-time moves of box records into the database (wallets, trades, tokens); each logs its own
    // failure.
    std::function<QCoro::Task<>()> runRecordMigrations;
};

class BackupService {
public:
    // `transactionDescriptions` gives the open box of the notes (the box of the latest start-up).
    BackupService(SecureStorage& secureStorage, qvprefs::Preferences& preferences,
                  std::function<std::shared_ptr<qvbox::Box>()> transactionDescriptions,
                  KeyService& keyService, BackupServiceEnvironment environment);

    // Export.
    QByteArray exportPreferencesJSON() const;
    QCoro::Task<QByteArray> exportKeychainDumpV2(QString backupPassword);
    QByteArray exportTransactionDescriptionsJSON() const;
    QCoro::Task<BackupDumps> exportDumps(QString backupPassword);

    // Reads the dump files of a staged folder (`filesDir`) and removes them: the preferences and notes
    // are plain text. Throws for a dump that is malformed, cannot be decrypted or lacks a required value.
    // Blocking (the keychain dump costs a slow derivation): run it on a worker.
    static ParsedDumps readDumps(const QString& filesDir, BackupVersion version, const QString& password);

    // The secure entries that the restored files are opened with: the boxes' key, the node-password key
    // and the Zcash engine's database password, when the backup holds them.
    static QMap<QString, QString> secureEntriesForFiles(const ParsedDumps& dumps);

    // Applies the dumps to the restored state, which is open: wallet passwords and the backup password,
    // the restored wallets, their hardware types, the preferences and the notes. A preference that
    // cannot be written does not stop the others; PreferencesNotRestoredException names them at the end.
    QCoro::Task<> applyDumps(ParsedDumps dumps);

    // The steps of applyDumps.
    QCoro::Task<> importKeychain(const KeychainDump& dump);
    QCoro::Task<> importWalletKeychainInfo(const QString& name, const QString& password);
    QCoro::Task<> verifyWallets();
    void verifyHardwareWallets(const KeychainDump& dump);
    // Returns the keys that could not be written.
    QStringList importPreferences(const ParsedDumps& dumps);
    void
    importTransactionDescriptions(const std::vector<std::pair<QString, TransactionDescription>>& records);

    const QList<std::shared_ptr<WalletInfo>>& restoredWallets() const { return m_restoredWallets; }

protected:
    SecureStorage& m_secureStorage;
    qvprefs::Preferences& m_preferences;
    std::function<std::shared_ptr<qvbox::Box>()> m_transactionDescriptions;
    KeyService& m_keyService;
    BackupServiceEnvironment m_env;

private:
    QList<std::shared_ptr<WalletInfo>> m_restoredWallets;
};

} // namespace qv::backup
