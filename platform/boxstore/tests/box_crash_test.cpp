#include "box_writer_ops.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qvbox {
namespace {

using State = std::map<std::int64_t, std::string>;

// Runs the writer from `first` on, kills it with SIGKILL once it has acknowledged `target` changes
// (plus a short, varying delay so the kill lands anywhere in a write), and returns every index it
// acknowledged.
std::vector<std::uint64_t> runAndKill(const std::string& dir, const char* mode, std::uint64_t first,
                                      std::size_t target, useconds_t delay) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string firstText = std::to_string(first);
    std::vector<char*> argv{const_cast<char*>(QV_BOX_TEST_WRITER), const_cast<char*>(dir.c_str()),
                            const_cast<char*>(mode), const_cast<char*>(firstText.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, QV_BOX_TEST_WRITER, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    EXPECT_EQ(rc, 0);

    std::vector<std::uint64_t> acked;
    std::string pending;
    bool killed = false;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buf, std::size_t(n));
        std::size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            acked.push_back(std::stoull(pending.substr(0, nl)));
            pending.erase(0, nl + 1);
        }
        if (!killed && acked.size() >= target) {
            ::usleep(delay);
            ::kill(pid, SIGKILL);
            killed = true; // what is still in the pipe was acknowledged before the kill
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended on its own";
    return acked;
}

State readBack(const std::string& dir, bool sealed) {
    BoxStore store(dir);
    auto box = store.openBox("stream", sealed ? std::optional(test::writerKey()) : std::nullopt);
    State out;
    for (const Key& key : box->keys())
        out[std::get<std::int64_t>(key)] = box->get(key)->toText();
    return out;
}

TEST(BoxCrash, AKilledWriterLosesNoAcknowledgedChange) {
    for (const bool sealed : {false, true}) {
        char pattern[] = "/tmp/qvbox-crash-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const std::string dir = pattern;
        State state;
        std::uint64_t next = 0;
        // Each round goes on in the same box the last kill left, so writing after a dropped tail and
        // after an interrupted compaction is covered as well.
        for (int round = 0; round < 8; ++round) {
            const auto acked = runAndKill(dir, sealed ? "sealed" : "plain", next, 40 + 31 * round,
                                          useconds_t(137 * round % 900));
            ASSERT_FALSE(acked.empty());
            for (std::size_t i = 0; i < acked.size(); ++i)
                ASSERT_EQ(acked[i], next + i);
            State expected = state;
            for (std::uint64_t i : acked)
                test::applyOp(expected, test::writerOp(i));
            // The change in flight at the kill may or may not have reached the disk; nothing else may
            // differ.
            State withInFlight = expected;
            const std::uint64_t inFlight = acked.back() + 1;
            test::applyOp(withInFlight, test::writerOp(inFlight));

            const State found = readBack(dir, sealed);
            if (found == expected) {
                next = inFlight;
                state = std::move(expected);
            } else {
                ASSERT_EQ(found, withInFlight) << "round " << round << (sealed ? " sealed" : " plain");
                next = inFlight + 1;
                state = std::move(withInFlight);
            }
        }
        std::filesystem::remove_all(dir);
    }
}

} // namespace
} // namespace qvbox
