#include "db/sqlite.h"

#include <limits>

namespace zenvik::db {

Connection::Connection(const OpenOptions& o) {
    const int flags =
        SQLITE_OPEN_READWRITE | (o.create_if_missing ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(o.filename.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqlError(rc, message);
    }
    try {
        if (o.key_literal)
            exec("PRAGMA key = " + *o.key_literal);
        sqlite3_busy_timeout(m_db, o.busy_timeout_ms);
        if (o.foreign_keys)
            exec("PRAGMA foreign_keys = ON");
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

Connection::~Connection() {
    for (auto& [sql, stmt] : m_kept)
        sqlite3_finalize(stmt);
    if (m_db != nullptr)
        sqlite3_close_v2(m_db);
}

void Connection::fail(int code) const {
    throw SqlError(code, sqlite3_errmsg(m_db));
}

void Connection::exec(const std::string& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error != nullptr ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw SqlError(rc, message);
    }
}

Statement Connection::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    return Statement(*this, stmt);
}

Statement Connection::prepare_kept(std::string_view sql) {
    if (const auto idle = m_kept.find(sql); idle != m_kept.end()) {
        sqlite3_stmt* stmt = idle->second;
        m_kept.erase(idle);
        return Statement(*this, stmt, true);
    }
    Statement fresh = prepare(sql);
    sqlite3_stmt* stmt = fresh.m_stmt;
    fresh.m_stmt = nullptr;
    return Statement(*this, stmt, true);
}

void Connection::give_back(sqlite3_stmt* stmt) noexcept {
    // A reset statement holds no read transaction open and no bound value.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    try {
        if (m_kept.try_emplace(sqlite3_sql(stmt), stmt).second)
            return;
    } catch (...) {
        // Out of memory: the statement is only not kept.
    }
    sqlite3_finalize(stmt);
}

bool Connection::is_healthy() {
    try {
        auto s = prepare_kept("SELECT count(*) FROM sqlite_master");
        s.step();
        return true;
    } catch (const SqlError&) {
        return false;
    }
}

#define CHECK_BIND(expr)                                                                                     \
    do {                                                                                                     \
        const int rc_ = (expr);                                                                              \
        if (rc_ != SQLITE_OK)                                                                                \
            m_conn->fail(rc_);                                                                               \
    } while (false)

Statement& Statement::bind(int i, std::int64_t v) {
    CHECK_BIND(sqlite3_bind_int64(m_stmt, i, v));
    return *this;
}
Statement& Statement::bind(int i, double v) {
    CHECK_BIND(sqlite3_bind_double(m_stmt, i, v));
    return *this;
}
Statement& Statement::bind(int i, std::string_view v) {
    // A null pointer would bind NULL: an empty text stays a text.
    CHECK_BIND(sqlite3_bind_text(m_stmt, i, v.data() != nullptr ? v.data() : "", static_cast<int>(v.size()),
                                 SQLITE_TRANSIENT));
    return *this;
}
Statement& Statement::bind(int i, const std::vector<std::uint8_t>& v) {
    // A null pointer would bind NULL: empty bytes stay bytes.
    if (v.empty())
        CHECK_BIND(sqlite3_bind_zeroblob(m_stmt, i, 0));
    else
        CHECK_BIND(sqlite3_bind_blob(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
}
Statement& Statement::bind(int i, Null) {
    CHECK_BIND(sqlite3_bind_null(m_stmt, i));
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_conn->fail(rc);
}

namespace {
[[noreturn]] void wrong_type(int col, const char* want) {
    throw DecodeError("column " + std::to_string(col) + " does not read as " + want);
}
} // namespace

std::int64_t Statement::i64(int col) const {
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
        return sqlite3_column_int64(m_stmt, col);
    default:
        wrong_type(col, "an integer");
    }
}
std::uint32_t Statement::u32(int col) const {
    const std::int64_t v = i64(col);
    if (v < 0 || v > std::numeric_limits<std::uint32_t>::max())
        wrong_type(col, "an unsigned 32-bit integer");
    return static_cast<std::uint32_t>(v);
}
std::uint8_t Statement::u8(int col) const {
    const std::int64_t v = i64(col);
    if (v < 0 || v > 255)
        wrong_type(col, "an unsigned byte");
    return static_cast<std::uint8_t>(v);
}
double Statement::f64(int col) const {
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, col);
    default:
        wrong_type(col, "a real number");
    }
}
std::string Statement::text(int col) const {
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
        const std::string s(p != nullptr ? p : "",
                            static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)));
        if (!wire::is_valid_utf8(s))
            wrong_type(col, "UTF-8 text");
        return s;
    }
    default:
        wrong_type(col, "text");
    }
}
std::vector<std::uint8_t> Statement::blob(int col) const {
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_BLOB:
    case SQLITE_TEXT: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_stmt, col));
        const int n = sqlite3_column_bytes(m_stmt, col);
        return std::vector<std::uint8_t>(p, p + n);
    }
    default:
        wrong_type(col, "bytes");
    }
}

std::string quote_literal(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

} // namespace zenvik::db
