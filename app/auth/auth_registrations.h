#pragma once
// The registry rows of the theme store and of authentication: the PIN service, the two-factor set-up
// and the security settings. Each registers its row's type; the caller marks the row made.

#include "app_core/registry_setup.h"

namespace qv {

// Row 3: the asynchronous single instance, ready once its saved theme is loaded.
void registerThemeStoreRow(RegistrySetup& setup);
// Row 46: a new AuthService per lookup. Its wipe closes the current wallet of the app-wide store and
// reaches the application directory (as an absolute path, read at lookup), the preferences file and the
// application database, and it navigates through
// the root navigator of the first set-up.
void registerAuthServiceRow(RegistrySetup& setup);
// Row 50: one Setup2FAViewModel, made at its first lookup.
void registerSetup2FAViewModelRow(RegistrySetup& setup);
// Row 88: a new SecuritySettingsViewModel per lookup, over a new biometric check.
void registerSecuritySettingsViewModelRow(RegistrySetup& setup);

} // namespace qv
