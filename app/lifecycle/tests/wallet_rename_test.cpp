// A wallet rename killed at each of its steps (in a child process) leaves, after the next start's
// settling pass, exactly one name with its files, backup copy and password entry.

#include "lifecycle/wallet_rename.h"

#include "lifecycle/wallet_edit_view_models.h"
#include "lifecycle/wallet_list_view_model.h"

#include "core/app_database.h"
#include "core/wallet_directories.h"
#include "core/wallet_folders.h"
#include "core/wallet_info.h"

#include "file_search.h"
#include "lifecycle_test_support.h"

#include <atomic_file/atomic_file.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace qv {
namespace {

using test::runTask;
using test::WalletEngineDouble;

// The proxy doubles of this binary are registered once, by wallet_loading_test.cpp.

// The key store as a file of its own, so that what a killed child stored is there afterwards.
class FileKeyStore : public qvsecure::SecureStore {
public:
    explicit FileKeyStore(QString path) : m_path(std::move(path)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override {
        const QJsonObject all = load();
        if (!all.contains(key))
            co_return std::nullopt;
        co_return all.value(key).toString();
    }
    QCoro::Task<> write(QString key, QString value) override {
        QJsonObject all = load();
        all.insert(key, value);
        store(all);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        QJsonObject all = load();
        all.remove(key);
        store(all);
        co_return;
    }
    QCoro::Task<QMap<QString, QString>> readAll() override {
        QMap<QString, QString> out;
        const QJsonObject all = load();
        for (auto it = all.begin(); it != all.end(); ++it)
            out.insert(it.key(), it.value().toString());
        co_return out;
    }
    QCoro::Task<> removeAll() override {
        store({});
        co_return;
    }

private:
    QJsonObject load() const {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    void store(const QJsonObject& all) const {
        qvfile::writeFileAtomically(m_path, QJsonDocument(all).toJson(QJsonDocument::Compact));
    }
    QString m_path;
};

class WalletRenameTest : public test::LifecycleTest {
protected:
    QString typeDir() const { return pathForWalletTypeDir(WalletType::dogecoin); }
    bool anyFolderOf(const QString& name) const {
        for (const char* suffix : {"", ".backup", ".backup.old", ".backup.tmp"})
            if (QFileInfo::exists(typeDir() + QLatin1Char('/') + name + QLatin1String(suffix)))
                return true;
        return false;
    }
    // A rename as earlier versions made it: the files copied, a backup kept under the new name, the
    // record moved and the old directory removed, while "<old>.backup" and (as a kill left it) the old
    // password entry stay.
    void renameAsEarlierVersions(const QString& from, const QString& to) {
        const auto service = services()(WalletType::dogecoin);
        copyWalletFilesTo(from, to, WalletType::dogecoin);
        runTask(service->saveBackup(to));
        const auto info = WalletInfo::get(from, WalletType::dogecoin);
        ASSERT_TRUE(info);
        info->id = WalletBase::idFor(to, WalletType::dogecoin);
        info->name = to;
        info->save();
        runTask(keys->saveWalletPassword(QStringLiteral("pw"), to));
        ASSERT_TRUE(qvfile::removeTree(typeDir() + QLatin1Char('/') + from));
    }
    void writeFolder(const QString& folder, const QByteArray& identity) {
        const QString path = typeDir() + QLatin1Char('/') + folder;
        ASSERT_TRUE(QDir().mkpath(path));
        test::writeFileBytes(path + QStringLiteral("/file"), "kept");
        if (!identity.isEmpty())
            test::writeFileBytes(path + QStringLiteral("/.wallet_identity"), identity);
    }
};

TEST_F(WalletRenameTest, AKillAtAnyStepLeavesExactlyOneNameAfterTheNextStart) {
    const QString database = dir.filePath(QStringLiteral("rename.db"));
    openAppDatabase(database);
    FileKeyStore store(dir.filePath(QStringLiteral("keys.json")));
    KeyService keyService(store);
    const auto service = services()(WalletType::dogecoin);
    ASSERT_TRUE(service);
    const WalletRenameStep steps[] = {WalletRenameStep::recorded,          WalletRenameStep::newPasswordSaved,
                                      WalletRenameStep::filesCopied,       WalletRenameStep::backupCopied,
                                      WalletRenameStep::recordRenamed,     WalletRenameStep::oldFilesRemoved,
                                      WalletRenameStep::oldPasswordRemoved};
    for (const WalletRenameStep step : steps) {
        SCOPED_TRACE(int(step));
        const QString from = QStringLiteral("Old%1").arg(int(step));
        const QString to = QStringLiteral("New%1").arg(int(step));
        auto record = std::make_shared<WalletInfo>();
        record->name = from;
        record->type = WalletType::dogecoin;
        record->id = WalletBase::idFor(from, WalletType::dogecoin);
        record->save();
        runTask(keyService.saveWalletPassword(QStringLiteral("pw"), from));
        WalletEngineDouble::writeWalletFile(
            from, WalletType::dogecoin, QStringLiteral("pw"),
            test::DoubleWallet::Contents{test::newDoublePhrase(), {}, {}, {}});
        runTask(service->saveBackup(from));

        // No database connection crosses the fork: each side opens its own.
        closeAppDatabase();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::alarm(60);
            openAppDatabase(database);
            setWalletRenameStepObserver([step](WalletRenameStep reached) {
                if (reached == step)
                    ::raise(SIGKILL);
            });
            auto childPreferences = qvprefs::Preferences::inMemory();
            auto childService = services()(WalletType::dogecoin);
            runTask(renameWalletDurably(*childService, keyService, *childPreferences, WalletType::dogecoin,
                                        from, to, QStringLiteral("pw")));
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        // The next start.
        openAppDatabase(database);
        ASSERT_TRUE(pendingWalletRename(getAppDir()).has_value());
        EXPECT_TRUE(runTask(finishInterruptedRename(getAppDir(), keyService, *preferences)));
        EXPECT_FALSE(pendingWalletRename(getAppDir()).has_value());

        const bool renamed = WalletInfo::get(to, WalletType::dogecoin) != nullptr;
        const bool kept = WalletInfo::get(from, WalletType::dogecoin) != nullptr;
        ASSERT_NE(renamed, kept) << "exactly one name";
        // A kill before the record names the wallet anew undoes the rename; one after it finishes it.
        EXPECT_EQ(renamed, step >= WalletRenameStep::recordRenamed);
        const QString left = renamed ? to : from;
        const QString gone = renamed ? from : to;
        EXPECT_FALSE(anyFolderOf(gone));
        EXPECT_TRUE(QFileInfo::exists(typeDir() + QLatin1Char('/') + left + QLatin1Char('/') + left));
        EXPECT_TRUE(
            QFileInfo::exists(typeDir() + QLatin1Char('/') + left + QStringLiteral(".backup/") + left));
        EXPECT_EQ(runTask(keyService.getWalletPassword(left)), QStringLiteral("pw"));
        EXPECT_THROW(runTask(keyService.getWalletPassword(gone)), WalletPasswordNotFoundException);
        const std::shared_ptr<WalletBase> opened = runTask(service->openWallet(left, QStringLiteral("pw")));
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->walletInfo()->name, left);
        runTask(opened->close(false));
    }
    closeAppDatabase();
}

// The backup copy moves with the wallet, its files renamed: nothing of the old name stays on the disk
// or in the key store.
TEST_F(WalletRenameTest, ARenameMovesTheBackupCopyAndLeavesNothingOfTheOldName) {
    storeWallet(QStringLiteral("First"), WalletType::dogecoin, 0, QStringLiteral("pw"));
    const auto service = services()(WalletType::dogecoin);
    runTask(service->saveBackup(QStringLiteral("First")));
    runTask(loadingService()->renameWallet(WalletType::dogecoin, QStringLiteral("First"),
                                           QStringLiteral("Second")));
    ASSERT_TRUE(WalletInfo::get(QStringLiteral("Second"), WalletType::dogecoin));
    EXPECT_FALSE(WalletInfo::get(QStringLiteral("First"), WalletType::dogecoin));
    EXPECT_FALSE(anyFolderOf(QStringLiteral("First")));
    EXPECT_TRUE(QFileInfo::exists(typeDir() + QStringLiteral("/Second.backup/Second")));
    EXPECT_FALSE(QFileInfo::exists(typeDir() + QStringLiteral("/Second.backup/First")));
    EXPECT_FALSE(storedPassword(QStringLiteral("First")).has_value());
    EXPECT_EQ(storedPassword(QStringLiteral("Second")), QStringLiteral("pw"));
    EXPECT_FALSE(pendingWalletRename(getAppDir()).has_value());
}

// What renames of earlier versions left ("<old>.backup" holding a copy of a wallet now under another
// name, and the old name's password entry) goes at the next start; folders that nothing ties to a
// recorded wallet stay.
TEST_F(WalletRenameTest, WhatRenamesOfEarlierVersionsLeftGoesAtTheNextStart) {
    storeWallet(QStringLiteral("First"), WalletType::dogecoin, 0, QStringLiteral("pw"));
    runTask(services()(WalletType::dogecoin)->saveBackup(QStringLiteral("First")));
    renameAsEarlierVersions(QStringLiteral("First"), QStringLiteral("Second"));
    writeFolder(QStringLiteral("Stray.backup"), {});
    writeFolder(QStringLiteral("Alien.backup"), "0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(QFileInfo::exists(typeDir() + QStringLiteral("/First.backup/First")));
    ASSERT_TRUE(storedPassword(QStringLiteral("First")).has_value());

    EXPECT_EQ(runTask(removeRenameLeftovers(*keys)), QStringList{QStringLiteral("First")});
    EXPECT_FALSE(anyFolderOf(QStringLiteral("First")));
    EXPECT_FALSE(storedPassword(QStringLiteral("First")).has_value());
    EXPECT_TRUE(QFileInfo::exists(typeDir() + QStringLiteral("/Stray.backup/file")));
    EXPECT_TRUE(QFileInfo::exists(typeDir() + QStringLiteral("/Alien.backup/file")));
    EXPECT_TRUE(QFileInfo::exists(typeDir() + QStringLiteral("/Second.backup/Second")));
    EXPECT_EQ(storedPassword(QStringLiteral("Second")), QStringLiteral("pw"));
    const std::shared_ptr<WalletBase> opened =
        runTask(services()(WalletType::dogecoin)->openWallet(QStringLiteral("Second"), QStringLiteral("pw")));
    EXPECT_EQ(opened->walletInfo()->name, QStringLiteral("Second"));
    runTask(opened->close(false));
    // A second start finds nothing more.
    EXPECT_TRUE(runTask(removeRenameLeftovers(*keys)).isEmpty());
}

// Deleting a wallet also deletes what its earlier names left, except a password entry that another
// wallet of that name still uses.
TEST_F(WalletRenameTest, DeletingARenamedWalletRemovesWhatItsEarlierNamesLeft) {
    storeWallet(QStringLiteral("First"), WalletType::dogecoin, 0, QStringLiteral("pw"));
    runTask(services()(WalletType::dogecoin)->saveBackup(QStringLiteral("First")));
    renameAsEarlierVersions(QStringLiteral("First"), QStringLiteral("Second"));
    storeWallet(QStringLiteral("First"), WalletType::bitcoin, 1, QStringLiteral("pw-bitcoin"));
    ASSERT_TRUE(QFileInfo::exists(typeDir() + QStringLiteral("/First.backup/First")));

    auto vm = std::make_shared<WalletListViewModel>(appStore, settings, loadingService(),
                                                    std::make_shared<WalletManager>(preferences));
    WalletEditViewModel edit(vm, loadingService(), std::make_shared<WalletManager>(preferences), services(),
                             keys);
    const auto second = WalletInfo::get(QStringLiteral("Second"), WalletType::dogecoin);
    ASSERT_TRUE(second);
    runTask(edit.remove(vm->convertWalletInfoToWalletListItem(*second)));
    EXPECT_FALSE(WalletInfo::get(QStringLiteral("Second"), WalletType::dogecoin));
    EXPECT_FALSE(anyFolderOf(QStringLiteral("First")));
    EXPECT_FALSE(storedPassword(QStringLiteral("Second")).has_value());
    EXPECT_EQ(storedPassword(QStringLiteral("First")), QStringLiteral("pw-bitcoin"));
    EXPECT_TRUE(
        QFileInfo::exists(pathForWalletTypeDir(WalletType::bitcoin) + QStringLiteral("/First/First")));
}

// Wallets literally named like the folders beside another's directory ("x.backup", "x.failed") are
// wallets of their own: saving, renaming or deleting "x" never touches their files.
TEST_F(WalletRenameTest, AWalletNamedLikeACopyOfAnotherKeepsItsFilesThroughTheOthersSavesRenameAndDelete) {
    const QString copyNames[] = {QStringLiteral("x.backup"), QStringLiteral("x.failed")};
    const auto service = services()(WalletType::dogecoin);
    int order = 0;
    for (const QString& name : copyNames) {
        storeWallet(name, WalletType::dogecoin, order++, QStringLiteral("pw-") + name);
        runTask(service->saveBackup(name));
    }
    storeWallet(QStringLiteral("x"), WalletType::dogecoin, order++, QStringLiteral("pw"));
    runTask(service->saveBackup(QStringLiteral("x")));
    runTask(service->saveBackup(QStringLiteral("x")));
    const auto opensWithItsOwnFiles = [&](const QString& name) {
        EXPECT_TRUE(QFileInfo::exists(typeDir() + QLatin1Char('/') + name + QLatin1Char('/') + name))
            << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(typeDir() + QLatin1Char('/') + name + QStringLiteral("/x")))
            << name.toStdString();
        const std::shared_ptr<WalletBase> opened =
            runTask(service->openWallet(name, QStringLiteral("pw-") + name));
        EXPECT_EQ(opened->walletInfo()->name, name);
        runTask(opened->close(false));
    };
    for (const QString& name : copyNames)
        opensWithItsOwnFiles(name);

    runTask(loadingService()->renameWallet(WalletType::dogecoin, QStringLiteral("x"), QStringLiteral("y")));
    runTask(loadingService()->renameWallet(WalletType::dogecoin, QStringLiteral("y"), QStringLiteral("x")));
    for (const QString& name : copyNames)
        opensWithItsOwnFiles(name);

    auto vm = std::make_shared<WalletListViewModel>(appStore, settings, loadingService(),
                                                    std::make_shared<WalletManager>(preferences));
    WalletEditViewModel edit(vm, loadingService(), std::make_shared<WalletManager>(preferences), services(),
                             keys);
    const auto x = WalletInfo::get(QStringLiteral("x"), WalletType::dogecoin);
    ASSERT_TRUE(x);
    runTask(edit.remove(vm->convertWalletInfoToWalletListItem(*x)));
    EXPECT_FALSE(QFileInfo::exists(typeDir() + QStringLiteral("/x")));
    for (const QString& name : copyNames) {
        ASSERT_TRUE(WalletInfo::get(name, WalletType::dogecoin)) << name.toStdString();
        EXPECT_EQ(storedPassword(name), QStringLiteral("pw-") + name);
        opensWithItsOwnFiles(name);
    }
}

} // namespace
} // namespace qv
