#include "core/app_directory.h"

#include "core/app_database.h"
#include "core/wallet_info.h"

#include <atomic_file/atomic_file.h>
#include <boxstore/box.h>

#include <QDirIterator>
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
        // Met by the first write into it, which fails with the cause.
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

void tightenAppDirectory(const QDir& appDir) {
    qvfile::makePrivate(appDir.absolutePath());
    // The whole tree: an export's archive inside its folder stays there after the export. Links are
    // neither tightened nor followed.
    QDirIterator it(appDir.absolutePath(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        qvfile::makePrivate(it.next());
}

bool hasEarlierInstallation(const QDir& appDir) {
    if (!appDir.entryList({QStringLiteral("preferences.json.corrupt-*")}, QDir::Files).isEmpty())
        return true;
    for (const QFileInfo& box : appDir.entryInfoList({QStringLiteral("*.box")}, QDir::Files)) {
        if (qvbox::boxFileHasRecords(QFile::encodeName(box.absoluteFilePath()).toStdString()))
            return true;
    }
    return isAppDatabaseOpen() && !WalletInfo::getAll().isEmpty();
}

} // namespace qv
