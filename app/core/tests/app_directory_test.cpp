#include "core/app_directory.h"

#include "core/app_database.h"

#include <boxstore/box.h>

#include <QFile>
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

// Each trace of an earlier installation on its own, without any wallet record in a database.
TEST(AppDirectory, AnyTraceOfAnEarlierInstallationCounts) {
    ASSERT_FALSE(isAppDatabaseOpen());
    struct Case {
        const char* name;
        std::function<void(const QDir&)> leave;
        bool earlier;
    };
    const auto box = [](bool withRecord) {
        return [withRecord](const QDir& dir) {
            qvbox::BoxStore store(QFile::encodeName(dir.absolutePath()).toStdString());
            auto contacts = store.openBox("Contacts");
            if (withRecord)
                contacts->put(std::string("k"), qvbox::Value("v"));
        };
    };
    const Case cases[] = {
        {"nothing", [](const QDir&) {}, false},
        {"empty boxes", box(false), false},
        {"a box written to", box(true), true},
        {"a moved-aside preferences file",
         [](const QDir& dir) {
             QFile aside(dir.filePath(QStringLiteral("preferences.json.corrupt-20261217T101500Z")));
             ASSERT_TRUE(aside.open(QIODevice::WriteOnly));
         },
         true},
    };
    for (const Case& c : cases) {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        c.leave(dir);
        EXPECT_EQ(hasEarlierInstallation(dir), c.earlier) << c.name;
    }
}

} // namespace
} // namespace qv
