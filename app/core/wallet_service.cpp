#include "core/wallet_service.h"

#include "core/crypto_currency.h"
#include "core/imported_nft.h"
#include "core/spl_token.h"
#include "core/tron_token.h"
#include "core/wallet_base.h"
#include "core/wallet_directories.h"
#include "core/wallet_folders.h"
#include "core/wallet_info.h"
#include "core/wallet_keys_file.h"

#include <atomic_file/atomic_file.h>
#include <qvcommon/random.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace qv {
namespace {

Q_LOGGING_CATEGORY(lcWalletFiles, "qv.walletfiles")

// A random token kept in the wallet directory and copied into its backup: a backup is put back only
// into the directory that carries the same token, so never into a later wallet of the same name.
const QString kIdentityFile = QStringLiteral(".wallet_identity");

[[noreturn]] void fail(const char* what, const QString& path) {
    throw FileSystemError(QStringLiteral("%1 %2: %3")
                              .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno))));
}

void syncPath(const QString& path, bool directory) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        fail("open", path);
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        fail("fsync", path);
}

// Copies a file and flushes the copy: a backup must be whole on the disk before it replaces the
// previous one.
void copyFileDurably(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw FileSystemError(QStringLiteral("Cannot copy %1 to %2").arg(from, to));
    syncPath(to, false);
}

// What a killed writer leaves: the atomic writer's "<file>.tmp-XXXXXX" and a restore's "<file>.restore.tmp".
// Half-written, they never belong in a backup copy.
bool isLeftoverTemporary(const QString& fileName) {
    return fileName.endsWith(QLatin1String(".restore.tmp")) || qvfile::isWriterTemporary(fileName);
}

// Regular files and directories, without following links.
void copyTreeDurably(const QString& from, const QString& to) {
    // Owner-only, as the wallet's own directory: the copy holds the same encrypted files.
    try {
        qvfile::makePrivateDirectory(to);
    } catch (const qvfile::FileError& e) {
        throw FileSystemError(
            QStringLiteral("Cannot create directory %1: %2").arg(to, QString::fromUtf8(e.what())));
    }
    for (const QFileInfo& entry :
         QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isSymLink() || isLeftoverTemporary(entry.fileName()))
            continue;
        if (entry.isDir())
            copyTreeDurably(entry.filePath(), target);
        else if (entry.isFile())
            copyFileDurably(entry.filePath(), target);
    }
    syncPath(to, true);
}

// Replaces `target` by a copy of `from` through a temporary file beside it.
void replaceFileDurably(const QString& from, const QString& target) {
    const QString temp = target + QStringLiteral(".restore.tmp");
    copyFileDurably(from, temp);
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temp);
        fail("rename", temp);
    }
}

void restoreTree(const QString& backup, const QString& wallet) {
    if (!QDir().mkpath(wallet))
        throw FileSystemError(QStringLiteral("Cannot create directory ") + wallet);
    for (const QFileInfo& entry :
         QDir(backup).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = wallet + QLatin1Char('/') + entry.fileName();
        if (entry.isSymLink() || isLeftoverTemporary(entry.fileName()))
            continue;
        if (entry.isDir())
            restoreTree(entry.filePath(), target);
        else if (entry.isFile())
            replaceFileDurably(entry.filePath(), target);
    }
    syncPath(wallet, true);
}

QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(256);
}

QByteArray ensureIdentity(const QString& walletDir) {
    const QString path = walletDir + QLatin1Char('/') + kIdentityFile;
    QByteArray identity = readSmallFile(path);
    if (!identity.isEmpty())
        return identity;
    const qvcommon::SecureBytes random = qvcommon::secureRandom(16);
    identity = QByteArray(reinterpret_cast<const char*>(random.data()), qsizetype(random.size())).toHex();
    try {
        qvfile::writeFileAtomically(path, identity);
    } catch (const qvfile::FileError& e) {
        throw FileSystemError(QString::fromUtf8(e.what()));
    }
    return identity;
}

// A kept state carries the identity token; a directory without one holds no whole copy.
bool isKeptState(const QString& dir) {
    return !readSmallFile(dir + QLatin1Char('/') + kIdentityFile).isEmpty();
}

QString backupDirFor(const QString& name, WalletType type) {
    return pathForWalletTypeDir(type) + QLatin1Char('/') + name + QStringLiteral(".backup");
}

} // namespace

// Every step before the record names the new wallet only adds files under the new name, and every step
// after it only removes the old name's: a kill in between is finished or undone from the record.
QCoro::Task<void> WalletService::rename(QString currentName, QString password, QString newName) {
    (void)password;
    if (currentName == newName)
        co_return;
    const WalletType type = getType();
    const std::shared_ptr<WalletInfo> info = WalletInfo::get(currentName, type);
    if (!info)
        throw WalletNotFoundException(QStringLiteral("Wallet not found"));
    copyWalletFilesTo(currentName, newName, type);
    reachWalletRenameStep(WalletRenameStep::filesCopied);
    // The kept copy moves with the wallet: it may be the only good state of a damaged wallet file.
    if (!copyBackupFolder(currentName, newName, type))
        co_await saveBackup(newName);
    reachWalletRenameStep(WalletRenameStep::backupCopied);
    info->id = WalletBase::idFor(newName, type);
    info->name = newName;
    info->save();
    renameWalletRecords(currentName, newName, type);
    reachWalletRenameStep(WalletRenameStep::recordRenamed);
    if (!removeWalletFolders(currentName, type))
        coreLog(QStringLiteral("rename: not every file of the old name \"%1\" could be removed")
                    .arg(currentName));
    reachWalletRenameStep(WalletRenameStep::oldFilesRemoved);
}

void WalletService::renameWalletRecords(const QString& currentName, const QString& newName, WalletType type) {
    if (type == WalletType::solana) {
        SPLToken::renameWallet(currentName, newName);
        ImportedNFT::renameWallet(currentName, newName, {QStringLiteral("solana")});
    } else if (type == WalletType::tron) {
        TronToken::renameWallet(currentName, newName);
    }
}

bool isAnotherWalletsFolder(const QString& name, const char* suffix, WalletType type) {
    return WalletInfo::get(name + QLatin1String(suffix), type) != nullptr;
}

bool backupFoldersAreFree(const QString& name, WalletType type) {
    for (const char* suffix : {".backup", ".backup.old", ".backup.tmp"}) {
        if (isAnotherWalletsFolder(name, suffix, type))
            return false;
    }
    return true;
}

namespace {
std::function<void(WalletRenameStep)>& renameStepObserver() {
    static std::function<void(WalletRenameStep)> observer;
    return observer;
}

const char* const kNameFolderSuffixes[] = {".backup", ".backup.old", ".backup.tmp", ".failed"};

const QString kRebuiltMark = QStringLiteral(".rebuilt_from_keys");

// Built without pathForWalletDir, which would make the directory of a wallet that has none.
QString rebuiltMarkOf(const QString& name, WalletType type) {
    requireWalletName(name);
    return pathForWalletTypeDir(type) + QLatin1Char('/') + name + QLatin1Char('/') + kRebuiltMark;
}

// The wallet name a folder of the type directory belongs to: its own name without the suffix of a
// backup or damaged copy.
QString walletNameOfFolder(const QString& folder) {
    for (const char* suffix : kNameFolderSuffixes) {
        if (folder.endsWith(QLatin1String(suffix)))
            return folder.chopped(qsizetype(std::strlen(suffix)));
    }
    return folder;
}

// Every identity token that the folders of a name hold.
QSet<QByteArray> identitiesOf(const QString& base) {
    QSet<QByteArray> out;
    QStringList paths{base};
    for (const char* suffix : kNameFolderSuffixes)
        paths << base + QLatin1String(suffix);
    for (const QString& path : paths) {
        const QByteArray identity = readSmallFile(path + QLatin1Char('/') + kIdentityFile);
        if (!identity.isEmpty())
            out.insert(identity);
    }
    return out;
}

// The unrecorded names of the type directory whose folders hold one of the tokens.
QStringList unrecordedNamesHolding(const QSet<QByteArray>& identities, WalletType type) {
    QStringList out;
    if (identities.isEmpty())
        return out;
    const QString typeDir = pathForWalletTypeDir(type);
    for (const QString& folder : QDir(typeDir).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString name = walletNameOfFolder(folder);
        if (name.isEmpty() || out.contains(name) || WalletInfo::get(name, type))
            continue;
        const bool clashes =
            std::any_of(std::begin(kNameFolderSuffixes), std::end(kNameFolderSuffixes),
                        [&](const char* suffix) { return isAnotherWalletsFolder(name, suffix, type); });
        if (clashes)
            continue;
        if (identitiesOf(typeDir + QLatin1Char('/') + name).intersects(identities))
            out << name;
    }
    return out;
}
} // namespace

void markRebuiltFromKeys(const QString& name, WalletType type) {
    const QString path = rebuiltMarkOf(name, type);
    if (!QDir().mkpath(QFileInfo(path).path()))
        throw FileSystemError(QStringLiteral("Cannot create directory ") + QFileInfo(path).path());
    try {
        qvfile::writeFileAtomically(path, QByteArrayLiteral("1"));
    } catch (const qvfile::FileError& e) {
        throw FileSystemError(QString::fromUtf8(e.what()));
    }
}

bool isRebuiltFromKeys(const QString& name, WalletType type) {
    return QFileInfo::exists(rebuiltMarkOf(name, type));
}

void clearRebuiltFromKeys(const QString& name, WalletType type) {
    const QString path = rebuiltMarkOf(name, type);
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw FileSystemError(QStringLiteral("Cannot remove ") + path);
}

QStringList renameLeftoversOf(const QString& name, WalletType type) {
    requireWalletName(name);
    return unrecordedNamesHolding(identitiesOf(pathForWalletTypeDir(type) + QLatin1Char('/') + name), type);
}

QStringList renameLeftovers(WalletType type) {
    QSet<QByteArray> identities;
    const QString typeDir = pathForWalletTypeDir(type);
    for (const std::shared_ptr<WalletInfo>& info : WalletInfo::getAll()) {
        if (info->type == type && !info->name.isEmpty())
            identities.unite(identitiesOf(typeDir + QLatin1Char('/') + info->name));
    }
    return unrecordedNamesHolding(identities, type);
}

void setWalletRenameStepObserver(std::function<void(WalletRenameStep)> observer) {
    renameStepObserver() = std::move(observer);
}

void reachWalletRenameStep(WalletRenameStep step) {
    if (renameStepObserver())
        renameStepObserver()(step);
}

bool removeWalletFolders(const QString& name, WalletType type) {
    requireWalletName(name);
    const QString base = pathForWalletTypeDir(type) + QLatin1Char('/') + name;
    QStringList paths{base};
    for (const char* suffix : kNameFolderSuffixes) {
        if (!isAnotherWalletsFolder(name, suffix, type))
            paths << base + QLatin1String(suffix);
    }
    bool all = true;
    for (const QString& path : paths) {
        bool removed = false;
        try {
            removed = qvfile::removeTree(path);
        } catch (const std::exception& e) {
            coreLog(QStringLiteral("remove %1: %2").arg(path, QString::fromUtf8(e.what())));
        }
        if (!removed) {
            coreLog(QStringLiteral("remove: not every file of %1 could be deleted").arg(path));
            all = false;
        }
    }
    return all;
}

void setDamagedFilesAside(const QString& name, WalletType type) {
    requireWalletName(name);
    const QString dir = pathForWalletTypeDir(type) + QLatin1Char('/') + name;
    const QString aside = dir + QStringLiteral(".failed");
    if (isAnotherWalletsFolder(name, ".failed", type) || !qvfile::removeTree(aside) || !QDir().mkpath(aside))
        throw FileSystemError(QStringLiteral("Cannot set the damaged files of \"%1\" aside").arg(name));
    for (const QFileInfo& entry : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!QFile::copy(entry.filePath(), aside + QLatin1Char('/') + entry.fileName()))
            throw FileSystemError(QStringLiteral("Cannot copy %1 aside").arg(entry.fileName()));
    }
}

bool copyBackupFolder(const QString& from, const QString& to, WalletType type) {
    requireWalletName(from);
    requireWalletName(to);
    if (!backupFoldersAreFree(from, type) || !backupFoldersAreFree(to, type))
        return false;
    const QString source = backupDirFor(from, type);
    if (!isKeptState(source))
        return false;
    const QString target = backupDirFor(to, type);
    const QString staging = target + QStringLiteral(".tmp");
    qvfile::removeTree(staging);
    copyTreeDurably(source, staging);
    for (const QString& suffix : {QString(), QStringLiteral(".keys"), QStringLiteral(".keys.backup"),
                                  QStringLiteral(".v2")}) {
        const QString old = staging + QLatin1Char('/') + from + suffix;
        if (QFileInfo::exists(old) && !QFile::rename(old, staging + QLatin1Char('/') + to + suffix))
            fail("rename", old);
    }
    syncPath(staging, true);
    qvfile::removeTree(target);
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) != 0)
        fail("rename", staging);
    syncPath(pathForWalletTypeDir(type), true);
    return true;
}

QCoro::Task<void> WalletService::saveBackup(QString name) {
    const WalletType type = getType();
    if (isRebuiltFromKeys(name, type)) {
        coreLog(QStringLiteral("The backup copy of \"%1\" is kept as it is: the wallet was rebuilt from its "
                               "keys and has not completed a sync since")
                    .arg(name));
        co_return;
    }
    if (!backupFoldersAreFree(name, type)) {
        coreLog(QStringLiteral("No backup copy of \"%1\" is kept: another wallet is named like its folder")
                    .arg(name));
        co_return;
    }
    const QString walletDir = pathForWalletDir(name, type);
    const QString backupDir = backupDirFor(name, type);
    ensureIdentity(walletDir);

    // The new copy is made whole beside the old one and then takes its place. A crash between the
    // two renames leaves the previous copy as "<name>.backup.old", which restore reads too: it is
    // removed only once the new copy is on the disk under its own name.
    const QString staging = backupDir + QStringLiteral(".tmp");
    const QString retired = backupDir + QStringLiteral(".old");
    if (QFileInfo(staging).isDir())
        qvfile::removeTree(staging);
    copyTreeDurably(walletDir, staging);
    if (isKeptState(backupDir)) {
        qvfile::removeTree(retired);
        if (::rename(QFile::encodeName(backupDir).constData(), QFile::encodeName(retired).constData()) != 0)
            fail("rename", backupDir);
    } else {
        // No whole copy under the name (an empty directory, or none): whatever "<name>.backup.old"
        // holds stays until the new copy replaces it.
        qvfile::removeTree(backupDir);
    }
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(backupDir).constData()) != 0)
        fail("rename", staging);
    syncPath(pathForWalletTypeDir(type), true);
    qvfile::removeTree(retired);
    co_return;
}

QCoro::Task<void> WalletService::restoreWalletFilesFromBackup(QString name) {
    const WalletType type = getType();
    if (!backupFoldersAreFree(name, type))
        co_return;
    const QString walletDir = pathForWalletDir(name, type);
    const QString backupDir = backupDirFor(name, type);
    if (!QDir().mkpath(backupDir))
        throw FileSystemError(QStringLiteral("Cannot create directory ") + backupDir);
    const QString retired = backupDir + QStringLiteral(".old");
    const QString source = isKeptState(backupDir) || !isKeptState(retired) ? backupDir : retired;
    const QByteArray kept = readSmallFile(source + QLatin1Char('/') + kIdentityFile);
    const QByteArray current = readSmallFile(walletDir + QLatin1Char('/') + kIdentityFile);
    if (kept.isEmpty() || kept != current) {
        qCInfo(lcWalletFiles).noquote() << "No backup of wallet \"" + name + "\" to restore";
        co_return;
    }
    restoreTree(source, walletDir);
}

QCoro::Task<QString> WalletService::getSeeds(QString name, QString password, WalletType type) {
    if (!m_generatedPasswordFileUtils)
        throw std::logic_error("WalletService::getSeeds needs the utility for generated passwords");
    const std::shared_ptr<EncryptionFileUtils> utils = m_generatedPasswordFileUtils;
    try {
        if (WalletKeysFile::hasKeysFile(name, type)) {
            const WalletKeysData keys = co_await WalletKeysFile::readKeysFile(name, type, password, utils);
            for (const auto* field : {&keys.mnemonic, &keys.altMnemonic, &keys.privateKey}) {
                if (*field)
                    co_return **field;
            }
            co_return QString();
        }
        const QString path = pathForWallet(name, type);
        const QString text = co_await utils->read(path, password);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            const QJsonValue mnemonic = document.object().value(QStringLiteral("mnemonic"));
            if (mnemonic.isUndefined())
                co_return QString();
            if (mnemonic.isString())
                co_return mnemonic.toString();
        }
        co_return text.size() < 200 ? QString() : text.left(200);
    } catch (...) {
        co_return QString();
    }
}

} // namespace qv
