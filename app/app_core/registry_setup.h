#pragma once
// Fills the service registry at start-up, and again after a backup restore has reopened the boxes.
// The platform stores and the app-wide stores come first, then the modules below this one register
// their services, then the modules above it (AppModule) in the order start-up hands them over.

#include "core_services/service_registry.h"
#include "secrets/secure_storage.h"
#include "settings/settings_store.h"

#include <boxstore/box.h>
#include <prefs/preferences.h>

#include <QCoroTask>
#include <QDir>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace qv {

// The boxes that factories (and a few single instances) read; replaced by every set-up.
struct RegistryBoxes {
    std::shared_ptr<qvbox::Box> contacts;                // "Contacts"
    std::shared_ptr<qvbox::Box> transactionDescriptions; // "TransactionDescriptions"
    std::shared_ptr<qvbox::Box> orders;                  // "Orders"
    std::shared_ptr<qvbox::Box> unspentCoinsInfo;        // "Unspent"
    std::shared_ptr<qvbox::Box> payjoinSessions;         // "PayjoinSessions"
    std::shared_ptr<qvbox::Box> anonpayInvoiceInfo;      // "AnonpayInvoiceInfo"
};

class RegistrySetup;

// A module above this one: what it registers once the app-wide stores are in, and the start-up duties it
// takes on. Start-up runs the modules in the order it is given them.
struct AppModule {
    const char* name = "";
    // Registers the module's services (and pages); runs once, at the first set-up.
    std::function<void(RegistrySetup&)> registerServices;
    // Finishes a wipe that a killed process left half done, before anything reads the installation;
    // true when there was one.
    std::function<QCoro::Task<bool>(const QDir& appDir, std::shared_ptr<qvprefs::Preferences> preferences,
                                    std::shared_ptr<SecureStorage> secureStorage)>
        finishInterruptedWipe;
    // Finishes or undoes a wallet rename that a killed process left, right after the wipe.
    std::function<QCoro::Task<>(const QDir& appDir, std::shared_ptr<qvprefs::Preferences> preferences,
                                std::shared_ptr<SecureStorage> secureStorage)>
        finishInterruptedRename;
    // Once the registry is filled: removes what an earlier installation left that a new one must not
    // inherit.
    std::function<QCoro::Task<>(qvprefs::Preferences& preferences)> resetOnNewInstall;
    // Registers the record types of the module's boxes, before any box opens (the boxes of an earlier
    // installation must read). Registers only types that have no adapter yet.
    std::function<void(qvbox::BoxStore& store)> registerRecordAdapters;
};

// What start-up hands to the set-up.
struct RegistrySetupArgs {
    RegistryBoxes boxes;
    // The root navigator, for the services that navigate by themselves.
    QPointer<QObject> navigatorKey;
    std::shared_ptr<SecureStorage> secureStorage;
    // The modules above this one, in their fixed order.
    std::vector<AppModule> modules;
    // Opens the preferences store; it runs while the set-up goes on.
    std::function<QCoro::Task<std::shared_ptr<qvprefs::Preferences>>()> openPreferences;
    // The settings store's call-outs; its preferences and secure store are filled in by the set-up.
    SettingsEnvironment settings;
};

class RegistrySetup {
public:
    explicit RegistrySetup(ServiceRegistry& registry) : m_registry(registry) {}

    // The first call makes every registration; a later call (after a backup restore) only replaces
    // the boxes, rebinds the single instances that hold one, and loads the settings once more.
    QCoro::Task<> setup(RegistrySetupArgs args);

    bool setupDone() const { return m_setupDone; }
    ServiceRegistry& registry() { return m_registry; }
    const RegistryBoxes& boxes() const { return m_boxes; }
    const std::shared_ptr<qvbox::Box>& ordersSource() const { return m_boxes.orders; }
    const std::shared_ptr<qvbox::Box>& anonpayInvoiceInfoSource() const { return m_boxes.anonpayInvoiceInfo; }
    // Values the first set-up captured for the factories.
    const QPointer<QObject>& navigatorKey() const { return m_navigatorKey; }
    const RegistrySetupArgs& firstArgs() const { return m_firstArgs; }

    // A single instance built over a box registers here how it moves to the reopened boxes, so that
    // none keeps reading a box that the restore closed.
    void followBoxes(std::function<void(const RegistryBoxes&)> rebind) {
        m_rebinders.push_back(std::move(rebind));
    }

private:
    void registerPlatformStores();
    void registerAppStores(std::shared_ptr<SettingsStore> settings);

    ServiceRegistry& m_registry;
    RegistryBoxes m_boxes;
    QPointer<QObject> m_navigatorKey;
    RegistrySetupArgs m_firstArgs;
    bool m_setupDone = false;
    std::vector<std::function<void(const RegistryBoxes&)>> m_rebinders;
};

// The set-up of the application's registry (serviceRegistry()).
RegistrySetup& registrySetup();

} // namespace qv
