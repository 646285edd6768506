#pragma once
// A plain engine database with the whole schema in a folder of the test's own.

#include "db/schema.h"
#include "temp_dir.h"

namespace zenvik::test {

struct ScratchDatabase {
    TempDir dir;
    db::Connection c{[&] {
        db::OpenOptions o;
        o.filename = dir.file("scratch.db");
        return o;
    }()};
    ScratchDatabase() { db::create_schema(c); }
    // The first column of the first row of a query.
    std::int64_t count(const std::string& sql) {
        auto s = c.prepare(sql);
        s.step();
        return s.i64(0);
    }
    // The same with the query's parameters bound in order.
    template <class T, class... Ts> std::int64_t count(const std::string& sql, const T& first, const Ts&... rest) {
        auto s = c.prepare(sql);
        s.bind_all(first, rest...);
        s.step();
        return s.i64(0);
    }
};

} // namespace zenvik::test
