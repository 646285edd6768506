#pragma once
// One installation on disk for the migration tests: an application directory with its database, an
// in-memory preferences store and secure store, and a readable picture of everything the migration
// touches.

#include "qstring_printer.h"

#include "secrets/secure_storage.h"
#include "settings/default_settings_migration.h"

#include "run_task.h"

#include <prefs/preferences.h>
#include <securestore/memory_secure_store.h>

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace qv::test {

class BothCoins : public MigrationCoins {
public:
    bool hasMonero() const override { return monero; }
    bool hasBitcoin() const override { return bitcoin; }
    bool monero = true;
    bool bitcoin = true;
};

class Installation {
public:
    // The application directory is a new temporary one, or a folder of that name inside it.
    explicit Installation(const QString& appDirName = {});
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    MigrationEnvironment environment();
    void migrate() { runTask(defaultSettingsMigration(environment())); }
    int migrateTo(int target) { return runTask(migrateSettingsTo(environment(), target)); }

    // Preferences, nodes (current ones by address), wallet records, tokens, chart assets and the
    // names of the secure entries, as sorted text lines. Keys assigned by the database are left out so
    // that two installations compare by content.
    QStringList snapshot() const;

    QString dir() const { return m_appDir; }
    // Saves a wallet record of the type under the name.
    void addWallet(const QString& name, WalletType type);
    qint64 addNode(const QString& uriRaw, WalletType type);

    std::unique_ptr<qvprefs::Preferences> prefs;
    qvsecure::MemorySecureStore* secureBackend = nullptr;
    std::unique_ptr<SecureStorage> secure;
    BothCoins coins;
    MigrationEndpoints endpoints = MigrationEndpoints::builtIn();
    QStringList backgroundErrors;

private:
    QTemporaryDir m_dir;
    QString m_appDir;
};

} // namespace qv::test
