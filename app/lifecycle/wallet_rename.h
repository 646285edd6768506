#pragma once
// A wallet rename that a kill cannot split: it is recorded in "wallets/rename-pending.json" before its
// first step, and at the next start it is finished when the database already names the wallet by its
// new name, or undone when it does not. Either way exactly one name is left, with its files, its
// backup copy and its password entry.

#include "core/wallet_service.h"
#include "core/wallet_type.h"
#include "secrets/key_service.h"

#include <prefs/preferences.h>

#include <QCoroTask>
#include <QDir>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

struct PendingWalletRename {
    WalletType type = WalletType::none;
    QString from;
    QString to;
};

// The rename recorded in the application directory, if any.
std::optional<PendingWalletRename> pendingWalletRename(const QDir& appDir);

// Renames the wallet: records it, stores the password under the new name, lets the service move the
// files and the record, then deletes the old name's password entry and the record of the rename.
QCoro::Task<> renameWalletDurably(WalletService& service, KeyService& keys, qvprefs::Preferences& preferences,
                                  WalletType type, QString from, QString to, QString password);

// Finishes or undoes the rename a killed process left; true when there was one.
QCoro::Task<bool> finishInterruptedRename(const QDir& appDir, KeyService& keys,
                                          qvprefs::Preferences& preferences);

// Removes the folders of unrecorded names that hold a copy of a recorded wallet (what renames of
// earlier versions left: "<old>.backup" with the wallet file and keys), and the password entries of
// those names that no wallet of any type still uses. Returns the names removed.
QCoro::Task<QStringList> removeRenameLeftovers(KeyService& keys);
// The same for the given names of one type (those renameLeftoversOf found for a wallet being deleted).
QCoro::Task<> removeRenameLeftovers(KeyService& keys, WalletType type, QStringList names);

} // namespace qv
