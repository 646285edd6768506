// The bridge on the real engine library, headless: start-up, a keyed database that Debian's sqlcipher
// reads back, the process's plain SQLite working beside the engine's SQLCipher, and a database of a newer
// version left exactly as it was.

#include "qstring_printer.h"
#include "run_task.h"
#include "wallets/zcash/zenvik_api/zenvik_lib.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <dlfcn.h>

using namespace qv::zenvik;
using qv::test::runTask;

namespace {

const QString kEngineDir = QStringLiteral(QV_ZENVIK_DIR);

QString sqlcipher(const QString& file, const QString& sql, const QString& key = {}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The program reads its start-up file from HOME: it gets the database's own temporary folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QFileInfo(file).absolutePath());
    p.setProcessEnvironment(environment);
    p.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), file});
    if (!p.waitForStarted())
        return QStringLiteral("sqlcipher did not start");
    QString script;
    if (!key.isEmpty())
        script += QStringLiteral("PRAGMA key = '%1';\n").arg(QString(key).replace('\'', "''"));
    script += sql + '\n';
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAll());
}

QByteArray headerOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
}

QByteArray sha256Of(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

TEST(BridgeOnTheEngine, StartsOnceAndOpensAKeyedDatabaseThatSqlcipherReads) {
    // Plain SQLite in the process's global scope first, as App has it: the engine must still key its files.
    ASSERT_NE(dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
    runTask(ZenvikLib::instance().init(kEngineDir));
    EXPECT_THROW(runTask(ZenvikLib::instance().init(kEngineDir)), BridgeStateError);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    runTask(api::network::initDatadir(dir.path().toStdString()));
    const Coin fresh = api::coin::newCoin(std::nullopt);
    EXPECT_EQ(fresh, Coin{}) << "the bridge still works after the refused init";
    const QString path = dir.filePath("zec.regtest.v2.db");
    const Coin bound = runTask(api::coin::openDatabase(fresh, path.toStdString(), std::string("s3cret'")));
    EXPECT_EQ(bound.coin, 2);
    EXPECT_EQ(bound.dbFilepath, path.toStdString());
    const Coin lwd = api::coin::setLwd(bound, 0, "http://127.0.0.1:9067");
    EXPECT_EQ(lwd.url, "http://127.0.0.1:9067");
    EXPECT_EQ(runTask(ZenvikLib::instance().api().getProp("coin", bound)), std::optional<std::string>("2"));

    EXPECT_EQ(sqlcipher(path, "SELECT count(*) FROM sqlite_master WHERE type='table';", "s3cret'"), "30\n");
    EXPECT_EQ(sqlcipher(path, "SELECT value FROM props WHERE key='version';", "s3cret'"), "10\n");
    EXPECT_EQ(
        sqlcipher(path,
                  "SELECT group_concat(name, '|') FROM (SELECT name FROM categories ORDER BY id_category);",
                  "s3cret'"),
        "Salary|Investment Income/Mining|Rental/Property Income|Other Income|Housing & Utilities|"
        "Food & Groceries|Restaurants & Coffee|Transportation & Hotels|Health & Insurance|"
        "Debt & Financial Obligations|Education & Training|Entertainment & Lifestyle|Personal & Family Care|"
        "Savings & Investments|Other Expenses\n");
    EXPECT_TRUE(sqlcipher(path, "SELECT count(*) FROM sqlite_master;")
                    .contains("file is encrypted or is not a database"));
}

// The engine is opened as an ordinary library and its SQLCipher is local to it: the plain SQLite that the
// application loads afterwards must neither take the engine's functions nor give the engine its own.
TEST(BridgeOnTheEngine, TheProcesssPlainSqliteAndTheEnginesSqlcipherEachKeepTheirOwnDatabases) {
    if (!ZenvikLib::instance().isInitialised())
        runTask(ZenvikLib::instance().init(kEngineDir));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    runTask(api::network::initDatadir(dir.path().toStdString()));
    const QString keyed = dir.filePath("zec.regtest.v2.db");
    const Coin bound = runTask(
        api::coin::openDatabase(api::coin::newCoin(std::nullopt), keyed.toStdString(), std::string("k")));

    const QString plain = dir.filePath("plain.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        db.setDatabaseName(plain);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA cipher_version")));
        EXPECT_FALSE(q.next()) << "the process's SQLite answers as SQLCipher: "
                               << q.value(0).toString().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (v TEXT)")));
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO t VALUES (?)")));
        q.addBindValue(QStringLiteral("kept"));
        ASSERT_TRUE(q.exec());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT v FROM t")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("kept"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain"));

    EXPECT_EQ(headerOf(plain), QByteArray("SQLite format 3\0", 16));
    EXPECT_NE(headerOf(keyed), QByteArray("SQLite format 3\0", 16)) << "the engine wrote a plain database";
    EXPECT_EQ(runTask(ZenvikLib::instance().api().getProp("coin", bound)), std::optional<std::string>("2"));
    EXPECT_EQ(sqlcipher(keyed, "SELECT value FROM props WHERE key='version';", "k"), "10\n");
}

TEST(BridgeOnTheEngine, ADatabaseOfANewerVersionIsRefusedAndLeftAsItWas) {
    if (!ZenvikLib::instance().isInitialised())
        runTask(ZenvikLib::instance().init(kEngineDir));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("zec.v2.db");
    ASSERT_EQ(sqlcipher(path,
                        "CREATE TABLE props(key TEXT PRIMARY KEY, VALUE TEXT NOT NULL);"
                        "INSERT INTO props VALUES ('version', '11');",
                        "pw"),
              "");
    const QByteArray before = sha256Of(path);
    ASSERT_FALSE(before.isEmpty());
    try {
        runTask(
            api::coin::openDatabase(api::coin::newCoin(std::nullopt), path.toStdString(), std::string("pw")));
        FAIL() << "a newer database was opened";
    } catch (const EngineException& e) {
        EXPECT_EQ(e.toString(), "EngineException(This app version only supports up to db version 10)");
    }
    EXPECT_EQ(sha256Of(path), before);
}

} // namespace
