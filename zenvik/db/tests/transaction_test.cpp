// A transaction run inside another: its writes share the outer one's fate, and its failure undoes only its
// own writes.

#include "scratch_database.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using zenvik::db::in_transaction;

TEST(NestedTransaction, FollowsTheOuterTransaction) {
    zenvik::test::ScratchDatabase db;
    const auto put = [&](const char* key) {
        db.c.prepare("INSERT INTO props(key, value) VALUES (?, '1')").bind(1, key).run();
    };
    in_transaction(db.c, [&] {
        put("outer");
        EXPECT_THROW(in_transaction(db.c,
                                    [&] {
                                        put("failed");
                                        throw std::runtime_error("inner");
                                    }),
                     std::runtime_error);
        in_transaction(db.c, [&] { put("inner"); });
    });
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM props WHERE key IN ('outer', 'inner')"), 2);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM props WHERE key = 'failed'"), 0);

    EXPECT_THROW(in_transaction(db.c,
                                [&] {
                                    in_transaction(db.c, [&] { put("undone"); });
                                    throw std::runtime_error("outer");
                                }),
                 std::runtime_error);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM props WHERE key = 'undone'"), 0);
    // The connection is usable afterwards, outside any transaction.
    EXPECT_NE(sqlite3_get_autocommit(db.c.raw()), 0);
}

} // namespace
