#pragma once
// The application directory: every file App writes for itself lies under it.

#include <QDir>
#include <QString>

#include <optional>

namespace qv {

// Reads QOVA_WALLET_DIR once and remembers it for the rest of the process; returns what it read.
std::optional<QString> setRootDirFromEnv();

// The override when it was set and not empty (created with its parents), else the platform's
// application data directory. Asks nothing of the disk beyond creating the override.
QDir getAppDir();

} // namespace qv
