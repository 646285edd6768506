#include "core/app_directory.h"

#include <QStandardPaths>

#include <mutex>

namespace qv {
namespace {

std::mutex g_mutex;
std::optional<QString> g_override;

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
    if (override && !override->isEmpty()) {
        // A failure to create it is met by the first write into it.
        QDir().mkpath(*override);
        return QDir(*override);
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(documents);
    return QDir(documents);
}

} // namespace qv
