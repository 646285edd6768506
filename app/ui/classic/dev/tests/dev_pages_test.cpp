#include "ui/classic/dev/dev_monero_pages.h"
#include "ui/classic/dev/json_explorer.h"

#include "proxy_doubles.h"
#include "run_task.h"
#include "stub_wallet.h"
#include "wait_until.h"
#include "wallet_engine_double.h"

#include <atomic_file/atomic_file.h>
#include <securestore/memory_secure_store.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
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

} // namespace
} // namespace qv
