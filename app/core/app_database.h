#pragma once
// The application's relational store `qova.db`: the access layer over one SQLite connection, the
// process-wide handle `appDatabase` and its opening with the numbered upgrade steps.

#include "qova_exception.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <exception>
#include <type_traits>

namespace qv {

// A statement the database refused, or a file that could not be opened.
class DatabaseException : public QovaException {
public:
    using QovaException::QovaException;
};

// One open SQLite file. Every value goes in as a bound "?" argument; table and column names come
// from code and must be plain identifiers. Rows come back as maps from column name to value, with
// SQL NULL as an invalid QVariant. Used from the thread that opened it only.
class AppDatabase {
public:
    enum class Conflict { none, replace, ignore };
    enum class TransactionMode { deferred, exclusive };

    // Opens the file, creating it when missing. Foreign keys are declared by the schema but never
    // enforced: the child rows of a deleted wallet stay where they are.
    explicit AppDatabase(const QString& path);
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    const QString& path() const { return m_path; }

    void execute(const QString& sql, const QVariantList& args = {});
    // An empty column list selects every column; an empty where clause selects every row.
    QList<QVariantMap> query(const QString& table, const QStringList& columns = {}, const QString& where = {},
                             const QVariantList& whereArgs = {}, const QString& orderBy = {});
    QList<QVariantMap> rawQuery(const QString& sql, const QVariantList& args = {});
    // Returns the row id of the inserted row (with Conflict::ignore, 0 when nothing was inserted).
    qint64 insert(const QString& table, const QVariantMap& values, Conflict conflict = Conflict::none);
    // Inserts many rows of the same columns with one prepared statement.
    void insertAll(const QString& table, const QStringList& columns, const QList<QVariantList>& rows,
                   Conflict conflict = Conflict::none);
    // Returns the number of changed rows.
    int update(const QString& table, const QVariantMap& values, const QString& where,
               const QVariantList& whereArgs = {});
    int rawUpdate(const QString& sql, const QVariantList& args = {});
    // Returns the number of deleted rows.
    int deleteRows(const QString& table, const QString& where, const QVariantList& whereArgs = {});

    // Runs fn inside one transaction: committed when fn returns, rolled back (and the error passed on)
    // when it throws. A transaction started inside another one becomes a savepoint of it, so an
    // operation that is atomic on its own stays atomic as part of a larger one.
    template <class F> decltype(auto) transaction(F&& fn, TransactionMode mode = TransactionMode::deferred) {
        begin(mode);
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
                fn();
                commit();
            } else {
                decltype(auto) result = fn();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }
    bool inTransaction() const { return m_depth > 0; }

    // Writes a consistent copy of the open database to `path` (absolute; replaced when it exists)
    // through SQLite's online backup, while this connection stays open and usable.
    void snapshotTo(const QString& path);

    int userVersion();
    void setUserVersion(int version);

private:
    void begin(TransactionMode mode);
    void commit();
    void rollback() noexcept;

    QString m_path;
    QString m_connectionName;
    int m_depth = 0;
};

// The version of the schema this build creates and upgrades to.
inline constexpr int kAppDatabaseVersion = 15;

// Opens `qova.db` in the application directory, creating or upgrading it, and makes it the
// process-wide handle; an earlier handle is closed first. The environment override of the application
// directory is read first, so the database lies beside the box files and the wallet directories.
// On failure the error is passed on, no handle is left open, and the file keeps every step it had
// completed: each upgrade step runs in its own transaction and advances the stored version with it.
void initDb();
// The same opening for a file at a given path.
void openAppDatabase(const QString& path);
// The open handle; throws DatabaseException before the first initDb.
AppDatabase& appDatabase();
bool isAppDatabaseOpen();
void closeAppDatabase();

} // namespace qv
