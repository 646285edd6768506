#pragma once
// The short title of the sync bar for a wallet's status. Empty for a status without one: the bar then
// reads "Synchronizing".

#include "core/sync_status.h"
#include "settings/settings_enums.h"

#include <QString>

namespace qv {

QString syncStatusTitle(const SyncStatusPtr& status, SyncStatusDisplayMode mode);

} // namespace qv
