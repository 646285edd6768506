// A password change killed at any of its steps leaves a database that opens with the old or the new
// password and holds its rows. The change runs in a child process that stops at each step until the
// parent lets it go on or kills it there.

#include "db/files.h"
#include "db/sqlite.h"
#include "sqlcipher_cli.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace zenvik::test;
namespace db = zenvik::db;

namespace {

std::optional<std::int64_t> rows_with(const std::string& path, const std::string& password) {
    try {
        db::OpenOptions o;
        o.filename = path;
        o.create_if_missing = false;
        if (!password.empty())
            o.key_literal = db::quote_literal(password);
        db::Connection c(o);
        auto s = c.prepare("SELECT count(*) FROM kept");
        s.step();
        return s.i64(0);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Runs the change in a child; kills it when it reaches `kill_at`. True when the change completed.
bool change_in_child(const std::string& path, const std::string& tmp, const std::string& from,
                     const std::string& to, int kill_at) {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(up[0]);
        ::close(down[1]);
        int code = 0;
        try {
            db::change_db_password(path, tmp, from, to, [&](int step) {
                const unsigned char b = static_cast<unsigned char>(step);
                unsigned char ack;
                if (::write(up[1], &b, 1) != 1 || ::read(down[0], &ack, 1) != 1)
                    ::_exit(3);
            });
        } catch (...) {
            code = 2;
        }
        const unsigned char done = 100;
        if (::write(up[1], &done, 1) != 1)
            code = 3;
        ::_exit(code);
    }
    ::close(up[1]);
    ::close(down[0]);
    bool completed = false;
    unsigned char step;
    while (::read(up[0], &step, 1) == 1) {
        if (step == 100) {
            completed = true;
            break;
        }
        if (step == kill_at) {
            ::kill(pid, SIGKILL);
            break;
        }
        const unsigned char ack = 1;
        if (::write(down[1], &ack, 1) != 1)
            break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(up[0]);
    ::close(down[1]);
    return completed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PasswordChange, AKillAtAnyStepLeavesADatabaseThatOpensWithOneOfThePasswords) {
    const TempDir dir;
    const std::string path = dir.file("zec.v2.db");
    {
        db::OpenOptions o;
        o.filename = path;
        o.key_literal = db::quote_literal("pass0");
        db::Connection c(o);
        c.exec("CREATE TABLE kept(n INTEGER)");
        c.exec("INSERT INTO kept VALUES (1), (2), (3)");
    }
    std::string current = "pass0";
    int completed = 0;
    for (int run = 0; run < 20; ++run) {
        const std::string next = "pass" + std::to_string(run + 1);
        const int kill_at = 1 + run % 10; // steps 1 to 9, and 10: never, the change completes
        const bool done = change_in_child(path, dir.path(), current, next, kill_at);
        EXPECT_EQ(done, kill_at == 10) << "run " << run;
        const auto with_old = rows_with(path, current);
        const auto with_new = rows_with(path, next);
        ASSERT_TRUE(with_old.has_value() != with_new.has_value())
            << "run " << run << ", killed at " << kill_at;
        EXPECT_EQ(with_old.value_or(*with_new), 3) << "run " << run;
        if (with_new) {
            current = next;
            ++completed;
        }
    }
    EXPECT_GE(completed, 2);
    EXPECT_EQ(sqlcipher(path, "SELECT count(*) FROM kept;", current).output, "3\n");
}

} // namespace
