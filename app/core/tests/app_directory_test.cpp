#include "core/app_directory.h"

#include "core/app_database.h"

#include "child_process.h"

#include <boxstore/box.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(AppDirectory, EnvironmentOverrideDecidesOnceItIsRead) {
    QTemporaryDir tmp;
    const test::ScopedHome home(tmp.filePath(QStringLiteral("home"))); // not the user's own folders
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

// What an earlier version left readable by others anywhere in the tree, an export's archive inside its
// folder among it; a link keeps what it points to as it was.
TEST(AppDirectory, TighteningReachesEveryEntryOfTheTreeButNotThroughLinks) {
    QTemporaryDir tmp, outside;
    const QDir dir(tmp.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("~_BACKUP_TMP")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("wallets/bitcoin/Main")));
    const QStringList files{QStringLiteral("~_BACKUP_TMP/backup_1.zip"),
                            QStringLiteral("wallets/bitcoin/Main/Main"), QStringLiteral("preferences.json")};
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString foreign = outside.filePath(QStringLiteral("foreign"));
    {
        QFile file(foreign);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(foreign, dir.filePath(QStringLiteral("~_BACKUP_TMP/link"))));
    const auto open =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto openDir = open | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    for (const QString& name : files)
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(name), open));
    for (const QString& name : {QStringLiteral("~_BACKUP_TMP"), QStringLiteral("wallets"),
                                QStringLiteral("wallets/bitcoin"), QStringLiteral("wallets/bitcoin/Main")})
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(name), openDir));
    ASSERT_TRUE(QFile::setPermissions(foreign, open));

    tightenAppDirectory(dir);

    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& name : files + QStringList{QStringLiteral("~_BACKUP_TMP"), QStringLiteral("wallets"),
                                                   QStringLiteral("wallets/bitcoin/Main"), QString()}) {
        const QFileInfo info(dir.filePath(name));
        EXPECT_EQ(info.permissions() & others, QFileDevice::Permissions()) << name.toStdString();
        EXPECT_TRUE(info.permissions() & QFileDevice::ReadOwner) << name.toStdString();
    }
    EXPECT_EQ(QFileInfo(foreign).permissions() & others, QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

} // namespace
} // namespace qv
