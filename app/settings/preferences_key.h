#pragma once
// Names of the preference keys that the settings own, and the keys built from a wallet name.

#include "core/wallet_type.h"

#include <QString>

namespace qv::PreferencesKey {

// Swap partners and their switches, one JSON object of name to boolean.
inline const QString trocadorProviderStates = QStringLiteral("trocador_provider_states");
// A duress wipe has begun and is not finished yet: a start finishes it before reading anything.
inline const QString duressWipePending = QStringLiteral("duress_wipe_pending");
// The accounts education carousel was dismissed.
inline const QString educationDismissedAccounts = QStringLiteral("education_dismissed_accounts");
// Node ids of the current nodes of the wallet types that have one.
inline const QString currentNanoPowNodeId = QStringLiteral("current_node_id_nano_pow");
// The main window's place at its last change: the normal (not maximised) geometry in logical pixels
// and whether it was maximised.
inline const QString windowX = QStringLiteral("window_x");
inline const QString windowY = QStringLiteral("window_y");
inline const QString windowWidth = QStringLiteral("window_width");
inline const QString windowHeight = QStringLiteral("window_height");
inline const QString windowMaximized = QStringLiteral("window_maximized");

// "background_sync_last_trigger_" + the wallet name: the last background sync of that wallet, a local
// date-time in ISO 8601.
inline QString backgroundSyncLastTrigger(const QString& walletName) {
    return QStringLiteral("background_sync_last_trigger_") + walletName;
}
// "monero_wallet_update_v1_" + the wallet name: set when a Monero wallet is created or restored.
inline QString moneroWalletUpdateV1Key(const QString& walletName) {
    return QStringLiteral("monero_wallet_update_v1_") + walletName;
}
// "deprecation_popup_viewed_" + the type's display name (empty for none).
inline QString deprecationPopupViewed(WalletType type) {
    return QStringLiteral("deprecation_popup_viewed_") + walletTypeToDisplayName(type);
}

} // namespace qv::PreferencesKey
