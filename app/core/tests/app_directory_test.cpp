#include "core/app_directory.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(AppDirectory, EnvironmentOverrideDecidesOnceItIsRead) {
    QStandardPaths::setTestModeEnabled(true); // keeps the test out of the user's own folders
    QTemporaryDir tmp;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString missing = tmp.filePath("not/yet/there");

    struct Case {
        const char* name;
        std::optional<QString> env;
        std::optional<QString> read;
        QString dir;
    };
    const Case cases[] = {
        {"unset", std::nullopt, std::nullopt, documents},
        {"empty", QString(), QString(""), documents},
        {"new path", missing, missing, missing},
    };
    for (const auto& c : cases) {
        if (c.env)
            qputenv("QOVA_WALLET_DIR", c.env->toUtf8());
        else
            qunsetenv("QOVA_WALLET_DIR");
        EXPECT_EQ(setRootDirFromEnv(), c.read) << c.name;
        EXPECT_EQ(getAppDir().absolutePath(), QDir(c.dir).absolutePath()) << c.name;
        EXPECT_TRUE(QDir(c.dir).exists()) << c.name;
    }
    // Remembered: a later change of the variable is not seen until it is read again.
    qputenv("QOVA_WALLET_DIR", "/nonexistent-elsewhere");
    EXPECT_EQ(getAppDir().absolutePath(), QDir(missing).absolutePath());
    qunsetenv("QOVA_WALLET_DIR");
    setRootDirFromEnv();
}

} // namespace
} // namespace qv
