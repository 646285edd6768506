// Statements kept prepared on a connection and read transactions: a kept statement comes back reset, with
// nothing bound and no lock of the file held, and a read transaction holds one lock for its statements
// and ends with them, whole or failed.

#include "scratch_database.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

namespace db = zenvik::db;

constexpr const char* kKeys = "SELECT key FROM props WHERE key >= ?1 ORDER BY key";

db::Connection second_connection(zenvik::test::ScratchDatabase& d) {
    db::OpenOptions o;
    o.filename = d.dir.file("scratch.db");
    o.busy_timeout_ms = 50;
    return db::Connection(o);
}

void put(db::Connection& c, const char* key) {
    c.prepare("INSERT INTO props(key, value) VALUES (?, '1')").bind(1, key).run();
}

TEST(KeptStatement, ComesBackResetUnboundAndHoldingNoLock) {
    zenvik::test::ScratchDatabase d;
    d.c.exec("DELETE FROM props");
    put(d.c, "a");
    put(d.c, "b");
    sqlite3_stmt* first = nullptr;
    {
        auto s = d.c.prepare_kept(kKeys);
        first = s.raw();
        s.bind(1, "b");
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.text(0), "b");
        // Left with its rows unread.
    }
    // Another connection can commit: the statement left mid-way holds no shared lock of the file.
    auto other = second_connection(d);
    EXPECT_NO_THROW(put(other, "c"));
    {
        auto s = d.c.prepare_kept(kKeys);
        EXPECT_EQ(s.raw(), first);
        // Nothing bound from its last use: NULL matches no row.
        EXPECT_FALSE(s.step());
    }
    {
        auto s = d.c.prepare_kept(kKeys);
        s.bind(1, "a");
        std::string keys;
        while (s.step())
            keys += s.text(0);
        EXPECT_EQ(keys, "abc");
        // The same text while it is in use: a statement of its own, and both run.
        auto again = d.c.prepare_kept(kKeys);
        EXPECT_NE(again.raw(), s.raw());
        again.bind(1, "c");
        ASSERT_TRUE(again.step());
        EXPECT_EQ(again.text(0), "c");
    }
}

TEST(ReadTransaction, HoldsOneLockForItsStatementsAndEndsWithThem) {
    zenvik::test::ScratchDatabase d;
    auto other = second_connection(d);
    const auto value = db::in_read_transaction(d.c, [&] {
        EXPECT_EQ(sqlite3_get_autocommit(d.c.raw()), 0);
        const auto before = d.count("SELECT COUNT(*) FROM props");
        // The read lock stays between the statements, so another connection cannot commit meanwhile.
        EXPECT_THROW(put(other, "blocked"), db::SqlError);
        return before;
    });
    EXPECT_GT(value, 0);
    EXPECT_NE(sqlite3_get_autocommit(d.c.raw()), 0);
    EXPECT_NO_THROW(put(other, "after"));

    EXPECT_THROW(db::in_read_transaction(d.c,
                                         [&] {
                                             d.count("SELECT COUNT(*) FROM props");
                                             throw std::runtime_error("failed");
                                         }),
                 std::runtime_error);
    EXPECT_NE(sqlite3_get_autocommit(d.c.raw()), 0);
    EXPECT_NO_THROW(put(other, "after a failure"));

    // Inside a write transaction it runs in that one, which it neither ends nor undoes.
    db::in_transaction(d.c, [&] {
        put(d.c, "outer");
        db::in_read_transaction(
            d.c, [&] { EXPECT_EQ(d.count("SELECT COUNT(*) FROM props WHERE key = 'outer'"), 1); });
        EXPECT_EQ(sqlite3_get_autocommit(d.c.raw()), 0);
    });
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM props WHERE key = 'outer'"), 1);
}

} // namespace
