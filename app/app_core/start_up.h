#pragma once
// The road from the process entry to the first page: a background sync still marked as running is
// stopped, the application directory, the database, a duress wipe left unfinished by a killed process,
// the built-in Tor instance, the window's minimum size, the typed boxes and their one-time migrations,
// the default settings, the service registry, the marks of a new or an existing installation, and the
// Zcash engine's database password. Every step runs on the UI thread after the one before it has
// finished.
#include "app_core/registry_setup.h"
#include "app_core/sync_daemon.h"
#include "core_services/qova_tor_instance.h"
#include "secrets/secure_storage.h"
#include "settings/settings_store.h"

#include <boxstore/box.h>
#include <prefs/preferences.h>

#include <QCoroTask>
#include <QDir>
#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

// The steps in the order they run; reported (and logged) as each one begins.
enum class StartUpStep {
    stopBackgroundSync,    // a background sync still marked as running is stopped, its marker removed
    rootDirectory,         // the QOVA_WALLET_DIR override is read
    database,              // qova.db is opened and upgraded
    preferences,           // the preferences store is opened
    interruptedWipe,       // a duress wipe that a killed process left half done is finished
    tor,                   // the built-in Tor instance is created (a failure is only logged)
    windowSize,            // the shell is asked for the minimum window size
    boxStore,              // the box store is opened in the application directory
    recordAdapters,        // the record types are registered with it
    walletMigration,       // legacy wallet records move into the database
    tokenMigrations,       // legacy ERC-20, SPL and Tron tokens move into the database
    encryptionKey,         // the keys of the encrypted boxes and of node passwords are read or made
    nodeMigration,         // legacy nodes move into the database, built-in nodes are aligned
    boxes,                 // the boxes are opened
    languages,             // the list of offered languages is filled
    settingsMigration,     // the default settings migration
    registry,              // the service registry is filled
    currentNodes,          // every wallet type's current node is found, or its default made current
    authReset,             // authentication data left over from an earlier install is removed
    bootstrapOffline,      // an existing installation is marked installed
    bootstrapOnline,       // the app-wide reactions start (left to the Tor start page while Tor is on)
    zcashDatabasePassword, // the Zcash engine's database password is read, or made and stored
};

const char* startUpStepName(StartUpStep step);

struct StartUpEnvironment {
    std::shared_ptr<SecureStorage> secureStorage;
    // The modules above app_core in their fixed order: they register their services and take on the
    // interrupted wipe and the reset of a new install.
    std::vector<AppModule> modules;
    // The root navigator, for the services that navigate by themselves.
    QPointer<QObject> navigatorKey;
    QovaTorInstance::Options torOptions;
    // Where the background-sync marker and pid file are looked for.
    SyncDaemonOptions syncDaemon;
    // The windowless background-sync instance: it neither stops a background sync (it is one), nor
    // starts Tor, nor sizes a window, nor touches the Zcash engine's password.
    bool headless = false;
    // False when storage is prepared again in a running application (the window is sized already).
    bool setWindowSize = true;
    // A second preparation in a running application (after a backup restore) keeps the preferences
    // store that the registry holds: a second store over the same file would overwrite its writes.
    std::shared_ptr<qvprefs::Preferences> preferences;
    // False when the caller starts the app-wide reactions itself: a restore does so once the restored
    // preferences and secrets are in.
    bool goOnline = true;
    // Told of every step as it begins.
    std::function<void(StartUpStep)> onStep;
    // The device's locale name (for example "de_AT"), from which a first start takes its language; by
    // default the one this machine reports.
    std::function<std::optional<QString>()> deviceLocale;
};

// What start-up prepared; it stays open for the rest of the process.
struct StartedApp {
    QDir appDir;
    std::shared_ptr<qvbox::BoxStore> boxStore;
    std::shared_ptr<qvprefs::Preferences> preferences;
    RegistryBoxes boxes;
    std::shared_ptr<qvbox::Box> templates;         // "Template"
    std::shared_ptr<qvbox::Box> exchangeTemplates; // "ExchangeTemplate"
    std::shared_ptr<qvbox::Box> havenSeedStore;    // "HavenSeedStore", handed to nobody
    bool finishedInterruptedWipe = false;
    // Where a damaged preferences file found at this start was moved; the user is told once.
    std::optional<QString> preferencesMovedAsideTo;
};

// Prepares storage and fills the registry (serviceRegistry()). A failure of any step other than the
// Tor instance and the legacy migrations that log their own errors is passed on.
QCoro::Task<StartedApp> startUp(StartUpEnvironment environment);

// Starts the app-wide reactions and timers: at start-up when the built-in Tor is off, otherwise from the
// Tor start page once Tor has started or the user went on without it. `loadWallet` false leaves out
// the authentication-state reaction, which opens the saved wallet. Needs the filled registry.
QCoro::Task<> bootstrapOnline(QPointer<QObject> navigatorKey, bool loadWallet = true);

// The box store of the last start; none before it.
std::shared_ptr<qvbox::BoxStore> appBoxStore();

// The settings' call-outs of the running application: a stored language counts only when the
// interface offers it, and a first start takes the device's language when offered, else English.
SettingsEnvironment appSettingsEnvironment(std::function<std::optional<QString>()> deviceLocale = {});

// The error text of a failed start-up as the error page shows it. A key store that is missing, locked
// or not answering is said in plain words first (the wallet cannot keep its keys without it), followed
// by the technical cause; any other error is its own text.
QString startUpErrorText(const std::exception_ptr& error);

// The Zcash engine's database password: the stored one, or, when none or an empty one is stored, a
// new 32-character one that is written, read back and compared before it is given. An engine database
// made with a password that was not kept could never be opened again, so a refused or lost write is an
// error (QovaException) naming its cause, and nothing is given.
QCoro::Task<QString> ensureZcashDatabasePassword(SecureStorage& storage);

} // namespace qv
