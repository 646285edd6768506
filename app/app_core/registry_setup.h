#pragma once
// Fills the service registry at start-up, and again after a backup restore has reopened the boxes.
// The registrations are made in one fixed order of numbered rows (registrations_*.cpp). A row whose
// class lives in a module above this one is supplied by that module (provideRow); a row whose class is
// not part of the application yet is kept in its place as a waiting row.

#include "app_core/service_registry.h"
#include "secrets/secure_storage.h"
#include "settings/settings_store.h"

#include <boxstore/box.h>
#include <prefs/preferences.h>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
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

// What start-up hands to the set-up.
struct RegistrySetupArgs {
    RegistryBoxes boxes;
    // The root navigator, for the services that navigate by themselves.
    QPointer<QObject> navigatorKey;
    std::shared_ptr<SecureStorage> secureStorage;
    // Opens the preferences store; it runs while the set-up goes on.
    std::function<QCoro::Task<std::shared_ptr<qvprefs::Preferences>>()> openPreferences;
    // The settings store's call-outs; its preferences and secure store are filled in by the set-up.
    SettingsEnvironment settings;
};

// One row of the registration order.
struct RegistrationRow {
    int number;
    QString type; // with its instance name in quotes where it has one
    Lifetime lifetime;
    bool made; // false: the class is not part of the application yet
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

    // A module above this one (pages and other widgets, which this module cannot name) supplies the
    // registration of its row here before the first set-up.
    void provideRow(int number, std::function<void(ServiceRegistry&)> registerRow) {
        m_providers[number] = std::move(registerRow);
    }

    // ---- the rows, in order ----
    // A row registered in place.
    void made(int number, const char* type, Lifetime lifetime);
    // A row registered by its provider, or waiting for its class while no provider is there.
    void row(int number, const char* type, Lifetime lifetime);
    const std::vector<RegistrationRow>& rows() const { return m_rows; }

    // Filled by the set-up's third step and registered as its row.
    std::shared_ptr<SettingsStore> loadedSettings;

private:
    void advance(int number);

    ServiceRegistry& m_registry;
    RegistryBoxes m_boxes;
    QPointer<QObject> m_navigatorKey;
    RegistrySetupArgs m_firstArgs;
    bool m_setupDone = false;
    std::vector<std::function<void(const RegistryBoxes&)>> m_rebinders;
    std::vector<RegistrationRow> m_rows;
    std::map<int, std::function<void(ServiceRegistry&)>> m_providers;
};

// The set-up of the application's registry (serviceRegistry()).
RegistrySetup& registrySetup();

// The blocks of rows, in registration order.
void registerPlatformStores(RegistrySetup& setup);     // rows 1 to 3
void registerAppStores(RegistrySetup& setup);          // rows 4 to 17
void registerLifecycleAndAuth(RegistrySetup& setup);   // rows 18 to 57
void registerPagesAndSettings(RegistrySetup& setup);   // rows 58 to 133
void registerServicesAndDetails(RegistrySetup& setup); // rows 134 to 230

} // namespace qv
