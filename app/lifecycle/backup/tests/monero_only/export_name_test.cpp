// A build that offers Monero alone: its backups are suggested under the Monero-only product's name.
// Its own binary, since the offered types are fixed for a process once read.

#include "lifecycle/backup/backup_view_models.h"
#include "lifecycle/wallet_new_vm.h"

#include "proxy_doubles.h"
#include "run_task.h"

#include <securestore/memory_secure_store.h>

#include <gtest/gtest.h>

namespace qv::backup {
namespace {

// Before anything reads the proxies: this process is a Monero-only build.
const bool kMoneroOnlyBuild = [] {
    test::registerProxyDoubles({WalletType::monero});
    return true;
}();

TEST(MoneroOnlyBuildTest, TheExportSuggestsTheMoneroOnlyName) {
    ASSERT_TRUE(kMoneroOnlyBuild);
    ASSERT_TRUE(isMoneroOnly());
    auto secure = std::make_shared<qvsecure::MemorySecureStore>();
    BackupViewModel page(
        secure, [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("/tmp/backup.zip"); },
        std::make_shared<EditBackupPasswordViewModel>(secure),
        [] { return QDateTime(QDate(2025, 3, 9), QTime(14, 5)); });
    const auto file = test::runTask(page.exportBackup());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->fileName, "tarvesh_backup_2025-03-09_145.zip");
}

} // namespace
} // namespace qv::backup
