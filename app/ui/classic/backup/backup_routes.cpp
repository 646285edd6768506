#include "ui/classic/backup/backup_routes.h"

#include "ui/classic/backup/backup_pages.h"
#include "ui/classic/backup/restore_from_backup_page.h"

namespace qv {

std::vector<RouteEntry> backupRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    const RouteMaker backup = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        return handleRouteWithPlatformAwareness([&registry](QWidget* parent) {
            return new BackupPage(registry.get<backup::BackupViewModel>(), parent);
        });
    };
    const RouteMaker editPassword = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        return handleRouteWithPlatformAwareness([&registry](QWidget* parent) {
            return new EditBackupPasswordPage(registry.get<backup::EditBackupPasswordViewModel>(), parent);
        });
    };
    const RouteMaker restore = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        return handleRouteWithPlatformAwareness(
            [&registry](QWidget* parent) {
                return new RestoreFromBackupPage(registry.get<backup::RestoreFromBackupViewModel>(), parent);
            },
            true);
    };
    return {
        {QStringLiteral("/backup"), K::standard, F::none, backup},
        // Spelled so: the route's name is stored data of the navigation.
        {QStringLiteral("/edit_backup_passowrd"), K::sliding, F::none, editPassword},
        {QStringLiteral("/restore_from_backup"), K::sliding, F::fullscreen, restore},
    };
}

} // namespace qv
