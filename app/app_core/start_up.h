#pragma once
// The road from the process entry to the first page: the application directory, the database, the
// built-in Tor instance, the window's minimum size, the typed boxes and their one-time migrations, the
// default settings, the service registry, and the marks of a new or an existing installation. Every
// step runs on the UI thread after the one before it has finished.
#include "app_core/registry_setup.h"
#include "app_core/secure_storage.h"
#include "core_services/qova_tor_instance.h"

#include <boxstore/box.h>
#include <prefs/preferences.h>

#include <QCoroTask>
#include <QDir>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace qv {

// The steps in the order they run; reported as each one begins.
enum class StartUpStep {
    rootDirectory,     // the QOVA_WALLET_DIR override is read
    database,          // qova.db is opened and upgraded
    tor,               // the built-in Tor instance is created (a failure is only logged)
    windowSize,        // the shell is asked for the minimum window size
    boxStore,          // the box store is opened in the application directory
    recordAdapters,    // the record types are registered with it
    walletMigration,   // legacy wallet records move into the database
    tokenMigrations,   // legacy ERC-20, SPL and Tron tokens move into the database
    encryptionKey,     // the key of the encrypted boxes is read or made
    nodeMigration,     // legacy nodes move into the database, built-in nodes are aligned
    boxes,             // the boxes are opened
    preferences,       // the preferences store is opened
    settingsMigration, // the default settings migration
    registry,          // the service registry is filled
    authReset,         // authentication data left over from an earlier install is removed
    bootstrapOffline,  // an existing installation is marked installed
};

const char* startUpStepName(StartUpStep step);

struct StartUpEnvironment {
    std::shared_ptr<SecureStorage> secureStorage;
    // Opens the preferences store of the application directory; by default its "preferences.json".
    std::function<std::shared_ptr<qvprefs::Preferences>(const QDir& appDir)> openPreferences;
    // The root navigator, for the services that navigate by themselves.
    QPointer<QObject> navigatorKey;
    QovaTorInstance::Options torOptions;
    // False when storage is prepared again in a running application (the window is sized already).
    bool setWindowSize = true;
    // Told of every step as it begins.
    std::function<void(StartUpStep)> onStep;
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
};

// Prepares storage and fills the registry (serviceRegistry()). A failure of any step other than the
// Tor instance and the legacy migrations that log their own errors is passed on.
QCoro::Task<StartedApp> startUp(StartUpEnvironment environment);

// The box store of the last start; none before it.
std::shared_ptr<qvbox::BoxStore> appBoxStore();

} // namespace qv
