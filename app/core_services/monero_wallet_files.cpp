#include "core_services/monero_wallet_files.h"

#include "core/file_system_error.h"
#include "core/wallet_directories.h"

#include <atomic_file/atomic_file.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace qv {
namespace {

// The files the wallet library writes on every save: a set of copies without one of them cannot open.
QStringList requiredFiles(const QString& base) {
    return {base, base + QStringLiteral(".keys")};
}

// With the address file, which some builds of the library write beside the keys, and the sealed polyseed
// record of a polyseed wallet, which lives beside its keys file and must follow them.
QStringList copiedFiles(const QString& base) {
    return requiredFiles(base) << base + QStringLiteral(".address.txt") << base + QStringLiteral(".polyseed");
}

void removeIfExists(const QString& path) {
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw FileSystemError(QStringLiteral("Cannot delete ") + path);
}

} // namespace

QString backupFileName(const QString& path) {
    QStringList parts = path.split(QLatin1Char('/'));
    parts.last() = QStringLiteral("#_") + parts.last();
    return parts.join(QLatin1Char('/'));
}

QCoro::Task<void> backupWalletFiles(QString name) {
    const QString base = pathForWallet(name, WalletType::monero);
    for (const QString& file : copiedFiles(base)) {
        if (QFileInfo::exists(file))
            qvfile::copyFileAtomically(file, backupFileName(file));
    }
    co_return;
}

QCoro::Task<bool> backupWalletFilesExists(QString name) {
    const QString base = pathForWalletDir(name, WalletType::monero) + QLatin1Char('/') + name;
    for (const QString& file : requiredFiles(base)) {
        if (!QFileInfo::exists(backupFileName(file)))
            co_return false;
    }
    co_return true;
}

QCoro::Task<void> restoreWalletFiles(QString name) {
    const QString base = pathForWalletDir(name, WalletType::monero) + QLatin1Char('/') + name;
    for (const QString& file : copiedFiles(base)) {
        const QString backup = backupFileName(file);
        if (QFileInfo::exists(backup))
            qvfile::copyFileAtomically(backup, file);
    }
    co_return;
}

QCoro::Task<void> restoreOrResetWalletFiles(QString name) {
    const bool complete = co_await backupWalletFilesExists(name);
    if (!complete)
        co_return;
    co_await removeCache(name);
    co_await restoreWalletFiles(name);
}

QCoro::Task<void> removeCache(QString name) {
    const QString base = pathForWallet(name, WalletType::monero);
    removeIfExists(base);
    removeIfExists(base + QStringLiteral(".background"));
    co_return;
}

QCoro::Task<void> resetCache(QString name) {
    co_await removeCache(name);
    const QString cache = pathForWalletDir(name, WalletType::monero) + QLatin1Char('/') + name;
    const QString backup = backupFileName(cache);
    if (QFileInfo::exists(backup))
        qvfile::copyFileAtomically(backup, cache);
}

} // namespace qv
