#include "app_database.h"

#include "app_database_schema.h"
#include "app_directory.h"
#include "crypto_currency.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace qv {
namespace {

std::unique_ptr<AppDatabase> g_appDatabase;

QString nextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("qova_app_db_%1").arg(++counter);
}

// Names are put into statements as text, so only plain identifiers are accepted.
const QString& checkedIdentifier(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch())
        throw DatabaseException(QStringLiteral("Not a plain SQL identifier: ") + name);
    return name;
}

QString quoted(const QString& name) {
    return QLatin1Char('"') + checkedIdentifier(name) + QLatin1Char('"');
}

QSqlDatabase connection(const QString& name) {
    return QSqlDatabase::database(name, false);
}

// The statement text is named in the error; bound values never are, as they may be secrets.
[[noreturn]] void fail(const QSqlQuery& query, const QString& sql) {
    throw DatabaseException(QStringLiteral("SQL error: ") + query.lastError().text() +
                            QStringLiteral(" in: ") + sql);
}

// The driver binds a null QString as SQL NULL; an empty text must stay an empty text.
QVariant bindable(const QVariant& value) {
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QVariant(QStringLiteral(""));
    return value;
}

QSqlQuery prepared(const QString& connectionName, const QString& sql, const QVariantList& args) {
    QSqlQuery query(connection(connectionName));
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(query, sql);
    for (const QVariant& arg : args)
        query.addBindValue(bindable(arg));
    if (!query.exec())
        fail(query, sql);
    return query;
}

QList<QVariantMap> rowsOf(QSqlQuery& query) {
    QList<QVariantMap> rows;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QVariantMap row;
        for (int i = 0; i < record.count(); ++i) {
            const QVariant value = query.value(i);
            row.insert(record.fieldName(i), value.isNull() ? QVariant() : value);
        }
        rows.append(std::move(row));
    }
    return rows;
}

QString conflictClause(AppDatabase::Conflict conflict) {
    switch (conflict) {
    case AppDatabase::Conflict::replace:
        return QStringLiteral(" OR REPLACE");
    case AppDatabase::Conflict::ignore:
        return QStringLiteral(" OR IGNORE");
    case AppDatabase::Conflict::none:
        break;
    }
    return {};
}

// The database holds wallet names, addresses and node credentials: owner-only, like every other file of
// the application directory. SQLite gives its journal, WAL and shared-memory files the mode of the
// database file, so a new file is made owner-only before SQLite first opens it; files that an earlier
// build left readable to others are tightened.
void restrictToOwner(const QString& path) {
    if (path.isEmpty() || path == QLatin1String(":memory:") || path.startsWith(QLatin1String("file:")))
        return;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        ::close(fd);
    // A file that cannot be tightened (not ours, or on a file system without modes) still opens.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const QByteArray file = name + suffix;
        struct stat st {};
        if (::stat(file.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0077) != 0)
            ::chmod(file.constData(), st.st_mode & 0700);
    }
}

// Qt SQL's registry of connections is one of the process's static objects, made at the first
// connection, so it is destroyed before the handle's owner above and closing the handle then reads freed
// state. The handle is therefore closed while the application object goes (before `main` returns), and
// where no application object is destroyed, by an exit handler registered after the registry was made,
// which runs before it is destroyed.
void closeBeforeQtSqlEnds() {
    if (QCoreApplication::instance() != nullptr) {
        qRemovePostRoutine(&closeAppDatabase);
        qAddPostRoutine(&closeAppDatabase);
    }
    [[maybe_unused]] static const int registered = std::atexit(&closeAppDatabase);
}

} // namespace

AppDatabase::AppDatabase(const QString& path) : m_path(path), m_connectionName(nextConnectionName()) {
    restrictToOwner(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(path);
        if (!db.open()) {
            const QString error = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            throw DatabaseException(QStringLiteral("Cannot open the database ") + path +
                                    QStringLiteral(": ") + error);
        }
    }
    try {
        // The relations are documentation only; a wallet's removal must not be refused or cascade.
        execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    } catch (...) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
}

AppDatabase::~AppDatabase() {
    {
        QSqlDatabase db = connection(m_connectionName);
        if (m_depth > 0)
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void AppDatabase::execute(const QString& sql, const QVariantList& args) {
    prepared(m_connectionName, sql, args);
}

QList<QVariantMap> AppDatabase::query(const QString& table, const QStringList& columns, const QString& where,
                                      const QVariantList& whereArgs, const QString& orderBy) {
    QStringList selected;
    for (const QString& column : columns)
        selected << quoted(column);
    QString sql = QStringLiteral("SELECT ") +
                  (selected.isEmpty() ? QStringLiteral("*") : selected.join(", ")) +
                  QStringLiteral(" FROM ") + quoted(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    QSqlQuery q = prepared(m_connectionName, sql, whereArgs);
    return rowsOf(q);
}

QList<QVariantMap> AppDatabase::rawQuery(const QString& sql, const QVariantList& args) {
    QSqlQuery q = prepared(m_connectionName, sql, args);
    return rowsOf(q);
}

qint64 AppDatabase::insert(const QString& table, const QVariantMap& values, Conflict conflict) {
    QStringList columns;
    QStringList marks;
    QVariantList args;
    for (auto it = values.begin(); it != values.end(); ++it) {
        columns << quoted(it.key());
        marks << QStringLiteral("?");
        args << it.value();
    }
    const QString sql =
        columns.isEmpty()
            ? QStringLiteral("INSERT%1 INTO %2 DEFAULT VALUES").arg(conflictClause(conflict), quoted(table))
            : QStringLiteral("INSERT%1 INTO %2 (%3) VALUES (%4)")
                  .arg(conflictClause(conflict), quoted(table), columns.join(", "), marks.join(", "));
    QSqlQuery q = prepared(m_connectionName, sql, args);
    if (q.numRowsAffected() <= 0)
        return 0;
    return q.lastInsertId().toLongLong();
}

void AppDatabase::insertAll(const QString& table, const QStringList& columns, const QList<QVariantList>& rows,
                            Conflict conflict) {
    if (rows.isEmpty())
        return;
    QStringList names;
    QStringList marks;
    for (const QString& column : columns) {
        names << quoted(column);
        marks << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("INSERT%1 INTO %2 (%3) VALUES (%4)")
                            .arg(conflictClause(conflict), quoted(table), names.join(", "), marks.join(", "));
    QSqlQuery query(connection(m_connectionName));
    if (!query.prepare(sql))
        fail(query, sql);
    for (const QVariantList& row : rows) {
        if (row.size() != columns.size())
            throw DatabaseException(QStringLiteral("A row does not match the columns of ") + sql);
        for (int i = 0; i < row.size(); ++i)
            query.bindValue(i, bindable(row.at(i)));
        if (!query.exec())
            fail(query, sql);
    }
}

int AppDatabase::update(const QString& table, const QVariantMap& values, const QString& where,
                        const QVariantList& whereArgs) {
    QStringList assignments;
    QVariantList args;
    for (auto it = values.begin(); it != values.end(); ++it) {
        assignments << quoted(it.key()) + QStringLiteral(" = ?");
        args << it.value();
    }
    args << whereArgs;
    QString sql =
        QStringLiteral("UPDATE ") + quoted(table) + QStringLiteral(" SET ") + assignments.join(", ");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return prepared(m_connectionName, sql, args).numRowsAffected();
}

int AppDatabase::rawUpdate(const QString& sql, const QVariantList& args) {
    return prepared(m_connectionName, sql, args).numRowsAffected();
}

int AppDatabase::deleteRows(const QString& table, const QString& where, const QVariantList& whereArgs) {
    QString sql = QStringLiteral("DELETE FROM ") + quoted(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return prepared(m_connectionName, sql, whereArgs).numRowsAffected();
}

void AppDatabase::begin(TransactionMode mode) {
    if (m_depth == 0)
        execute(mode == TransactionMode::exclusive ? QStringLiteral("BEGIN EXCLUSIVE")
                                                   : QStringLiteral("BEGIN"));
    else
        execute(QStringLiteral("SAVEPOINT qv_sp%1").arg(m_depth));
    ++m_depth;
}

void AppDatabase::commit() {
    if (m_depth == 1)
        execute(QStringLiteral("COMMIT"));
    else
        execute(QStringLiteral("RELEASE qv_sp%1").arg(m_depth - 1));
    --m_depth;
}

void AppDatabase::rollback() noexcept {
    QSqlQuery q(connection(m_connectionName));
    if (m_depth == 1) {
        q.exec(QStringLiteral("ROLLBACK"));
    } else if (m_depth > 1) {
        q.exec(QStringLiteral("ROLLBACK TO qv_sp%1").arg(m_depth - 1));
        q.exec(QStringLiteral("RELEASE qv_sp%1").arg(m_depth - 1));
    }
    if (m_depth > 0)
        --m_depth;
}

int AppDatabase::userVersion() {
    const auto rows = rawQuery(QStringLiteral("PRAGMA user_version"));
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("user_version")).toInt();
}

void AppDatabase::setUserVersion(int version) {
    // A pragma takes no bound argument; the value is an integer of ours.
    execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

void openAppDatabase(const QString& path) {
    g_appDatabase.reset();
    auto db = std::make_unique<AppDatabase>(path);
    const int stored = db->userVersion();
    if (stored == 0) {
        db->transaction(
            [&] {
                db_schema::createSchema(*db);
                db->setUserVersion(kAppDatabaseVersion);
            },
            AppDatabase::TransactionMode::exclusive);
    } else if (stored < kAppDatabaseVersion) {
        coreLog(QStringLiteral("migrating: %1, %2").arg(stored).arg(kAppDatabaseVersion));
        // One transaction per step: a crash keeps every finished step, and the next start resumes at
        // the first one that did not finish.
        for (int step = stored; step < kAppDatabaseVersion; ++step) {
            db->transaction(
                [&] {
                    db_schema::runUpgradeStep(*db, step);
                    db->setUserVersion(step + 1);
                },
                AppDatabase::TransactionMode::exclusive);
        }
    }
    // A file written by a newer build keeps its version: lowering it would make that build run its
    // own steps a second time.
    g_appDatabase = std::move(db);
    closeBeforeQtSqlEnds();
}

void AppDatabase::snapshotTo(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        throw DatabaseException(QStringLiteral("A database copy needs an absolute path"));
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DatabaseException(QStringLiteral("The database is not open"));
    sqlite3* source = *static_cast<sqlite3* const*>(handle.constData());
    QFile::remove(path);
    restrictToOwner(path);
    sqlite3* target = nullptr;
    const QByteArray name = QFile::encodeName(path);
    int rc = sqlite3_open_v2(name.constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        if (backup == nullptr) {
            rc = sqlite3_errcode(target);
        } else {
            // One step copies every page under a read lock: the copy is of one moment.
            rc = sqlite3_backup_step(backup, -1);
            const int finished = sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE)
                rc = finished;
        }
    }
    const QString error = QString::fromUtf8(target ? sqlite3_errmsg(target) : sqlite3_errstr(rc));
    sqlite3_close(target);
    if (rc != SQLITE_OK) {
        QFile::remove(path);
        throw DatabaseException(QStringLiteral("Cannot copy the database to ") + path + QStringLiteral(": ") +
                                error);
    }
}

void initDb() {
    setRootDirFromEnv();
    openAppDatabase(getAppDir().filePath(QStringLiteral("qova.db")));
}

AppDatabase& appDatabase() {
    if (!g_appDatabase)
        throw DatabaseException(QStringLiteral("The application database is not open"));
    return *g_appDatabase;
}

bool isAppDatabaseOpen() {
    return g_appDatabase != nullptr;
}

void closeAppDatabase() {
    g_appDatabase.reset();
}

} // namespace qv
