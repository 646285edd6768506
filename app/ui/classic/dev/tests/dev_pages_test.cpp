#include "ui/classic/dev/dev_monero_pages.h"
#include "ui/classic/dev/dev_preferences_pages.h"
#include "ui/classic/dev/json_explorer.h"

#include "page_test_support.h"
#include "proxy_doubles.h"
#include "run_task.h"
#include "stub_wallet.h"
#include "wait_until.h"
#include "wallet_engine_double.h"

#include <atomic_file/atomic_file.h>
#include <securestore/memory_secure_store.h>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>

namespace qv {
namespace {

using test::waitUntil;

TEST(DevMoneroBackgroundSyncPage, ClosingThePageStopsItsRefresh) {
    auto engine = std::make_shared<test::WalletEngineDouble>();
    auto wallet =
        std::make_shared<test::DoubleWallet>(engine, test::walletInfoFor("xmr", WalletType::monero),
                                             WalletType::monero, test::DoubleWallet::Contents{}, QString());
    test::MoneroProxyDouble proxy;
    auto store = std::make_shared<qvsecure::MemorySecureStore>();
    auto viewModel =
        std::make_shared<DevMoneroBackgroundSync>(wallet, &proxy, std::make_shared<KeyService>(*store));
    auto* page = new DevMoneroBackgroundSyncPage(viewModel);
    page->ensureBuilt();
    viewModel->startRefreshTimer();
    ASSERT_TRUE(viewModel->hasRefreshTimer.get());
    delete page;
    EXPECT_FALSE(viewModel->hasRefreshTimer.get());
    const int tick = viewModel->tick.get();
    test::passTimersOf(int(DevMoneroBackgroundSync::kRefreshInterval.count()) * 2);
    EXPECT_EQ(viewModel->tick.get(), tick);
}

JsonCopyServices failingClipboard(QString appDir, std::function<void(const QString&)> share) {
    JsonCopyServices services;
    services.writeClipboard = [](const QString&) {
        throw QovaException(QStringLiteral("no clipboard here"));
    };
    services.shareFile = [share](QWidget*, const QString& path) { share(path); };
    services.appDirectory = [appDir] { return appDir; };
    return services;
}

TEST(JsonExplorerPage, AFailedCopyOffersAPrivateDumpAndRemovesItOnceTheDialogReturns) {
    QTemporaryDir dir;
    const QVariantMap data{{"qova:unspent", QVariantList{QVariantMap{{"amount", 5}}}}};
    QString offered;
    QByteArray heldWhileOffered;
    QFile::Permissions permissions;
    JsonExplorerPage page(data, QStringLiteral("Wallet Cache"),
                          failingClipboard(dir.path(), [&](const QString& path) {
                              offered = path;
                              heldWhileOffered = qvfile::readWholeFile(path);
                              permissions = QFile::permissions(path);
                          }));
    page.ensureBuilt();
    page.copyAll();
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_EQ(QFileInfo(offered).fileName(), QStringLiteral(".json_dump_temp.json"));
    EXPECT_EQ(heldWhileOffered, cacheJsonText(data));
    EXPECT_EQ(permissions & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_FALSE(QFile::exists(offered));

    // A dialog that fails leaves nothing behind either.
    JsonExplorerPage failing(
        data, QStringLiteral("Wallet Cache"),
        failingClipboard(dir.path(), [](const QString&) { throw qvfile::FileError("cannot write there"); }));
    failing.ensureBuilt();
    failing.copyAll();
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral(".json_dump_temp.json"))));
}

TEST(JsonExplorer, TheSearchHintCountsTheLevelAndANoMatchSaysSo) {
    QVariantMap data;
    for (int i = 0; i < 12; ++i)
        data.insert(QStringLiteral("k%1").arg(i), i);
    JsonExplorer explorer(data, JsonCopyServices::platform());
    EXPECT_EQ(explorer.searchField()->placeholderText(), QStringLiteral("Search in 12 items..."));
    explorer.setQuery(QStringLiteral("zz"));
    EXPECT_TRUE(explorer.shownItems().isEmpty());
    auto* none = explorer.findChild<QLabel*>(QStringLiteral("dev_json_no_items"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), QStringLiteral("No items found for \"zz\""));
    explorer.setQuery(QStringLiteral("K1"));
    EXPECT_EQ(explorer.shownItems().size(), 3); // k1, k10, k11
}

class PreferencesPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        store->setDouble(QStringLiteral("ratio"), 2.5);
        viewModel = std::make_shared<DevSharedPreferences>(
            [held = store]() -> QCoro::Task<std::shared_ptr<qvprefs::Preferences>> { co_return held; });
        page = new DevSharedPreferencesPage(viewModel);
        window.setCentralWidget(page);
        window.resize(500, 800);
        window.show();
        page->ensureBuilt();
        ASSERT_TRUE(waitUntil([&] { return viewModel->sharedPreferences.get() != nullptr; }));
    }
    template <class T> T* inDialog(const char* name) {
        QDialog* dialog = page->openDialog();
        return dialog ? dialog->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    void press(const char* name) {
        auto* button = inDialog<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }

    std::shared_ptr<qvprefs::Preferences> store = qvprefs::Preferences::inMemory();
    std::shared_ptr<DevSharedPreferences> viewModel;
    QMainWindow window;
    DevSharedPreferencesPage* page = nullptr;
};

TEST_F(PreferencesPageTest, CreateNeedsAKeyAndWritesTheKindsDefault) {
    page->openCreateDialog();
    ASSERT_TRUE(waitUntil([&] { return inDialog<QLineEdit>("dev_create_preference_key") != nullptr; }));
    press("dev_create_preference_create");
    EXPECT_TRUE(waitUntil([] { return test::barShown(QStringLiteral("Key cannot be empty")); }));
    EXPECT_TRUE(page->openDialog() && page->openDialog()->isVisible());
    inDialog<QLineEdit>("dev_create_preference_key")->setText(QStringLiteral("made"));
    QComboBox* kind = inDialog<QComboBox>("dev_create_preference_type");
    kind->setCurrentIndex(kind->findText(QStringLiteral("Double")));
    press("dev_create_preference_create");
    ASSERT_TRUE(waitUntil([&] { return store->containsKey(QStringLiteral("made")); }));
    EXPECT_EQ(store->getDouble(QStringLiteral("made")), 0.0);
}

TEST_F(PreferencesPageTest, ALoneDecimalPointIsRefusedAndAnEmptyFieldKeepsTheValue) {
    page->openEditDialog(QStringLiteral("ratio"));
    ASSERT_TRUE(waitUntil([&] { return inDialog<QLineEdit>("dev_edit_preference_value") != nullptr; }));
    auto* field = inDialog<QLineEdit>("dev_edit_preference_value");
    EXPECT_EQ(field->text(), QStringLiteral("2.5"));
    field->setText(QStringLiteral("."));
    press("dev_edit_preference_save");
    EXPECT_TRUE(waitUntil([] { return test::barShown(QStringLiteral("Invalid double value")); }));
    EXPECT_EQ(store->getDouble(QStringLiteral("ratio")), 2.5);
    field->clear();
    press("dev_edit_preference_save");
    EXPECT_TRUE(waitUntil([&] { return !page->openDialog(); }));
    EXPECT_EQ(store->getDouble(QStringLiteral("ratio")), 2.5);
}

} // namespace
} // namespace qv
