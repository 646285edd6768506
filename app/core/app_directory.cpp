#include "core/app_directory.h"

#include <atomic_file/atomic_file.h>

#include <QStandardPaths>

#include <mutex>

namespace qv {
namespace {

std::mutex g_mutex;
std::optional<QString> g_override;

// Owner-only, as are the directories above it that this makes; one that exists is tightened. A failure
// to create it is met by the first write into it.
QDir privateDirectory(const QString& path) {
    try {
        qvfile::makePrivateDirectory(path);
    } catch (const qvfile::FileError&) {
    }
    return QDir(path);
}

} // namespace

std::optional<QString> setRootDirFromEnv() {
    std::optional<QString> value;
    if (qEnvironmentVariableIsSet("QOVA_WALLET_DIR"))
        value = qEnvironmentVariable("QOVA_WALLET_DIR");
    std::lock_guard lock(g_mutex);
    g_override = value;
    return value;
}

QDir getAppDir() {
    std::optional<QString> override;
    {
        std::lock_guard lock(g_mutex);
        override = g_override;
    }
    if (override && !override->isEmpty())
        return privateDirectory(*override);
    return privateDirectory(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

} // namespace qv
