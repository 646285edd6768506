#pragma once
// The routes of the backup pages: "/backup", "/edit_backup_passowrd" and "/restore_from_backup".

#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> backupRoutes();

} // namespace qv
