#pragma once
// What the backup module registers: the backup service over the running application, the shared
// password editor, and the view models of the backup and restore pages.

#include "app_core/registry_setup.h"
#include "lifecycle/backup/backup_service_v3.h"

#include <QPointer>

#include <memory>

namespace qv::backup {

// The running application's side of a restore: closes the current wallet, the boxes and the database,
// and prepares storage again with start-up (no window sizing, the registry's preferences, no reactions).
LiveApplication runningApplication(ServiceRegistry& registry, QPointer<QObject> navigatorKey);

// After a restore: the installed mark when the restored preferences name a wallet, then the app-wide
// reactions (left to the Tor start page while the built-in Tor is on), as start-up does them.
QCoro::Task<> bringRestoredAppOnline(ServiceRegistry& registry, QPointer<QObject> navigatorKey);

AppModule backupModule();

} // namespace qv::backup
