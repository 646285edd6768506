#pragma once
// Spare copies of a Monero wallet's files beside them (the cache N and N.keys, each copied to "#_" + its
// name, and N.address.txt and a polyseed wallet's record N.polyseed when there are), and the ways the
// wallet engine falls back on them or drops the cache. Every function throws (FileSystemError, or
// qvfile::FileError from a copy) at the step that fails; copies made by then stay.

#include <QCoroTask>
#include <QString>

namespace qv {

// The path with "#_" in front of its last part: /a/b/w.keys -> /a/b/#_w.keys, w -> #_w.
QString backupFileName(const QString& path);

// Refreshes the copies of those of the files that exist, each through a temporary file and a rename.
// Called after every successful save, so that the copies follow the wallet's current keys.
QCoro::Task<void> backupWalletFiles(QString name);
// True when the copies of the cache and of the keys file both exist: the files the library writes.
QCoro::Task<bool> backupWalletFilesExists(QString name);
// Copies each existing spare copy back over its file.
QCoro::Task<void> restoreWalletFiles(QString name);
// With the copies complete: drops the cache and restores every file that has a copy; else does nothing.
QCoro::Task<void> restoreOrResetWalletFiles(QString name);
// Deletes the cache N and the background-synchronisation cache N.background.
QCoro::Task<void> removeCache(QString name);
// Drops the cache, then restores the cache alone from its copy when there is one.
QCoro::Task<void> resetCache(QString name);

} // namespace qv
