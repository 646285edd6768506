#pragma once
// The folders of one wallet name beside its directory ("<name>.backup", its staging and retired
// copies, "<name>.failed"), the mark of a state rebuilt from keys alone, what renames of earlier versions
// left, and the steps of a rename, told to an observer as each begins so that tests can end the process
// there.

#include "core/wallet_type.h"

#include <QString>

#include <QStringList>

#include <functional>

namespace qv {

// Whether the folder "<name><suffix>" beside a wallet's directory is the directory of another recorded
// wallet, one literally named like a copy ("x.backup" beside "x"): no folder of `name` then, never touched
// for it.
bool isAnotherWalletsFolder(const QString& name, const char* suffix, WalletType type);
// False when another wallet owns one of the folders of the backup copy of `name`: that wallet keeps none.
bool backupFoldersAreFree(const QString& name, WalletType type);

// Copies the files of the wallet's directory to "<name>.failed", replacing what it held. Throws
// FileSystemError when that folder is another wallet's or the copy fails.
void setDamagedFilesAside(const QString& name, WalletType type);

// Removes the wallet's directory and every folder beside it that belongs to its name. False when
// something could not be removed (logged).
bool removeWalletFolders(const QString& name, WalletType type);

// Copies the kept backup of `from` to the backup of `to`, with the files inside renamed, through a
// staging folder: a kill leaves either no backup of `to` or a whole one. False when `from` has none.
bool copyBackupFolder(const QString& from, const QString& to, WalletType type);

// A wallet whose file and backup copy both failed to load is opened from its keys alone: until a sync has
// found its addresses and history again, its state must not replace the backup copy. The mark lives in
// the wallet's directory, so it follows a rename and goes with a delete.
void markRebuiltFromKeys(const QString& name, WalletType type);
bool isRebuiltFromKeys(const QString& name, WalletType type);
// Throws FileSystemError when the mark stays.
void clearRebuiltFromKeys(const QString& name, WalletType type);

// The names of the type's folders that no wallet record names and that hold a copy of the wallet
// `name` (the same identity token): what a rename of an earlier version, or one a kill cut short, left
// behind. Folders without a token are never counted: nothing proves whose they are.
QStringList renameLeftoversOf(const QString& name, WalletType type);
// The same for every recorded wallet of the type, each unrecorded name once.
QStringList renameLeftovers(WalletType type);

enum class WalletRenameStep {
    recorded,           // the rename is on the disk, nothing else is done
    newPasswordSaved,   // the password is stored under the new name too
    filesCopied,        // the wallet's directory is copied to the new name
    backupCopied,       // the backup copy is under the new name too
    recordRenamed,      // the database names the wallet by its new name
    oldFilesRemoved,    // the old name's folders are gone
    oldPasswordRemoved, // the old name's password entry is gone
};

void setWalletRenameStepObserver(std::function<void(WalletRenameStep)> observer);
void reachWalletRenameStep(WalletRenameStep step);

} // namespace qv
