// A program that ends with the application database still open ends cleanly: the handle is closed before
// Qt SQL's own state goes with the process's static objects.

#include "core/app_database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qv {
namespace {

std::string* g_folder = nullptr; // the child's temporary folder, removed by its last exit handler

[[noreturn]] void exitWithTheDatabaseOpen() {
    QTemporaryDir dir;
    dir.setAutoRemove(false);
    g_folder = new std::string(dir.path().toStdString());
    // Registered before the database opens, so it runs after the database's own closing.
    std::atexit([] {
        if (g_folder != nullptr && std::filesystem::path(*g_folder).is_absolute())
            std::filesystem::remove_all(*g_folder);
    });
    openAppDatabase(dir.filePath(QStringLiteral("qova.db")));
    appDatabase().execute(QStringLiteral("CREATE TABLE Kept(value TEXT)"));
    std::exit(0);
}

TEST(AppDatabaseExitDeathTest, AProgramEndingWithTheDatabaseOpenExitsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithTheDatabaseOpen(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace qv
