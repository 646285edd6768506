#include "lifecycle/wallet_rename.h"

#include "core/app_directory.h"
#include "core/file_system_error.h"
#include "core/qova_exception.h"
#include "core/wallet_directories.h"
#include "core/wallet_folders.h"
#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "settings/preferences_key.h"

#include <atomic_file/atomic_file.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <set>

namespace qv {
namespace {

QString journalPath(const QDir& appDir) {
    return appDir.absoluteFilePath(QStringLiteral("wallets/rename-pending.json"));
}

void record(const QDir& appDir, const PendingWalletRename& rename) {
    const QJsonObject object{{QStringLiteral("type"), serializeToInt(rename.type)},
                             {QStringLiteral("from"), rename.from},
                             {QStringLiteral("to"), rename.to}};
    QDir().mkpath(appDir.absoluteFilePath(QStringLiteral("wallets")));
    try {
        qvfile::writeFileAtomically(journalPath(appDir),
                                    QJsonDocument(object).toJson(QJsonDocument::Compact));
    } catch (const qvfile::FileError& e) {
        throw FileSystemError(QStringLiteral("Cannot record the rename: ") + QString::fromUtf8(e.what()));
    }
}

void clear(const QDir& appDir) {
    QFile::remove(journalPath(appDir));
}

// A password entry that is not there is already deleted.
QCoro::Task<> deletePassword(KeyService& keys, QString name) {
    try {
        co_await keys.deleteWalletPassword(name);
    } catch (const WalletPasswordNotFoundException&) {
    }
}

void copyMoneroFlag(qvprefs::Preferences& preferences, const PendingWalletRename& rename) {
    if (rename.type != WalletType::monero)
        return;
    preferences.setBool(
        PreferencesKey::moneroWalletUpdateV1Key(rename.to),
        preferences.getBool(PreferencesKey::moneroWalletUpdateV1Key(rename.from)).value_or(false));
}

bool nameIsRecorded(const QString& name) {
    const auto all = WalletInfo::getAll();
    return std::any_of(all.begin(), all.end(),
                       [&](const std::shared_ptr<WalletInfo>& info) { return info->name == name; });
}

} // namespace

QCoro::Task<> removeRenameLeftovers(KeyService& keys, WalletType type, QStringList names) {
    for (const QString& name : names) {
        // Checked again: the folders go only while no record names them.
        if (WalletInfo::get(name, type))
            continue;
        printV(QStringLiteral("Removing what an earlier rename left under the name \"%1\"").arg(name));
        if (!removeWalletFolders(name, type))
            printV(QStringLiteral("Not every folder left under the name \"%1\" could be removed").arg(name),
                   {}, LogLevel::error);
        if (nameIsRecorded(name))
            continue;
        try {
            co_await deletePassword(keys, name);
        } catch (const std::exception& e) {
            printV(QStringLiteral("The password entry left under the name \"%1\" stays: %2")
                       .arg(name, QString::fromUtf8(e.what())),
                   {}, LogLevel::error);
        }
    }
}

QCoro::Task<QStringList> removeRenameLeftovers(KeyService& keys) {
    QStringList removed;
    std::set<WalletType> types;
    for (const std::shared_ptr<WalletInfo>& info : WalletInfo::getAll())
        types.insert(info->type);
    for (const WalletType type : types) {
        if (walletTypeDirName(type).isEmpty())
            continue;
        const QStringList names = renameLeftovers(type);
        co_await removeRenameLeftovers(keys, type, names);
        removed += names;
    }
    co_return removed;
}

std::optional<PendingWalletRename> pendingWalletRename(const QDir& appDir) {
    QFile file(journalPath(appDir));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    PendingWalletRename rename;
    rename.type = deserializeFromInt(object.value(QStringLiteral("type")).toInt(-1));
    rename.from = object.value(QStringLiteral("from")).toString();
    rename.to = object.value(QStringLiteral("to")).toString();
    if (rename.type == WalletType::none || rename.from.isEmpty() || rename.to.isEmpty())
        return std::nullopt;
    return rename;
}

QCoro::Task<> renameWalletDurably(WalletService& service, KeyService& keys, qvprefs::Preferences& preferences,
                                  WalletType type, QString from, QString to, QString password) {
    const QDir appDir = getAppDir();
    // One rename at a time: a left one is settled before the next begins.
    co_await finishInterruptedRename(appDir, keys, preferences);
    // The record of the rename must tell the two names apart by the database alone: the new name is
    // no wallet yet, and nothing of it is on the disk.
    requireWalletName(from);
    requireWalletName(to);
    if (!WalletInfo::get(from, type))
        throw WalletNotFoundException(QStringLiteral("Wallet not found"));
    if (WalletInfo::get(to, type) || QFileInfo::exists(pathForWalletTypeDir(type) + QLatin1Char('/') + to))
        throw WalletExistsException(QStringLiteral("Cannot rename wallet: \"%1\" already exists").arg(to));
    const PendingWalletRename rename{type, from, to};
    record(appDir, rename);
    reachWalletRenameStep(WalletRenameStep::recorded);
    std::exception_ptr failure;
    try {
        co_await keys.saveWalletPassword(password, to);
        reachWalletRenameStep(WalletRenameStep::newPasswordSaved);
        co_await service.rename(from, password, to);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure undoes what was done, or finishes what the record already names.
    co_await finishInterruptedRename(appDir, keys, preferences);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<bool> finishInterruptedRename(const QDir& appDir, KeyService& keys,
                                          qvprefs::Preferences& preferences) {
    const std::optional<PendingWalletRename> pending = pendingWalletRename(appDir);
    if (!pending)
        co_return false;
    const bool renamed = WalletInfo::get(pending->to, pending->type) != nullptr;
    const bool kept = WalletInfo::get(pending->from, pending->type) != nullptr;
    if (renamed && kept) {
        printV(QStringLiteral("A rename of \"%1\" to \"%2\" was left, but the database records both: "
                              "nothing is deleted")
                   .arg(pending->from, pending->to),
               {}, LogLevel::error);
    } else if (renamed) {
        WalletService::renameWalletRecords(pending->from, pending->to, pending->type);
        removeWalletFolders(pending->from, pending->type);
        reachWalletRenameStep(WalletRenameStep::oldFilesRemoved);
        copyMoneroFlag(preferences, *pending);
        if (preferences.getString(PreferencesKey::currentWalletName) == pending->from &&
            preferences.getInt(PreferencesKey::currentWalletType) == serializeToInt(pending->type))
            preferences.setString(PreferencesKey::currentWalletName, pending->to);
        co_await deletePassword(keys, pending->from);
        reachWalletRenameStep(WalletRenameStep::oldPasswordRemoved);
    } else if (kept) {
        removeWalletFolders(pending->to, pending->type);
        co_await deletePassword(keys, pending->to);
    } else {
        // Neither name is recorded: nothing is known to be safe to delete.
        printV(QStringLiteral("A rename of \"%1\" to \"%2\" was left, but the database records neither")
                   .arg(pending->from, pending->to),
               {}, LogLevel::error);
    }
    clear(appDir);
    co_return true;
}

} // namespace qv
