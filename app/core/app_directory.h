#pragma once
// The application directory: every file App writes for itself lies under it.

#include <QDir>
#include <QString>

#include <optional>

namespace qv {

// Reads QOVA_WALLET_DIR once and remembers it for the rest of the process; returns what it read.
std::optional<QString> setRootDirFromEnv();

// The override when it was set and not empty, else the platform's application data directory;
// created owner-only (0700) with the parents it needs, and tightened to 0700 when it exists.
QDir getAppDir();

// Takes group and other permissions from the application directory and everything under it: what
// earlier versions made readable by others.
void tightenAppDirectory(const QDir& appDir);

// True when the directory holds the state of an earlier installation: wallet records in the open
// application database, a preferences file that was moved aside as damaged, or a box file that
// anything was ever written to. Such an installation is never treated as a new one.
bool hasEarlierInstallation(const QDir& appDir);

} // namespace qv
