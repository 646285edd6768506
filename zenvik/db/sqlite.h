#pragma once
// A small RAII layer over SQLCipher: connections, prepared statements with bound parameters, and the
// error that carries SQLite's own message.

#include "bridge/dispatch.h"

#include <sqlcipher/sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zenvik::db {

// SQLite's message, passed on unchanged as the operation's error text.
class SqlError : public bridge::EngineError {
public:
    SqlError(int code, const std::string& message) : bridge::EngineError(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// A row that was expected and is not there.
class NoRows : public SqlError {
public:
    NoRows()
        : SqlError(SQLITE_DONE, "no rows returned by a query that expected to return at least one row") {}
};

// A value that does not read as the field's type.
class DecodeError : public bridge::EngineError {
public:
    using bridge::EngineError::EngineError;
};

struct OpenOptions {
    std::string filename;
    bool create_if_missing = true;
    // The SQLCipher key as an SQL string literal (quotes included), run first; none for a plain file.
    std::optional<std::string> key_literal;
    int busy_timeout_ms = 5000;
    bool foreign_keys = true;
};

class Statement;

class Connection {
public:
    // Opens and applies the key first, then the foreign-key setting and the busy time-out.
    explicit Connection(const OpenOptions& options);
    Connection(Connection&& o) noexcept
        : m_db(std::exchange(o.m_db, nullptr)), m_kept(std::exchange(o.m_kept, {})) {}
    Connection& operator=(Connection&&) = delete;
    Connection(const Connection&) = delete;
    ~Connection();

    void exec(const std::string& sql);
    Statement prepare(std::string_view sql);
    // The same, kept prepared on this connection when the statement ends and handed out again for the same
    // text: for the few fixed statements run once per item of a listing, where preparing costs more than
    // running. Only for fixed texts, since each distinct one stays until the connection closes. While one
    // is in use, another use of the same text gets a statement of its own.
    Statement prepare_kept(std::string_view sql);
    sqlite3* raw() const { return m_db; }
    std::int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(m_db); }
    int changes() const { return sqlite3_changes(m_db); }
    // A cheap statement that touches the file: fails on a broken or wrongly keyed connection.
    bool is_healthy();

    [[noreturn]] void fail(int code) const;

private:
    friend class Statement;
    // A kept statement's end: reset, and back among the idle ones unless one of its text is there already.
    void give_back(sqlite3_stmt* stmt) noexcept;

    sqlite3* m_db = nullptr;
    // Idle kept statements by their text.
    std::map<std::string, sqlite3_stmt*, std::less<>> m_kept;
};

// One value bound to a parameter.
struct Null {};

class Statement {
public:
    Statement(Connection& c, sqlite3_stmt* s, bool kept = false) : m_conn(&c), m_stmt(s), m_kept(kept) {}
    Statement(Statement&& o) noexcept
        : m_conn(o.m_conn), m_stmt(std::exchange(o.m_stmt, nullptr)), m_kept(o.m_kept) {}
    Statement(const Statement&) = delete;
    ~Statement() {
        if (m_kept && m_stmt != nullptr)
            m_conn->give_back(m_stmt);
        else
            sqlite3_finalize(m_stmt);
    }

    Statement& bind(int index, std::int64_t v);
    Statement& bind(int index, std::uint32_t v) { return bind(index, static_cast<std::int64_t>(v)); }
    Statement& bind(int index, int v) { return bind(index, static_cast<std::int64_t>(v)); }
    Statement& bind(int index, bool v) { return bind(index, static_cast<std::int64_t>(v ? 1 : 0)); }
    Statement& bind(int index, double v);
    Statement& bind(int index, std::string_view v);
    Statement& bind(int index, const char* v) { return bind(index, std::string_view(v)); }
    Statement& bind(int index, const std::string& v) { return bind(index, std::string_view(v)); }
    Statement& bind(int index, const std::vector<std::uint8_t>& v);
    Statement& bind(int index, Null);
    template <class T> Statement& bind(int index, const std::optional<T>& v) {
        return v ? bind(index, *v) : bind(index, Null{});
    }
    template <class... Ts> Statement& bind_all(const Ts&... values) {
        int i = 1;
        (bind(i++, values), ...);
        return *this;
    }

    // True while there is a row.
    bool step();
    // Runs a statement that returns no rows.
    void run() {
        while (step()) {
        }
    }
    void reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    bool is_null(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    // Reading rule: NULL into a plain field is 0, false, '' or no bytes; a value of another type fails.
    std::int64_t i64(int col) const;
    std::uint32_t u32(int col) const;
    std::uint8_t u8(int col) const;
    bool boolean(int col) const { return i64(col) != 0; }
    double f64(int col) const;
    std::string text(int col) const;
    std::vector<std::uint8_t> blob(int col) const;
    std::optional<std::int64_t> opt_i64(int col) const {
        return is_null(col) ? std::nullopt : std::optional(i64(col));
    }
    std::optional<std::uint32_t> opt_u32(int col) const {
        return is_null(col) ? std::nullopt : std::optional(u32(col));
    }
    std::optional<std::string> opt_text(int col) const {
        return is_null(col) ? std::nullopt : std::optional(text(col));
    }
    std::optional<std::vector<std::uint8_t>> opt_blob(int col) const {
        return is_null(col) ? std::nullopt : std::optional(blob(col));
    }
    std::optional<double> opt_f64(int col) const {
        return is_null(col) ? std::nullopt : std::optional(f64(col));
    }

    sqlite3_stmt* raw() const { return m_stmt; }

private:
    friend class Connection;
    Connection* m_conn;
    sqlite3_stmt* m_stmt;
    bool m_kept = false;
};

// The SQL string literal of a text: single quotes around it, each quote inside doubled.
std::string quote_literal(std::string_view text);

// Runs fn inside BEGIN IMMEDIATE … COMMIT; rolls back when fn throws. Inside a transaction already open on
// the connection, fn runs under a savepoint of it instead: its writes go or stay with the outer transaction,
// and a failure undoes only fn's own.
template <class F> auto in_transaction(Connection& c, F&& fn) {
    const bool nested = sqlite3_get_autocommit(c.raw()) == 0;
    c.exec(nested ? "SAVEPOINT zenvik_nested" : "BEGIN IMMEDIATE");
    const char* commit = nested ? "RELEASE zenvik_nested" : "COMMIT";
    try {
        if constexpr (std::is_void_v<decltype(fn())>) {
            fn();
            c.exec(commit);
        } else {
            auto result = fn();
            c.exec(commit);
            return result;
        }
    } catch (...) {
        if (nested) {
            sqlite3_exec(c.raw(), "ROLLBACK TO zenvik_nested", nullptr, nullptr, nullptr);
            sqlite3_exec(c.raw(), "RELEASE zenvik_nested", nullptr, nullptr, nullptr);
        } else {
            sqlite3_exec(c.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw;
    }
}

// Runs fn, which only reads, inside one deferred transaction: its statements then share one shared lock
// of the file instead of each taking it (with the checks of the file that go with it) and dropping it.
// Inside a transaction already open on the connection, fn simply runs in it.
template <class F> auto in_read_transaction(Connection& c, F&& fn) {
    if (sqlite3_get_autocommit(c.raw()) == 0)
        return fn();
    c.prepare_kept("BEGIN").run();
    try {
        if constexpr (std::is_void_v<decltype(fn())>) {
            fn();
            c.prepare_kept("COMMIT").run();
        } else {
            auto result = fn();
            c.prepare_kept("COMMIT").run();
            return result;
        }
    } catch (...) {
        if (sqlite3_get_autocommit(c.raw()) == 0)
            sqlite3_exec(c.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace zenvik::db
