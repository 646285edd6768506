#pragma once
// The routes of the restore pages: "/restore_options", "/restore_wallet" and
// "/restore_wallet_choose_derivation".

#include "ui/classic/restore/wallet_restore_page.h"
#include "ui/classic/routing/route_table.h"

#include <vector>

namespace qv {

std::vector<RouteEntry> restoreRoutes();

// The passphrase sheet and the phrase-language picker the restore page opens; the window sets them
// from the modules that build them.
PassphraseSheetOpener& restorePassphraseSheet();
SeedLanguagePickerOpener& restoreLanguagePicker();

} // namespace qv
