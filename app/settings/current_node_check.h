#pragma once
// The repair of the current nodes at every start: each wallet type that connects to servers ends with
// a current node that exists in the node table, remembered under its preference key and held in the
// settings store's map (Nano's proof-of-work server separately).

#include "core/wallet_type.h"
#include "settings/settings_store.h"

#include <prefs/preferences.h>

#include <QCoroTask>
#include <QString>

#include <optional>

namespace qv {

// The preference key of a type's current node (the proof-of-work one when isPow); none for a type the
// check leaves alone.
std::optional<QString> currentNodeCheckKey(WalletType type, bool isPow);

// Finds the remembered node of the type among its own nodes, else takes the type's default row, else
// the default of its built-in list, saves it and remembers its id; then makes it the type's entry of
// SettingsStore::nodes (powNodes when isPow). Errors of the store, the table or the lists pass on.
QCoro::Task<> checkNodeForWalletType(qvprefs::Preferences& preferences, SettingsStore& settings,
                                     WalletType type, bool isPow);

// Every type with a key, one after the other, then Nano's proof-of-work server.
QCoro::Task<> checkCurrentNodes(qvprefs::Preferences& preferences, SettingsStore& settings);

} // namespace qv
