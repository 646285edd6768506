#include "app_core/start_up.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "app_core/default_settings_migration.h"
#include "app_core/reset_service.h"
#include "core/address_info.h"
#include "core/app_database.h"
#include "core/app_directory.h"
#include "core/legacy_node_records.h"
#include "core/legacy_token_boxes.h"
#include "core/legacy_wallet_records.h"
#include "core/mweb_utxo.h"
#include "core/node_list.h"
#include "core/payjoin_session.h"
#include "core/unspent_coins_info.h"
#include "core_services/native_utils.h"
#include "core_services/print_v.h"

#include <utility>

namespace qv {

namespace {

std::shared_ptr<qvbox::BoxStore> g_boxStore;

template <class A> void registerOnce(qvbox::BoxStore& store) {
    auto adapter = std::make_shared<const A>();
    if (!store.isAdapterRegistered(adapter->typeId()))
        store.registerAdapter(std::move(adapter));
}

QCoro::Task<std::shared_ptr<qvbox::Box>> openEncrypted(qvbox::BoxStore& store, SecureStorage& secure,
                                                       const char* name) {
    qvcommon::SecureBytes key = co_await getEncryptionKey(secure);
    co_return store.openBox(name, std::move(key));
}

} // namespace

const char* startUpStepName(StartUpStep step) {
    switch (step) {
    case StartUpStep::rootDirectory:
        return "rootDirectory";
    case StartUpStep::database:
        return "database";
    case StartUpStep::tor:
        return "tor";
    case StartUpStep::windowSize:
        return "windowSize";
    case StartUpStep::boxStore:
        return "boxStore";
    case StartUpStep::recordAdapters:
        return "recordAdapters";
    case StartUpStep::walletMigration:
        return "walletMigration";
    case StartUpStep::tokenMigrations:
        return "tokenMigrations";
    case StartUpStep::encryptionKey:
        return "encryptionKey";
    case StartUpStep::nodeMigration:
        return "nodeMigration";
    case StartUpStep::boxes:
        return "boxes";
    case StartUpStep::preferences:
        return "preferences";
    case StartUpStep::settingsMigration:
        return "settingsMigration";
    case StartUpStep::registry:
        return "registry";
    case StartUpStep::authReset:
        return "authReset";
    case StartUpStep::bootstrapOffline:
        return "bootstrapOffline";
    }
    return "?";
}

std::shared_ptr<qvbox::BoxStore> appBoxStore() {
    return g_boxStore;
}

QCoro::Task<StartedApp> startUp(StartUpEnvironment env) {
    if (!env.secureStorage)
        throw QovaException(QStringLiteral("Start-up needs a secure key store"));
    const auto step = [&env](StartUpStep s) {
        if (env.onStep)
            env.onStep(s);
    };
    StartedApp app;

    // The override must be known before the database is opened: the database lies in that directory.
    step(StartUpStep::rootDirectory);
    setRootDirFromEnv();
    app.appDir = getAppDir();

    step(StartUpStep::database);
    initDb();

    step(StartUpStep::tor);
    try {
        setSharedTorInstance(co_await QovaTorInstance::getInstance(env.torOptions));
    } catch (const std::exception& e) {
        printV(QStringLiteral("Failed to initialize tor: ") + QString::fromUtf8(e.what()), {},
               LogLevel::error);
    }

    if (env.setWindowSize) {
        step(StartUpStep::windowSize);
        co_await setDefaultMinimumWindowSize();
    }

    step(StartUpStep::boxStore);
    // A second preparation in the same process (after a backup import) starts from closed boxes.
    if (g_boxStore)
        g_boxStore->closeAll();
    g_boxStore = std::make_shared<qvbox::BoxStore>(app.appDir.absolutePath().toStdString());
    app.boxStore = g_boxStore;
    qvbox::BoxStore& store = *g_boxStore;

    step(StartUpStep::recordAdapters);
    registerOnce<AddressInfoAdapter>(store);
    registerOnce<UnspentCoinsInfoAdapter>(store);
    registerOnce<MwebUtxoAdapter>(store);
    registerOnce<PayjoinSessionAdapter>(store);

    step(StartUpStep::walletMigration);
    co_await performBoxMigration(store);
    step(StartUpStep::tokenMigrations);
    co_await performErc20TokenBoxMigration(store);
    co_await performSplTokenBoxMigration(store);
    co_await performTronTokenBoxMigration(store);

    // Made here on a new install, so that the boxes below all open with the same key.
    step(StartUpStep::encryptionKey);
    SecureStorage& secure = *env.secureStorage;
    (void)co_await getEncryptionKey(secure);

    step(StartUpStep::boxes);
    app.boxes.contacts = store.openBox("Contacts");
    app.boxes.transactionDescriptions = co_await openEncrypted(store, secure, "TransactionDescriptions");

    step(StartUpStep::nodeMigration);
    performNodeBoxMigration(store);
    validateBuiltinNodes();

    step(StartUpStep::boxes);
    app.boxes.orders = co_await openEncrypted(store, secure, "Orders");
    app.templates = store.openBox("Template");
    app.exchangeTemplates = store.openBox("ExchangeTemplate");
    app.boxes.anonpayInvoiceInfo = store.openBox("AnonpayInvoiceInfo");
    app.boxes.unspentCoinsInfo = store.openBox("Unspent");
    app.boxes.payjoinSessions = store.openBox("PayjoinSessions");
    app.havenSeedStore = co_await openEncrypted(store, secure, "HavenSeedStore");

    step(StartUpStep::preferences);
    app.preferences = env.openPreferences ? env.openPreferences(app.appDir)
                                          : std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::open(
                                                app.appDir.filePath(QStringLiteral("preferences.json"))));
    if (!app.preferences)
        throw QovaException(QStringLiteral("The preferences store could not be opened"));

    step(StartUpStep::settingsMigration);
    MigrationEnvironment migration;
    migration.preferences = app.preferences.get();
    migration.secureStorage = env.secureStorage.get();
    co_await defaultSettingsMigration(migration);

    step(StartUpStep::registry);
    RegistrySetupArgs registryArgs;
    registryArgs.boxes = app.boxes;
    registryArgs.navigatorKey = env.navigatorKey;
    registryArgs.secureStorage = env.secureStorage;
    registryArgs.openPreferences =
        [prefs = app.preferences]() -> QCoro::Task<std::shared_ptr<qvprefs::Preferences>> {
        co_return prefs;
    };
    RegistrySetup& registry = registrySetup();
    co_await registry.setup(std::move(registryArgs));

    step(StartUpStep::authReset);
    std::shared_ptr<ResetService> reset = serviceRegistry().get<ResetService>();
    co_await reset->resetAuthDataOnNewInstall(*app.preferences);

    step(StartUpStep::bootstrapOffline);
    if (app.preferences->getString(QString::fromLatin1(AppStore::currentWalletNameKey)).has_value())
        serviceRegistry().get<AuthenticationStore>()->installed();

    co_return app;
}

} // namespace qv
