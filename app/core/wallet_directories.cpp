#include "core/wallet_directories.h"

#include "core/app_directory.h"

#include <atomic_file/atomic_file.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace qv {

void requireWalletName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(u'\0')))
        throw ArgumentException(QStringLiteral("Not a valid wallet name"));
}

namespace {

void makeDirectory(const QString& path) {
    try {
        qvfile::makePrivateDirectory(path);
    } catch (const qvfile::FileError& e) {
        throw FileSystemError(
            QStringLiteral("Cannot create directory %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

// The copy must be on the disk before the caller deletes the original.
void syncPath(const QString& path, bool directory) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        throw FileSystemError(QStringLiteral("Cannot flush %1: %2").arg(path, reason));
    }
    ::close(fd);
}

// Regular files and directories, without following links; anything else is skipped.
void copyDirectory(const QString& from, const QString& to) {
    makeDirectory(to);
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            copyDirectory(entry.filePath(), target);
        } else if (entry.isFile()) {
            QFile::remove(target);
            if (!QFile::copy(entry.filePath(), target))
                throw FileSystemError(QStringLiteral("Cannot copy ") + entry.filePath() +
                                      QStringLiteral(" to ") + target);
            syncPath(target, false);
        }
    }
    syncPath(to, true);
}

} // namespace

QString walletTypeDirName(WalletType type) {
    return walletTypeToDisplayName(type).toLower();
}

QString pathForWalletTypeDir(WalletType type) {
    const QString path = getAppDir().path() + QStringLiteral("/wallets/") + walletTypeDirName(type);
    makeDirectory(path);
    return path;
}

QString pathForWalletDir(const QString& name, WalletType type) {
    requireWalletName(name);
    const QString path = pathForWalletTypeDir(type) + QLatin1Char('/') + name;
    makeDirectory(path);
    return path;
}

QString pathForWallet(const QString& name, WalletType type) {
    return pathForWalletDir(name, type) + QLatin1Char('/') + name;
}

void copyWalletFilesTo(const QString& currentName, const QString& newName, WalletType type) {
    if (currentName == newName)
        return;
    requireWalletName(currentName);
    requireWalletName(newName);
    const QString typeDir = pathForWalletTypeDir(type);
    const QString from = typeDir + QLatin1Char('/') + currentName;
    const QString to = typeDir + QLatin1Char('/') + newName;
    if (!QFileInfo(from).isDir())
        throw WalletNotFoundException(QStringLiteral("Wallet not found"));
    if (QFileInfo(to).isDir())
        throw WalletExistsException(
            QStringLiteral("Cannot rename wallet: \"%1\" already exists").arg(newName));
    copyDirectory(from, to);
    // ".v2" is the Zcash wallet's binding to its engine account.
    for (const QString& suffix : {QString(), QStringLiteral(".keys"), QStringLiteral(".keys.backup"),
                                  QStringLiteral(".v2")}) {
        const QString old = to + QLatin1Char('/') + currentName + suffix;
        if (QFileInfo::exists(old) && !QFile::rename(old, to + QLatin1Char('/') + newName + suffix))
            throw FileSystemError(QStringLiteral("Cannot rename ") + old);
    }
    syncPath(to, true);
    syncPath(typeDir, true);
}

} // namespace qv
