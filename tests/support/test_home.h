#pragma once
// The home of a test program: HOME and the XDG folders in a temporary folder of the program's own, set
// before anything of the program runs and removed when it ends, so that no test writes into the home of
// the user who runs it. Programs a test starts inherit them; a test program started by another one (a
// death test's child) keeps the home it was given.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace qv::test {

namespace test_home_detail {

inline std::string& madeHome() {
    static std::string path;
    return path;
}

inline pid_t& owner() {
    static pid_t pid = 0;
    return pid;
}

inline void removeMadeHome() {
    const std::string& path = madeHome();
    // Only the process that made the folder removes it, and only the absolute folder it made.
    if (owner() != getpid() || path.size() < 2 || path.front() != '/')
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

} // namespace test_home_detail

// The variable that names the folder; set, it is a home a parent test program made and still owns.
inline constexpr const char* kTestHomeVariable = "QV_TEST_HOME";

inline void useTemporaryHome() {
    if (const char* given = std::getenv(kTestHomeVariable);
        given && given[0] == '/' && std::filesystem::is_directory(given))
        return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        (tmp && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp")) + "/qv-test-home.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("test home");
        std::abort(); // a test without a home of its own would write into the caller's
    }
    const std::string home = pattern;
    const struct {
        const char* name;
        const char* sub;
    } folders[] = {{"XDG_DATA_HOME", "/.local/share"},
                   {"XDG_STATE_HOME", "/.local/state"},
                   {"XDG_CONFIG_HOME", "/.config"},
                   {"XDG_CACHE_HOME", "/.cache"},
                   {"XDG_RUNTIME_DIR", "/runtime"}};
    for (const auto& folder : folders) {
        const std::string path = home + folder.sub;
        std::error_code failed;
        std::filesystem::create_directories(path, failed);
        if (failed) {
            std::fprintf(stderr, "test home: %s: %s\n", path.c_str(), failed.message().c_str());
            std::abort();
        }
        setenv(folder.name, path.c_str(), 1);
    }
    // Programs refuse a runtime folder that others can read.
    chmod((home + "/runtime").c_str(), S_IRWXU);
    setenv("HOME", home.c_str(), 1);
    setenv(kTestHomeVariable, home.c_str(), 1);
    test_home_detail::madeHome() = home;
    test_home_detail::owner() = getpid();
    std::atexit(test_home_detail::removeMadeHome);
}

} // namespace qv::test
