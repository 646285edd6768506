#pragma once
// Debian's sqlcipher program as the referee of the database files: runs SQL on a file, with or without
// a key, and returns what it printed.

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/wait.h>

namespace zenvik::test {

struct CliResult {
    int status;
    std::string output; // stdout and stderr
};

inline std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// `key` empty: no key statement. The SQL goes in on standard input.
inline CliResult sqlcipher(const std::string& file, const std::string& sql, const std::string& key = {}) {
    std::string script;
    if (!key.empty()) {
        std::string literal = "'";
        for (char c : key)
            literal += c == '\'' ? std::string("''") : std::string(1, c);
        script += "PRAGMA key = " + literal + "';\n";
    }
    script += sql + "\n";
    // The program reads its start-up file from HOME: it gets the database's own temporary folder.
    const std::size_t slash = file.rfind('/');
    const std::string home = slash == std::string::npos || slash == 0 ? std::string(".") : file.substr(0, slash);
    const std::string command = "printf %s " + shell_quote(script) + " | HOME=" + shell_quote(home) +
                                " sqlcipher -batch " + shell_quote(file) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run sqlcipher");
    std::string output;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe))
        output.append(buf.data(), n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

} // namespace zenvik::test
