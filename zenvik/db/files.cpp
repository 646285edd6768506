#include "db/files.h"

#include "coin/coin.h"
#include "db/sqlite.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zenvik::db {
namespace fs = std::filesystem;

std::vector<std::string> list_db_names(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec)
        throw bridge::EngineError(ec.message());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            throw bridge::EngineError(ec.message());
        const fs::path& p = it->path();
        std::error_code type_ec;
        if (!fs::is_regular_file(p, type_ec)) // follows links
            continue;
        const std::string file = p.filename().string();
        // "x.db" has the extension "db"; ".db" alone has none.
        if (file.size() > 3 && file.compare(file.size() - 3, 3, ".db") == 0) {
            std::string stem = file.substr(0, file.size() - 3);
            if (!wire::is_valid_utf8(stem)) {
                std::string shown;
                for (unsigned char ch : stem)
                    shown += ch < 0x80 ? std::string(1, static_cast<char>(ch)) : std::string("\xEF\xBF\xBD");
                stem = shown;
            }
            names.push_back(stem);
        }
    }
    if (ec)
        throw bridge::EngineError(ec.message());
    return names;
}

std::vector<wire::DbAccountPreview> list_db_accounts(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    try {
        OpenOptions o;
        o.filename = path;
        o.create_if_missing = false;
        Connection c(o);
        auto s = c.prepare("SELECT id_account, name FROM accounts ORDER BY position");
        std::vector<wire::DbAccountPreview> out;
        while (s.step())
            out.push_back({static_cast<std::uint32_t>(s.i64(0)), s.text(1)});
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

namespace {

[[noreturn]] void fail_errno(const std::string& what) {
    throw bridge::EngineError(what + ": " + std::strerror(errno));
}

void fsync_path(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        fail_errno("cannot open " + path);
    const int rc = ::fsync(fd);
    const int saved = errno;
    ::close(fd);
    if (rc != 0) {
        errno = saved;
        fail_errno("cannot flush " + path);
    }
}

// Removes the temporary copy; only an absolute path is ever removed.
void remove_temporary(const std::string& absolute) {
    if (absolute.empty() || absolute.front() != '/')
        return;
    ::unlink(absolute.c_str());
}

} // namespace

void change_db_password(const std::string& path, const std::string& tmp_dir, const std::string& old_password,
                        const std::string& new_password, const std::function<void(int)>& at_step) {
    auto step = [&](int n) {
        if (at_step)
            at_step(n);
    };
    step(1);
    coin::close_pool(path);

    if (tmp_dir.empty() || tmp_dir.front() != '/')
        throw bridge::EngineError("the temporary directory must be an absolute path: \"" + tmp_dir + "\"");
    const std::string parent =
        fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path().string();
    struct stat tmp_st {
    }, db_st{};
    if (::stat(tmp_dir.c_str(), &tmp_st) != 0)
        fail_errno("cannot read " + tmp_dir);
    if (::stat(parent.c_str(), &db_st) != 0)
        fail_errno("cannot read " + parent);
    // A rename replaces the file in one step only within one file system.
    if (tmp_st.st_dev != db_st.st_dev)
        throw bridge::EngineError("the temporary directory " + tmp_dir + " is on another file system than " +
                                  path);

    step(2);
    OpenOptions settings;
    settings.filename = path;
    settings.create_if_missing = false;
    if (!old_password.empty())
        settings.key_literal = quote_literal(old_password);

    const std::string tmp = (tmp_dir.back() == '/' ? tmp_dir : tmp_dir + "/") + "__tmp.db";
    try {
        step(3);
        {
            const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0)
                fail_errno("cannot create " + tmp);
            ::close(fd);
        }
        step(4);
        {
            Connection c(settings);
            step(5);
            c.prepare("ATTACH DATABASE ? AS new_db KEY ?").bind_all(tmp, new_password).run();
            step(6);
            c.prepare("SELECT sqlcipher_export('new_db')").run();
            step(7);
            c.exec("DETACH DATABASE new_db");
        }
        // The copy is on disk before it replaces anything, and the rename is on disk before we return.
        step(8);
        fsync_path(tmp, O_RDONLY);
        if (::rename(tmp.c_str(), path.c_str()) != 0)
            fail_errno("cannot rename " + tmp + " to " + path);
        step(9);
        fsync_path(parent, O_RDONLY | O_DIRECTORY);
    } catch (...) {
        remove_temporary(tmp);
        throw;
    }
}

} // namespace zenvik::db
