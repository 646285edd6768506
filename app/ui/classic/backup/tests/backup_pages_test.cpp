#include "ui/classic/backup/backup_pages.h"
#include "ui/classic/backup/restore_from_backup_page.h"

#include "core_services/qova_backup.h"
#include "lifecycle/backup/backup_file.h"
#include "secrets/secure_storage_key.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/file_dialogs.h"
#include "ui/classic/kit/theme_provider.h"

#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "run_task.h"
#include "animations_settled.h"
#include "wait_until.h"

#include <securestore/memory_secure_store.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoroTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;
using test::waitUntil;

template <class T> T* child(const QWidget& parent, const char* name) {
    return parent.findChild<T*>(QString::fromLatin1(name));
}

kit::BaseAlertDialog* openAlert(const QWidget& window) {
    for (auto* alert : window.findChildren<kit::BaseAlertDialog*>()) {
        if (alert->isVisible())
            return alert;
    }
    return nullptr;
}

bool pressOnAlert(const QWidget& window, const char* button) {
    if (!waitUntil([&] { return openAlert(window) != nullptr; }))
        return false;
    auto* b = openAlert(window)->findChild<QPushButton*>(QString::fromLatin1(button));
    if (!b)
        return false;
    b->click();
    return true;
}

// The open alert switched to the pseudo-locale and back: the English it kept (a note when none is open).
QStringList englishLeftOnTheOpenAlert(const QWidget& window) {
    if (!waitUntil([&] { return openAlert(window) != nullptr; }))
        return {QStringLiteral("no alert")};
    const QStringList left = l10n::englishLeftAfterALanguageChange(*openAlert(window));
    l10n::TextTable::setCurrent(S::base());
    return left;
}

QString alertText(const QWidget& window) {
    kit::BaseAlertDialog* alert = openAlert(window);
    QLabel* content = alert ? alert->findChild<QLabel*>(QStringLiteral("alert_content")) : nullptr;
    return content ? content->text() : QString();
}

class PagesTest : public ::testing::Test {
protected:
    QWidget window;
    std::shared_ptr<SecureStorage> secure = std::make_shared<qvsecure::MemorySecureStore>();
    std::shared_ptr<kit::ScriptedFileDialogs> dialogs = std::make_shared<kit::ScriptedFileDialogs>();
    QTemporaryDir dir;

    void SetUp() override {
        window.resize(420, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        kit::setFileDialogs(dialogs);
    }
    void TearDown() override { kit::setFileDialogs(nullptr); }

    template <class Page> void place(Page& page) {
        page.setParent(&window);
        page.resize(window.size());
        page.ensureBuilt();
        page.show();
    }
};

TEST_F(PagesTest, BackupPageExportsOnlyWithAPasswordAndKeepsTheOverlayExactlyForTheExport) {
    auto editor = std::make_shared<backup::EditBackupPasswordViewModel>(secure);
    bool release = false;
    bool overlayDuringExport = false;
    const QString made = dir.filePath("made.zip");
    QFile f(made);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("backup bytes");
    f.close();
    int exports = 0;
    auto viewModel = std::make_shared<backup::BackupViewModel>(
        secure,
        [&](QString) -> QCoro::Task<QString> {
            ++exports;
            while (!release) {
                overlayDuringExport = window.findChild<PersistentActionOverlay*>() != nullptr &&
                                      window.findChild<PersistentActionOverlay*>()->isVisible();
                QTimer tick;
                tick.setSingleShot(true);
                tick.start(10);
                co_await tick;
            }
            co_return made;
        },
        editor);
    BackupPage page(viewModel);
    place(page);
    // A password is generated on the first visit; an empty one shown means nothing happens.
    reactive::runInAction([&] { viewModel->backupPassword.set(""); });
    child<kit::PrimaryButton>(page, "backup_export_button_key")->click();
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(openAlert(window), nullptr);

    reactive::runInAction([&] { viewModel->backupPassword.set("pw-shown"); });
    EXPECT_EQ(child<QLabel>(page, "backup_password_key")->text(), "pw-shown");
    QTest::mouseClick(child<QLabel>(page, "backup_password_key"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "pw-shown");

    dialogs->answers = {dir.filePath("saved.zip")};
    child<kit::PrimaryButton>(page, "backup_export_button_key")->click();
    EXPECT_EQ(englishLeftOnTheOpenAlert(window), QStringList()); // open while the language changes
    ASSERT_TRUE(pressOnAlert(window, "backup_alert_yes_key"));
    ASSERT_TRUE(waitUntil([&] { return overlayDuringExport; }));
    EXPECT_TRUE(child<kit::LoadingPrimaryButton>(page, "backup_export_button_key")->isLoading());
    release = true;
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(dir.filePath("saved.zip")); }));
    EXPECT_TRUE(waitUntil([&] { return window.findChild<PersistentActionOverlay*>() == nullptr; }));
    EXPECT_EQ(exports, 1);
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].title, "Save Your File to desired location");
    EXPECT_TRUE(dialogs->requests[0].suggestedName.startsWith("corvane_wallet_backup_"));
    EXPECT_FALSE(child<kit::LoadingPrimaryButton>(page, "backup_export_button_key")->isLoading());
}

TEST_F(PagesTest, PasswordEditorSavesOnlyAChangedPasswordAfterTheAlert) {
    runTask(secure->write(SecureStorageKey::backupCodePassword, "stored"));
    auto editor = std::make_shared<backup::EditBackupPasswordViewModel>(secure);
    ASSERT_TRUE(waitUntil([&] { return editor->backupPassword.get() == "stored"; }));
    EditBackupPasswordPage page(editor);
    place(page);
    auto* field = child<kit::BaseTextFormField>(page, "backup_password_text_field_key");
    auto* save = child<kit::PrimaryButton>(page, "backup_save_button_key");
    EXPECT_EQ(field->lineEdit()->text(), "stored");
    EXPECT_TRUE(save->isDisabledState());
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), "fresh");
    EXPECT_EQ(editor->backupPassword.get(), "fresh");
    EXPECT_FALSE(save->isDisabledState());
    save->click();
    EXPECT_EQ(englishLeftOnTheOpenAlert(window), QStringList()); // open while the language changes
    ASSERT_TRUE(pressOnAlert(window, "backup_alert_ok_key"));
    ASSERT_TRUE(waitUntil([&] {
        return runTask(secure->read(SecureStorageKey::backupCodePassword)) == std::optional<QString>("fresh");
    }));
}

struct RestoreCalls {
    std::vector<bool> checks;
    std::function<void(bool)> behaviour = [](bool) {};
};

std::shared_ptr<backup::RestoreFromBackupViewModel> restoreViewModel(RestoreCalls& calls) {
    backup::RestoreEnvironment env;
    env.importBackupFile = [&calls](QString, QString, bool check) -> QCoro::Task<> {
        calls.checks.push_back(check);
        calls.behaviour(check);
        co_return;
    };
    env.reinitialize = []() -> QCoro::Task<> { co_return; };
    env.onError = [](ErrorDetails) -> QCoro::Task<> { co_return; };
    return std::make_shared<backup::RestoreFromBackupViewModel>(env);
}

TEST_F(PagesTest, RestorePageNeedsFileAndPasswordAndShowsFailures) {
    RestoreCalls calls;
    auto viewModel = restoreViewModel(calls);
    RestoreFromBackupPage page(viewModel);
    place(page);
    auto* field = child<kit::BaseTextFormField>(page, "restore_from_backup_password_key");
    dialogs->answers = {std::nullopt, QStringLiteral("/home/user/backups/backup.zip")};
    child<kit::PrimaryButton>(page, "restore_from_backup_select_file_key")->click();
    EXPECT_EQ(viewModel->filePath.get(), "");
    child<kit::PrimaryButton>(page, "restore_from_backup_select_file_key")->click();
    EXPECT_EQ(child<QLabel>(page, "restore_from_backup_file_name_key")->text(), "File Name: backup.zip");

    child<kit::PrimaryButton>(page, "restore_from_backup_import_key")->click();
    ASSERT_TRUE(waitUntil([&] { return openAlert(window) != nullptr; }));
    EXPECT_EQ(alertText(window), "Please select backup file and enter backup password.");
    EXPECT_TRUE(calls.checks.empty());
    EXPECT_EQ(englishLeftOnTheOpenAlert(window), QStringList()); // open while the language changes
    ASSERT_TRUE(pressOnAlert(window, "restore_alert_ok_key"));
    ASSERT_TRUE(waitUntil([&] { return openAlert(window) == nullptr; }));

    calls.behaviour = [](bool) { throw qova_backup::FailedDecryption(); };
    QTest::keyClicks(field->lineEdit(), "wrong");
    child<kit::PrimaryButton>(page, "restore_from_backup_import_key")->click();
    ASSERT_TRUE(waitUntil([&] { return openAlert(window) != nullptr; }));
    EXPECT_EQ(alertText(window).trimmed(), "FailedDecryption");
    EXPECT_EQ(field->lineEdit()->text(), "");
}

TEST_F(PagesTest, AnotherAppsBackupIsRestoredOnlyWhenTheUserAgrees) {
    RestoreCalls calls;
    calls.behaviour = [](bool check) {
        if (check)
            throw backup::IncompatibleBackupAppException("Other Wallet", "Corvane Wallet");
    };
    auto viewModel = restoreViewModel(calls);
    viewModel->filePath.set("/x/backup.zip");
    RestoreFromBackupPage page(viewModel);
    place(page);
    auto* field = child<kit::BaseTextFormField>(page, "restore_from_backup_password_key");
    for (const char* answer : {"restore_alert_cancel_key", "restore_alert_ok_key"}) {
        QTest::keyClicks(field->lineEdit(), "pw");
        child<kit::PrimaryButton>(page, "restore_from_backup_import_key")->click();
        ASSERT_TRUE(waitUntil([&] { return openAlert(window) != nullptr; }));
        EXPECT_EQ(alertText(window),
                  "This backup was created in Other Wallet, but you are restoring it in Corvane "
                  "Wallet. Please make sure this is the correct backup file before continuing.");
        EXPECT_EQ(englishLeftOnTheOpenAlert(window), QStringList()); // open while the language changes
        ASSERT_TRUE(pressOnAlert(window, answer));
        ASSERT_TRUE(waitUntil([&] { return field->lineEdit()->text().isEmpty(); }));
    }
    EXPECT_EQ(calls.checks, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(viewModel->state.get(), ExecutionState::success());
}

// Not a check: saves what the two pages look like, in the light and the dark theme, when
// QV_BACKUP_PAGE_SHOTS names a folder.
// Every text the open pages show comes from the text table and follows a language change.
TEST_F(PagesTest, OpenPagesShowTheirTextsInANewLanguage) {
    auto editor = std::make_shared<backup::EditBackupPasswordViewModel>(secure);
    BackupPage backupPage(std::make_shared<backup::BackupViewModel>(
                              secure, [](QString) -> QCoro::Task<QString> { co_return QString(); }, editor));
    place(backupPage);
    EditBackupPasswordPage editPage(editor);
    place(editPage);
    RestoreCalls calls;
    RestoreFromBackupPage restorePage(restoreViewModel(calls));
    place(restorePage);
    EXPECT_FALSE(l10n::englishTextsShownIn(backupPage).isEmpty());
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    for (QWidget* page : {static_cast<QWidget*>(&backupPage), static_cast<QWidget*>(&editPage),
                          static_cast<QWidget*>(&restorePage)}) {
        QApplication::sendEvent(page, &change);
        EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList()) << page->objectName().toStdString();
    }
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(PagesTest, PagesRenderForScreenshots) {
    const QString folder = qEnvironmentVariable("QV_BACKUP_PAGE_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_BACKUP_PAGE_SHOTS not set";
    auto prefs = qvprefs::Preferences::inMemory();
    ThemeStore themes([] { return ThemeBrightness::light; });
    themes.loadThemePreferences(*prefs);
    kit::ThemeProvider provider(themes);
    runTask(secure->write(SecureStorageKey::backupCodePassword,
                          "3f9a0c1d7e2b4a6c8d0e1f2a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e"));
    auto editor = std::make_shared<backup::EditBackupPasswordViewModel>(secure);
    RestoreCalls calls;
    auto viewModel = restoreViewModel(calls);
    viewModel->filePath.set("/home/user/corvane_wallet_backup_2025-03-09_145.zip");
    for (const auto& [theme, name] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        themes.setTheme(theme);
        QApplication::processEvents();
        const QString suffix = QStringLiteral("_%1.png").arg(QLatin1String(name));
        BackupPage page(std::make_shared<backup::BackupViewModel>(
                            secure, [](QString) -> QCoro::Task<QString> { co_return QString(); }, editor),
                        &window);
        place(page);
        ASSERT_TRUE(test::waitForAnimationsToEnd());
        EXPECT_TRUE(window.grab().save(folder + "/backup_page" + suffix));
        page.hide();
        RestoreFromBackupPage restore(viewModel, &window);
        place(restore);
        ASSERT_TRUE(test::waitForAnimationsToEnd());
        EXPECT_TRUE(window.grab().save(folder + "/restore_from_backup_page" + suffix));
        restore.hide();
    }
}

} // namespace
} // namespace qv
