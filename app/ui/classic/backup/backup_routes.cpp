#include "ui/classic/backup/backup_routes.h"

#include "ui/classic/backup/backup_pages.h"
#include "ui/classic/backup/restore_from_backup_page.h"

namespace qv {

std::vector<RouteEntry> backupRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    const RouteMaker backup = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        return handleRouteWithPlatformAwareness(
            [&registry] { return std::make_shared<BackupPage>(registry.get<backup::BackupViewModel>()); });
    };
    const RouteMaker editPassword = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        return handleRouteWithPlatformAwareness([&registry] {
            return std::make_shared<EditBackupPasswordPage>(
                registry.get<backup::EditBackupPasswordViewModel>());
        });
    };
    const RouteMaker restore = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        return handleRouteWithPlatformAwareness(
            [&registry] {
                return std::make_shared<RestoreFromBackupPage>(
                    registry.get<backup::RestoreFromBackupViewModel>());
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
