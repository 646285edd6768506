#pragma once
// The numbered, forward-only migration of an installation's stored state (preferences, node table,
// wallet records, token rows, chart assets, two secure entries) up to the current version. It runs at
// every start before the settings store loads. Each version is recorded only after its step has
// finished, and the run stops at the first version that fails, so a start that was interrupted, or
// that met a failure, carries on at the first version not yet recorded and never repeats a finished one.

#include "secrets/secure_storage.h"
#include "settings/settings_migration_steps.h"

#include <prefs/preferences.h>

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace qv {

inline constexpr int kCurrentSettingsMigrationVersion = 72;

struct MigrationEnvironment {
    qvprefs::Preferences* preferences = nullptr;
    SecureStorage* secureStorage = nullptr;
    // None until the coin proxies are built in: the steps that depend on a coin then do nothing.
    const MigrationCoins* coins = nullptr;
    const MigrationEndpoints* endpoints = &MigrationEndpoints::builtIn();
    // Receives the failures of the actions that a version starts without depending on them; by
    // default they are logged.
    std::function<void(std::exception_ptr)> onBackgroundError;
    // The application directory holds an earlier installation's state (hasEarlierInstallation): then
    // settings without a migration version were lost, and this is no new install.
    bool earlierInstallation = false;
};

// The whole start-up migration: re-creates missing wallet records, marks a new install, then runs
// every version after the stored one. Failures are logged and never reach the caller.
QCoro::Task<> defaultSettingsMigration(MigrationEnvironment env);

// Runs the versions after the stored one up to `target`, one after another, recording each when it
// has finished; stops at the first failure (logged). Returns the version stored at the end. A stored
// version that is not an integer is left alone and nothing runs: guessing would run the first
// versions again and reset the user's nodes.
QCoro::Task<int> migrateSettingsTo(MigrationEnvironment env, int target);

// The actions of one version; throws when an action it depends on fails.
QCoro::Task<> runSettingsMigrationVersion(const MigrationEnvironment& env, int version);

// Creates wallet records for wallet directories found on disk without one. Never fails.
void validateWalletInfoBoxData();

// Bitcoin (favourite), Monero and Ethereum in the chart assets, each replacing its row.
void createDefaultChartsData();

// Stores a new random backup password (64 lower-case hexadecimal digits) when none is stored.
QCoro::Task<> generateBackupPassword(SecureStorage& secure);

} // namespace qv
