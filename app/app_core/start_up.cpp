#include "app_core/start_up.h"

#include "app_core/app_reactions.h"
#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "app_core/exception_handler.h"
#include "app_core/fiat_conversion_store.h"
#include "app_core/language_service.h"
#include "buy/order.h"
#include "core/address_info.h"
#include "core/app_database.h"
#include "core/app_directory.h"
#include "core/haven_seed_store.h"
#include "core/legacy_node_records.h"
#include "core/legacy_token_boxes.h"
#include "core/legacy_wallet_records.h"
#include "core/mweb_utxo.h"
#include "core/node_list.h"
#include "core/node_network.h"
#include "core/node_password.h"
#include "core/payjoin_session.h"
#include "core/transaction_description.h"
#include "core/unspent_coins_info.h"
#include "core/wallet_info.h"
#include "core/wallet_keys_file.h"
#include "core_services/native_utils.h"
#include "core_services/proxy_node_network.h"
#include "core_services/print_v.h"
#include "exchange/anonpay_invoice_info.h"
#include "exchange/exchange_template.h"
#include "exchange/trade_legacy.h"
#include "exchange/trade_password.h"
#include "proxies/proxy_globals.h"
#include "secrets/secure_storage_key.h"
#include "settings/current_node_check.h"
#include "settings/default_settings_migration.h"
#include "settings/preferences_key.h"
#include "settings/proxy_coins.h"

#include <atomic_file/atomic_file.h>
#include <securestore/secure_store.h>

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <utility>

namespace qv {

namespace {

std::shared_ptr<qvbox::BoxStore> g_boxStore;

template <class A> void registerOnce(qvbox::BoxStore& store) {
    auto adapter = std::make_shared<const A>();
    if (!store.isAdapterRegistered(adapter->typeId()))
        store.registerAdapter(std::move(adapter));
}

// A wipe that a killed process left half done is finished by the module that began it, before anything
// reads the installation.
QCoro::Task<bool> finishInterruptedWipe(const StartedApp& app, const std::shared_ptr<SecureStorage>& secure,
                                        const std::vector<AppModule>& modules) {
    bool finished = false;
    for (const AppModule& module : modules) {
        if (!module.finishInterruptedWipe)
            continue;
        // Awaited apart from the condition: g++ 12 never frees a task awaited inside an if's condition.
        const bool wiped = co_await module.finishInterruptedWipe(app.appDir, app.preferences, secure);
        if (wiped)
            finished = true;
    }
    co_return finished;
}

// Preferences that name a current wallet belong to an installation whose database holds its record: a
// missing or empty database then is lost, and an empty one made in its place would hide that.
void requireDatabaseOfInstallation(const QString& databaseFile, const qvprefs::Preferences& preferences) {
    const std::optional<QString> wallet = preferences.getString(PreferencesKey::currentWalletName);
    // A wipe that was cut short may have removed the database already; it is finished later.
    if (!wallet || preferences.getBool(PreferencesKey::duressWipePending) == true)
        return;
    const QFileInfo file(databaseFile);
    if (file.exists() && file.size() > 0)
        return;
    throw QovaException(QStringLiteral("The application database %1 is %2, but the settings name the wallet "
                                       "\"%3\": its records are gone. Nothing was created in its place; "
                                       "put back a copy of the database to open the wallets.")
                            .arg(QDir::toNativeSeparators(file.absoluteFilePath()),
                                 file.exists() ? QStringLiteral("empty") : QStringLiteral("missing"),
                                 *wallet));
}

// Whether a PIN exists is the key store's to say: the preferences can be damaged or deleted by anyone
// with the disk, and the first-run pages that set a new PIN must never open over a PIN.
QCoro::Task<bool> pinIsStored(SecureStorage& secure) {
    const std::optional<QString> pin = co_await secure.read(SecureStorageKey::pinCodePassword);
    co_return pin && !pin->isEmpty();
}

// Preferences that lost the current wallet's name beside a stored PIN: the most recently made wallet
// of the database becomes current again, so that the login page has a wallet to open. False when the
// database records none.
bool recoverCurrentWalletName(qvprefs::Preferences& preferences) {
    const QList<std::shared_ptr<WalletInfo>> all = WalletInfo::getAll();
    if (all.isEmpty())
        return false;
    const auto latest = std::max_element(all.begin(), all.end(),
                                         [](const auto& a, const auto& b) { return a->date() < b->date(); });
    preferences.setString(PreferencesKey::currentWalletName, (*latest)->name);
    preferences.setInt(PreferencesKey::currentWalletType, serializeToInt((*latest)->type));
    printV(QStringLiteral("The settings name no current wallet but a PIN is stored: the wallet \"%1\" is "
                          "current again")
               .arg((*latest)->name),
           {}, LogLevel::error);
    return true;
}

QCoro::Task<std::shared_ptr<qvbox::Box>> openEncrypted(qvbox::BoxStore& store, SecureStorage& secure,
                                                       const char* name) {
    qvcommon::SecureBytes key = co_await getEncryptionKey(secure);
    co_return store.openBox(name, std::move(key));
}

} // namespace

const char* startUpStepName(StartUpStep step) {
    switch (step) {
    case StartUpStep::stopBackgroundSync:
        return "stopBackgroundSync";
    case StartUpStep::interruptedWipe:
        return "interruptedWipe";
    case StartUpStep::languages:
        return "languages";
    case StartUpStep::bootstrapOnline:
        return "bootstrapOnline";
    case StartUpStep::zcashDatabasePassword:
        return "zcashDatabasePassword";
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
    case StartUpStep::currentNodes:
        return "currentNodes";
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

QCoro::Task<> bootstrapOnline(QPointer<QObject> navigatorKey, bool loadWallet) {
    ServiceRegistry& registry = serviceRegistry();
    const auto appStore = registry.get<AppStore>();
    const auto settings = registry.get<SettingsStore>();
    const auto fiat = registry.get<FiatConversionStore>();
    AppReactions& reactions = appReactions();
    if (loadWallet)
        reactions.startAuthenticationStateChange(registry.get<AuthenticationStore>(), navigatorKey);
    reactions.startCurrentWalletChangeReaction(appStore, settings, fiat);
    reactions.startCurrentFiatChangeReaction(appStore, settings, fiat);
    reactions.startCurrentFiatApiModeChangeReaction(appStore, settings, fiat);
    reactions.startOnCurrentNodeChangeReaction(appStore);
    co_await reactions.startFiatRateUpdate(appStore, settings, fiat);
}

SettingsEnvironment appSettingsEnvironment(std::function<std::optional<QString>()> deviceLocale) {
    SettingsEnvironment environment;
    environment.feePriorities = &proxyFeePriorities();
    environment.evmChains = proxyEvmChains();
    environment.isOfferedLanguage = [](const QString& code) { return LanguageService::contains(code); };
    environment.detectLanguage = [deviceLocale = std::move(deviceLocale)] {
        return deviceLocale ? LanguageService::localeDetection(deviceLocale())
                            : LanguageService::localeDetection();
    };
    return environment;
}

QString startUpErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const qvsecure::SecureStoreError& e) {
        return QStringLiteral(
                   "The system keyring is missing or locked. Corvane Wallet keeps its keys in the desktop's "
                   "keyring (a Secret Service such as the one your desktop starts at login) and cannot "
                   "start without it. Start or unlock the keyring, then open the wallet again.\n\n"
                   "Technical cause: ") +
               QString::fromUtf8(e.what());
    } catch (...) {
        // Any other error is described as it is, below.
    }
    return describeError(error);
}

QCoro::Task<QString> ensureZcashDatabasePassword(SecureStorage& storage) {
    // A failed read says what it was for; it never counts as an absent entry.
    const auto read = [&storage](QString failure) -> QCoro::Task<std::optional<QString>> {
        try {
            co_return co_await storage.read(SecureStorageKey::zcashDatabasePassword);
        } catch (...) {
            throw QovaException(failure + describeError(std::current_exception()));
        }
    };
    const std::optional<QString> stored = co_await read(
        QStringLiteral("The Zcash database password cannot be read from the secure key store: "));
    if (stored && !stored->isEmpty())
        co_return *stored;

    const QString made = generateKey().left(32);
    try {
        co_await storage.write(SecureStorageKey::zcashDatabasePassword, made);
    } catch (...) {
        throw QovaException(
            QStringLiteral("The secure key store refused to save the Zcash database password: ") +
            describeError(std::current_exception()));
    }
    const std::optional<QString> kept =
        co_await read(QStringLiteral("The Zcash database password could not be read back after saving it: "));
    if (!kept)
        throw QovaException(QStringLiteral("The secure key store did not keep the Zcash database password: "
                                           "the entry is missing after the write"));
    if (*kept != made)
        throw QovaException(QStringLiteral("The secure key store did not keep the Zcash database password: "
                                           "a different value was read back"));
    co_return made;
}

QCoro::Task<StartedApp> startUp(StartUpEnvironment env) {
    if (!env.secureStorage)
        throw QovaException(QStringLiteral("Start-up needs a secure key store"));
    const auto step = [&env](StartUpStep s) {
        printV(QStringLiteral("Start-up: ") + QString::fromLatin1(startUpStepName(s)));
        if (env.onStep)
            env.onStep(s);
    };
    StartedApp app;

    // The window's start ends a background sync first: it must not write while this process opens the
    // same storage.
    if (!env.headless) {
        step(StartUpStep::stopBackgroundSync);
        SyncDaemon daemon(appMessenger(), env.syncDaemon);
        co_await daemon.unmarkBackgroundSync();
    }

    // The override must be known before the database is opened: the database lies in that directory.
    step(StartUpStep::rootDirectory);
    setRootDirFromEnv();
    app.appDir = QDir(getAppDir().absolutePath());

    // Before the database: the preferences tell whether a missing database is new or lost.
    step(StartUpStep::preferences);
    app.preferences = env.preferences ? env.preferences
                                      : std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::open(
                                            app.appDir.filePath(QStringLiteral("preferences.json"))));
    if (!app.preferences)
        throw QovaException(QStringLiteral("The preferences store could not be opened"));
    app.preferencesMovedAsideTo = app.preferences->movedAsideTo();

    step(StartUpStep::database);
    requireDatabaseOfInstallation(app.appDir.filePath(QStringLiteral("qova.db")), *app.preferences);
    initDb();
    // What earlier versions left readable by others, the new database included.
    tightenAppDirectory(app.appDir);
    // Half-written files of writers that a kill stopped; a running writer keeps its own.
    try {
        if (const int removed = qvfile::removeLeftoverTemporaries(app.appDir.absolutePath()); removed > 0)
            printV(QStringLiteral("Removed %1 temporary files that an interrupted write left").arg(removed));
    } catch (const qvfile::FileError& e) {
        printV(QStringLiteral("Temporary files were not cleaned up: ") + QString::fromUtf8(e.what()), {},
               LogLevel::error);
    }

    // Before Tor, the boxes and the registry read anything that the wipe removes.
    step(StartUpStep::interruptedWipe);
    app.finishedInterruptedWipe = co_await finishInterruptedWipe(app, env.secureStorage, env.modules);
    for (const AppModule& module : env.modules) {
        if (module.finishInterruptedRename)
            co_await module.finishInterruptedRename(app.appDir, app.preferences, env.secureStorage);
    }

    if (!env.headless) {
        step(StartUpStep::tor);
        try {
            setSharedTorInstance(co_await QovaTorInstance::getInstance(env.torOptions));
        } catch (const std::exception& e) {
            printV(QStringLiteral("Failed to initialize tor: ") + QString::fromUtf8(e.what()), {},
                   LogLevel::error);
        }
    }
    // Node checks go through the proxy wrapper, and so through Tor's SOCKS port while it runs.
    setNodeNetwork(std::make_shared<ProxyNodeNetwork>());

    if (env.setWindowSize && !env.headless) {
        step(StartUpStep::windowSize);
        co_await setDefaultMinimumWindowSize();
    }

    step(StartUpStep::boxStore);
    // A second preparation in the same process (after a backup import) starts from closed boxes.
    if (g_boxStore)
        g_boxStore->closeAll();
    qvbox::BoxStore::setWarningHandler(
        [](const std::string& message) { printV(QString::fromStdString(message), {}, LogLevel::error); });
    g_boxStore = std::make_shared<qvbox::BoxStore>(app.appDir.absolutePath().toStdString());
    app.boxStore = g_boxStore;
    qvbox::BoxStore& store = *g_boxStore;

    step(StartUpStep::recordAdapters);
    registerOnce<AddressInfoAdapter>(store);
    // Legacy wallet records hold their type as a typed value: without it none of them can be read.
    registerOnce<WalletTypeAdapter>(store);
    registerOnce<UnspentCoinsInfoAdapter>(store);
    registerOnce<MwebUtxoAdapter>(store);
    registerOnce<PayjoinSessionAdapter>(store);
    // Before its box opens: a record kept there by an earlier installation must stay readable.
    registerOnce<HavenSeedStoreAdapter>(store);
    // Before "TransactionDescriptions" opens: its records are of this type.
    registerOnce<TransactionDescriptionAdapter>(store);
    // Before "Orders", "ExchangeTemplate" and "AnonpayInvoiceInfo" open: their history and earlier
    // installations' records must read.
    registerOnce<OrderAdapter>(store);
    registerOnce<ExchangeTemplateAdapter>(store);
    registerOnce<AnonpayInvoiceInfoAdapter>(store);
    // Earlier installations' trades, read once below to move them into the trade table.
    registerOnce<TradeLegacyAdapter>(store);
    // The modules' own record types (contacts, send templates) before "Contacts" and "Template" open.
    for (const AppModule& module : env.modules) {
        if (module.registerRecordAdapters)
            module.registerRecordAdapters(store);
    }

    step(StartUpStep::walletMigration);
    co_await performBoxMigration(store);
    step(StartUpStep::tokenMigrations);
    co_await performErc20TokenBoxMigration(store);
    co_await performSplTokenBoxMigration(store);
    co_await performTronTokenBoxMigration(store);

    // Made here on a new install, so that the boxes below all open with the same key.
    step(StartUpStep::encryptionKey);
    SecureStorage& secure = *env.secureStorage;
    qvcommon::SecureBytes boxKey = co_await getEncryptionKey(secure);
    // Before the first trade is read or saved: their access secrets are sealed under the boxes' key.
    setTradePasswordKey(std::move(boxKey));
    // Before the first node is read or saved: node passwords are sealed under this key.
    setNodePasswordKeyStore(
        std::make_shared<InMemoryNodePasswordKeyStore>(co_await getNodePasswordKey(secure)));

    step(StartUpStep::boxes);
    app.boxes.contacts = store.openBox("Contacts");
    app.boxes.transactionDescriptions = co_await openEncrypted(store, secure, "TransactionDescriptions");
    // Under the same key as the descriptions; a failure is logged inside and start-up goes on.
    co_await performTradeBoxMigration(store, secure);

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

    step(StartUpStep::languages);
    LanguageService::loadLocaleList();

    step(StartUpStep::settingsMigration);
    MigrationEnvironment migration;
    migration.preferences = app.preferences.get();
    migration.secureStorage = env.secureStorage.get();
    migration.earlierInstallation = hasEarlierInstallation(app.appDir);
    migration.coins = &proxyMigrationCoins();
    co_await defaultSettingsMigration(migration);

    step(StartUpStep::registry);
    RegistrySetupArgs registryArgs;
    registryArgs.boxes = app.boxes;
    registryArgs.navigatorKey = env.navigatorKey;
    registryArgs.secureStorage = env.secureStorage;
    registryArgs.modules = env.modules;
    registryArgs.settings = appSettingsEnvironment(env.deviceLocale);
    registryArgs.openPreferences =
        [prefs = app.preferences]() -> QCoro::Task<std::shared_ptr<qvprefs::Preferences>> {
        co_return prefs;
    };
    RegistrySetup& registry = registrySetup();
    co_await registry.setup(std::move(registryArgs));

    step(StartUpStep::currentNodes);
    const std::shared_ptr<SettingsStore> settingsStore = serviceRegistry().get<SettingsStore>();
    QCoro::Task<> nodeCheck = checkCurrentNodes(*app.preferences, *settingsStore);
    co_await std::move(nodeCheck);

    step(StartUpStep::authReset);
    for (const AppModule& module : env.modules) {
        if (module.resetOnNewInstall)
            co_await module.resetOnNewInstall(*app.preferences);
    }

    step(StartUpStep::bootstrapOffline);
    bool installed = app.preferences->getString(PreferencesKey::currentWalletName).has_value();
    // Only at the process's own start: a second preparation (a backup restore) names the current
    // wallet itself once its preferences are in.
    if (!installed && !env.preferences) {
        const bool pinStored = co_await pinIsStored(secure);
        if (pinStored)
            installed = recoverCurrentWalletName(*app.preferences);
    }
    if (installed)
        serviceRegistry().get<AuthenticationStore>()->installed();

    if (!env.headless) {
        if (!env.goOnline) {
            printV(QStringLiteral("The app-wide reactions are started by the caller"));
        } else if (serviceRegistry().get<SettingsStore>()->currentBuiltinTor.get()) {
            printV(QStringLiteral("The app-wide reactions start once the built-in Tor has started"));
        } else {
            step(StartUpStep::bootstrapOnline);
            co_await bootstrapOnline(env.navigatorKey, true);
        }

        // Before any Zcash wallet opens: the engine database is created and opened with a password that
        // the key store is known to keep.
        step(StartUpStep::zcashDatabasePassword);
        const QString zcashPassword = co_await ensureZcashDatabasePassword(secure);
        if (Zcash* proxy = zcash())
            proxy->setDatabasePassword(zcashPassword);
    }

    co_return app;
}

} // namespace qv
