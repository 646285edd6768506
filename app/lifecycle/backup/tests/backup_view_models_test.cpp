#include "lifecycle/backup/backup_view_models.h"

#include "app_core/exception_handler.h"
#include "core_services/one_shot.h"
#include "lifecycle/backup/backup_file.h"
#include "secrets/secure_storage_key.h"

#include "run_task.h"

#include <securestore/memory_secure_store.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

namespace qv::backup {
namespace {

using test::runTask;

std::shared_ptr<SecureStorage> memoryStorage() {
    return std::make_shared<qvsecure::MemorySecureStore>();
}

void settle() {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

TEST(BackupViewModelsTest, ExportFileNameRunsHourAndMinuteTogetherWithoutLeadingZeros) {
    const QDateTime at(QDate(2025, 3, 9), QTime(14, 5));
    EXPECT_EQ(backupExportFileName(at), "corvane_wallet_backup_2025-03-09_145.zip");
    EXPECT_EQ(backupExportFileName(QDateTime(QDate(2025, 12, 31), QTime(0, 0)), true),
              "tarvesh_backup_2025-12-31_00.zip");
}

// No stored password: one is made in the background, and the next page shows it.
TEST(BackupViewModelsTest, AMissingPasswordIsGeneratedForTheNextPage) {
    auto secure = memoryStorage();
    auto editor = std::make_shared<EditBackupPasswordViewModel>(secure);
    BackupViewModel first(
        secure, [](QString) -> QCoro::Task<QString> { co_return QString(); }, editor);
    settle();
    const std::optional<QString> made = runTask(secure->read(SecureStorageKey::backupCodePassword));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->size(), 64);
    BackupViewModel second(
        secure, [](QString) -> QCoro::Task<QString> { co_return QString(); },
        std::make_shared<EditBackupPasswordViewModel>(secure));
    settle();
    EXPECT_EQ(second.backupPassword.get(), *made);
}

// Typing in the editor changes the open page's password at once, saved or not; saving keeps canSave on.
TEST(BackupViewModelsTest, EditorAndPageMirrorThePasswordAndCanSaveComparesWithTheFirstStored) {
    auto secure = memoryStorage();
    runTask(secure->write(SecureStorageKey::backupCodePassword, "stored"));
    auto editor = std::make_shared<EditBackupPasswordViewModel>(secure);
    QString exportedWith;
    BackupViewModel page(
        secure,
        [&](QString password) -> QCoro::Task<QString> {
            exportedWith = password;
            co_return QStringLiteral("/tmp/backup.zip");
        },
        editor, [] { return QDateTime(QDate(2025, 3, 9), QTime(14, 5)); });
    settle();
    EXPECT_EQ(page.backupPassword.get(), "stored");
    EXPECT_FALSE(editor->canSave.get());

    reactive::runInAction([&] { editor->backupPassword.set("typed"); });
    EXPECT_EQ(page.backupPassword.get(), "typed");
    EXPECT_TRUE(editor->canSave.get());
    const auto file = runTask(page.exportBackup());
    ASSERT_TRUE(file);
    EXPECT_EQ(exportedWith, "typed");
    EXPECT_EQ(file->fileName, "corvane_wallet_backup_2025-03-09_145.zip");
    EXPECT_EQ(page.state.get().kind, ExecutionState::Kind::executedSuccessfully);
    EXPECT_EQ(runTask(secure->read(SecureStorageKey::backupCodePassword)), "stored");

    runTask(editor->save());
    EXPECT_EQ(runTask(secure->read(SecureStorageKey::backupCodePassword)), "typed");
    EXPECT_TRUE(editor->canSave.get()) << "the first stored password is not refreshed";
    reactive::runInAction([&] { page.backupPassword.set("stored"); });
    EXPECT_EQ(editor->backupPassword.get(), "stored");
    EXPECT_FALSE(editor->canSave.get());
}

// A key store whose reads answer only once the test lets them, as a slow keyring does.
class HeldReadStore : public qvsecure::MemorySecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        // Through a signal of ours: awaiting QTimer::timeout itself binds a reference to Qt's null
        // private-signal argument, which the undefined-behaviour checks stop at.
        OneShot opened;
        QObject::connect(&m_gate, &QTimer::timeout, &opened, &OneShot::fire);
        co_await opened.wait(std::chrono::milliseconds(-1));
        ++answered;
        co_return co_await MemorySecureStore::read(std::move(key));
    }
    // From now on every read, held or new, goes on at the next turn of the event loop.
    void answer() { m_gate.start(0); }
    int answered = 0;

private:
    QTimer m_gate;
};

// Leaving the backup page before the keyring answers: the late answer touches nothing of the page,
// and no password is made for a page that is gone (the next one makes it).
TEST(BackupViewModelsTest, AnAnswerAfterThePageWentTouchesNothing) {
    auto secure = std::make_shared<HeldReadStore>();
    auto editor = std::make_shared<EditBackupPasswordViewModel>(secure);
    auto page = std::make_unique<BackupViewModel>(
        secure, [](QString) -> QCoro::Task<QString> { co_return QString(); }, editor);
    page.reset();
    editor.reset();
    secure->answer();
    settle();
    EXPECT_EQ(secure->answered, 2); // the page's read and the editor's
    EXPECT_FALSE(secure->entries().contains(SecureStorageKey::backupCodePassword));
}

// An export that ends after the page went neither reports into it nor hands out a file.
TEST(BackupViewModelsTest, AnExportEndingAfterThePageWentHandsOutNothing) {
    auto secure = memoryStorage();
    runTask(secure->write(SecureStorageKey::backupCodePassword, "stored"));
    auto editor = std::make_shared<EditBackupPasswordViewModel>(secure);
    QTimer gate;
    gate.setSingleShot(true);
    auto page = std::make_unique<BackupViewModel>(
        secure,
        [gatePtr = &gate](QString) -> QCoro::Task<QString> {
            OneShot opened;
            QObject::connect(gatePtr, &QTimer::timeout, &opened, &OneShot::fire);
            co_await opened.wait(std::chrono::milliseconds(-1));
            co_return QStringLiteral("/tmp/backup.zip");
        },
        editor);
    settle();
    std::optional<std::optional<BackupExportFile>> result;
    auto exporting = [&]() -> QCoro::Task<> { result = co_await page->exportBackup(); };
    ExceptionHandler::runGuarded(exporting());
    page.reset();
    gate.start(0);
    settle();
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
}

TEST(BackupViewModelsTest, AFailedExportEndsInItsFailureAndNoFile) {
    auto secure = memoryStorage();
    BackupViewModel page(
        secure, [](QString) -> QCoro::Task<QString> { throw QovaException("disk full"); },
        std::make_shared<EditBackupPasswordViewModel>(secure));
    EXPECT_FALSE(runTask(page.exportBackup()));
    EXPECT_EQ(page.state.get(), ExecutionState::failure("disk full"));
}

struct RestoreFixture : ::testing::Test {
    int imports = 0;
    int reinitialized = 0;
    int reloaded = 0;
    std::function<void()> importBehaviour = [] {};
    std::function<void()> reinitBehaviour = [] {};
    QStringList reported;
    std::unique_ptr<RestoreFromBackupViewModel> vm;

    void SetUp() override {
        RestoreEnvironment env;
        env.importBackupFile = [this](QString, QString, bool) -> QCoro::Task<> {
            ++imports;
            importBehaviour();
            co_return;
        };
        env.reinitialize = [this]() -> QCoro::Task<> {
            ++reinitialized;
            reinitBehaviour();
            co_return;
        };
        env.reloadSettings = [this]() -> QCoro::Task<> {
            ++reloaded;
            co_return;
        };
        env.onError = [this](ErrorDetails details) -> QCoro::Task<> {
            reported << details.exception;
            co_return;
        };
        vm = std::make_unique<RestoreFromBackupViewModel>(env);
    }
};

TEST_F(RestoreFixture, NoFileChosenFailsBeforeAnything) {
    runTask(vm->import("pw"));
    EXPECT_EQ(vm->state.get(), ExecutionState::failure("Backup file is not selected."));
    EXPECT_EQ(imports, 0);
}

TEST_F(RestoreFixture, ImportFailuresEndTheRestoreWithTheirTexts) {
    vm->filePath.set("/x/backup.zip");
    importBehaviour = [] { throw UnknownBackupVersionException(); };
    runTask(vm->import("pw"));
    EXPECT_EQ(vm->state.get(),
              ExecutionState::failure(
                  "This is not a valid backup file, please make sure you have selected the correct one"));

    importBehaviour = [] { throw InvalidBackupException("Invalid v3 backup: missing data.bin"); };
    runTask(vm->import("pw"));
    EXPECT_EQ(vm->state.get(), ExecutionState::failure("Invalid v3 backup: missing data.bin\n"));
    EXPECT_EQ(reinitialized, 0);

    importBehaviour = [] { throw IncompatibleBackupAppException("Other Wallet", "Corvane Wallet"); };
    EXPECT_THROW(runTask(vm->import("pw")), IncompatibleBackupAppException);
    EXPECT_EQ(vm->state.get(), ExecutionState::initialState());
    EXPECT_EQ(reinitialized, 0);
    EXPECT_EQ(vm->toString(), "filePath: /x/backup.zip,\nstate: InitialExecutionState\n    ");
}

TEST_F(RestoreFixture, AFailedReinitialisationIsReportedSilentlyAndTheRestoreStillSucceeds) {
    vm->filePath.set("/x/backup.zip");
    std::vector<ExecutionState> seen;
    auto watch = reactive::reaction([&] { return vm->state.get(); },
                                    [&](const ExecutionState& s) { seen.push_back(s); });
    reinitBehaviour = [] { throw QovaException("no reactions"); };
    runTask(vm->import("pw"));
    EXPECT_EQ(reloaded, 1);
    EXPECT_EQ(reported, QStringList{"no reactions"});
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2], ExecutionState::failure("Failed app initialization, please try again"));
    EXPECT_EQ(seen.back(), ExecutionState::success());
}

TEST(RestoreFailureTextTest, KnownErrorsGetTheirOwnText) {
    EXPECT_EQ(restoreFailureText(
                  "wrong password or damaged backup: the message authentication code (mac) does not match"),
              "Incorrect backup password");
    EXPECT_EQ(restoreFailureText("faileddecryption"),
              "Failed to decrypt backup file, please check you entered the right password");
    EXPECT_EQ(restoreFailureText("x failed_to_decode y"), "Failed to decode backup file, please try again");
    EXPECT_EQ(restoreFailureText("failed_app_initialization"), "Failed to initialize app, please try again");
    EXPECT_EQ(restoreFailureText("something else"), "something else");
}

} // namespace
} // namespace qv::backup
