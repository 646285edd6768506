#include "monero_regtest.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qv::test {
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Generous: a loaded machine starts monerod in seconds, an idle one in well under one.
constexpr auto startTimeout = std::chrono::seconds(120);

std::string lastLines(const std::string& file, int count) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string text;
    for (std::size_t i = lines.size() > std::size_t(count) ? lines.size() - count : 0; i < lines.size(); ++i)
        text += lines[i] + "\n";
    return text;
}

nlohmann::json parseAnswer(const LoopbackAnswer& answer, const std::string& what) {
    if (answer.code != 200)
        throw std::runtime_error(what + ": HTTP " + std::to_string(answer.code) + " " + answer.body);
    auto body = nlohmann::json::parse(answer.body, nullptr, false);
    if (body.is_discarded())
        throw std::runtime_error(what + ": not JSON: " + answer.body);
    return body;
}

nlohmann::json jsonRpc(int port, const std::string& method, const nlohmann::json& params) {
    const nlohmann::json request = {{"jsonrpc", "2.0"}, {"id", "0"}, {"method", method}, {"params", params}};
    auto body = parseAnswer(loopbackPost(port, "/json_rpc", request.dump(), 600000), method);
    if (body.contains("error"))
        throw std::runtime_error(method + ": " + body["error"].dump());
    return body["result"];
}

} // namespace

MoneroTempDir::MoneroTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qv-monero-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

MoneroTempDir::~MoneroTempDir() {
    std::error_code error;
    // Only our own folder, made by mkdtemp above.
    if (fs::path(m_path).is_absolute() && m_path.find("/qv-monero-") != std::string::npos) {
        // Unreadable folders made by a test cannot be walked: open them again first.
        for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied,
                                                        error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error))
            if (it->is_directory(error))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(m_path, error);
    }
}

int freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

LoopbackAnswer loopbackPost(int port, const std::string& path, const std::string& body, int timeoutMs) {
    LoopbackAnswer answer;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return answer;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return answer;
    }
    const std::string request = "POST " + path +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                "Connection: close\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        close(fd);
        return answer;
    }
    std::string reply;
    char buffer[65536];
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 200) <= 0)
            continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(n));
        // The peers answer with a length; stop as soon as the whole body is in.
        const auto headerEnd = reply.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
            std::string head = reply.substr(0, headerEnd);
            for (auto& c : head)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const auto length = head.find("content-length:");
            if (length != std::string::npos &&
                reply.size() - headerEnd - 4 >= std::stoul(head.substr(length + 15)))
                break;
        }
    }
    close(fd);
    const auto headerEnd = reply.find("\r\n\r\n");
    if (reply.rfind("HTTP/1.", 0) != 0 || headerEnd == std::string::npos)
        return answer;
    answer.code = std::atoi(reply.c_str() + 9);
    answer.body = reply.substr(headerEnd + 4);
    return answer;
}

// ---- children ----

MoneroChild::~MoneroChild() {
    stop();
}

bool MoneroChild::start(const std::string& program, const std::vector<std::string>& args,
                        const std::string& home, const std::string& logFile) {
    m_log = logFile;
    for (const char* sub : {"", "/.config", "/.cache", "/.local/share", "/.local/state", "/runtime"})
        fs::create_directories(home + sub);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const int out = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        const int in = ::open("/dev/null", O_RDONLY);
        if (in >= 0)
            dup2(in, STDIN_FILENO);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    m_pid = pid;
    return true;
}

std::string MoneroChild::exitReport() {
    if (m_pid <= 0)
        return "not started";
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) != m_pid)
        return {};
    m_pid = -1;
    std::ostringstream report;
    if (WIFEXITED(status))
        report << "exited with " << WEXITSTATUS(status);
    else
        report << "ended by signal " << WTERMSIG(status);
    report << "; last lines of its log:\n" << lastLines(m_log, 20);
    return report.str();
}

void MoneroChild::stop() {
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_pid = -1;
}

namespace {

// Waits until the child answers on its RPC port, or reports why it never will.
bool waitForRpc(MoneroChild& child, int port, const std::string& probePath, const std::string& probeBody,
                std::string& error) {
    const auto deadline = Clock::now() + startTimeout;
    while (Clock::now() < deadline) {
        if (loopbackPost(port, probePath, probeBody, 5000).code == 200)
            return true;
        const std::string report = child.exitReport();
        if (!report.empty()) {
            error = report;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "no answer on port " + std::to_string(port) + " in time";
    return false;
}

// A TLS-only port cannot be asked in plain text: it is ready once it takes connections.
bool waitForPort(MoneroChild& child, int port, std::string& error) {
    const auto deadline = Clock::now() + startTimeout;
    while (Clock::now() < deadline) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        const bool open = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (open)
            return true;
        const std::string report = child.exitReport();
        if (!report.empty()) {
            error = report;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "port " + std::to_string(port) + " not open in time";
    return false;
}

} // namespace

MoneroRegtest::MoneroRegtest(const std::string& folder, bool fromPremined, const MoneroTls* tls) {
    if (fromPremined) {
#ifdef QV_MONERO_PREMINED_CHAIN
        std::error_code error;
        fs::copy(QV_MONERO_PREMINED_CHAIN, folder + "/monerod", fs::copy_options::recursive, error);
        if (error) {
            m_error = std::string("cannot copy the pre-mined chain from ") + QV_MONERO_PREMINED_CHAIN + ": " +
                      error.message();
            return;
        }
#else
        m_error = "this build has no pre-mined chain";
        return;
#endif
    }
    m_rpcPort = freeLoopbackPort();
    const int p2pPort = freeLoopbackPort();
    std::vector<std::string> args = {"--regtest",
                                     "--offline",
                                     "--fixed-difficulty",
                                     "1",
                                     "--no-igd",
                                     "--non-interactive",
                                     "--disable-dns-checkpoints",
                                     "--check-updates",
                                     "disabled",
                                     "--no-zmq",
                                     "--keep-fakechain",
                                     "--data-dir",
                                     folder + "/monerod",
                                     "--rpc-bind-ip",
                                     "127.0.0.1",
                                     "--rpc-bind-port",
                                     std::to_string(m_rpcPort),
                                     "--p2p-bind-ip",
                                     "127.0.0.1",
                                     "--p2p-bind-port",
                                     std::to_string(p2pPort),
                                     "--log-file",
                                     folder + "/monerod.log"};
    if (tls) {
        for (const std::string& arg :
             {std::string("--rpc-ssl"), std::string("enabled"), std::string("--rpc-ssl-certificate"),
              tls->certificateFile, std::string("--rpc-ssl-private-key"), tls->keyFile})
            args.push_back(arg);
    } else {
        // The RPC's own certificate takes long to generate and no plain node needs it.
        args.push_back("--rpc-ssl");
        args.push_back("disabled");
    }
    if (!m_child.start("/usr/bin/monerod", args, folder + "/monerod-home", folder + "/monerod.out")) {
        m_error = "cannot start /usr/bin/monerod";
        return;
    }
    m_started = tls ? waitForPort(m_child, m_rpcPort, m_error)
                    : waitForRpc(m_child, m_rpcPort, "/getinfo", "{}", m_error);
    if (!m_started)
        m_error = "monerod: " + m_error;
}

MoneroRegtest::~MoneroRegtest() = default;

void MoneroRegtest::stop() {
    m_child.stop();
    m_started = false;
}

nlohmann::json MoneroRegtest::rpc(const std::string& method, const nlohmann::json& params) const {
    return jsonRpc(m_rpcPort, method, params);
}

nlohmann::json MoneroRegtest::call(const std::string& path, const nlohmann::json& body) const {
    return parseAnswer(loopbackPost(m_rpcPort, path, body.dump()), path);
}

void MoneroRegtest::generateBlocks(int count, const std::string& address) const {
    rpc("generateblocks", {{"amount_of_blocks", count}, {"wallet_address", address}});
}

bool MoneroRegtest::mineTransaction(const std::string& txid, const std::string& address,
                                    int maxBlocks) const {
    for (int blocks = 0; blocks < maxBlocks; ++blocks) {
        generateBlocks(1, address);
        const nlohmann::json found = call("/get_transactions", {{"txs_hashes", {txid}}});
        if (found.contains("txs") && !found["txs"].empty() && !found["txs"][0].value("in_pool", true))
            return true;
    }
    return false;
}

MoneroWalletRpc::MoneroWalletRpc(const std::string& folder, const std::string& daemonAddress) {
    m_rpcPort = freeLoopbackPort();
    fs::create_directories(folder + "/wallets");
    std::vector<std::string> args = {
        "--disable-rpc-login", "--non-interactive",       "--rpc-bind-ip", "127.0.0.1",
        "--rpc-bind-port",     std::to_string(m_rpcPort), "--wallet-dir",  folder + "/wallets",
        "--log-file",          folder + "/wallet-rpc.log"};
    if (daemonAddress.empty())
        args.push_back("--offline");
    else
        args.insert(args.end(), {"--daemon-address", daemonAddress, "--trusted-daemon"});
    if (!m_child.start("/usr/bin/monero-wallet-rpc", args, folder + "/wallet-rpc-home",
                       folder + "/wallet-rpc.out")) {
        m_error = "cannot start /usr/bin/monero-wallet-rpc";
        return;
    }
    m_started = waitForRpc(m_child, m_rpcPort, "/json_rpc",
                           R"({"jsonrpc":"2.0","id":"0","method":"get_version"})", m_error);
    if (!m_started)
        m_error = "monero-wallet-rpc: " + m_error;
}

nlohmann::json MoneroWalletRpc::rpc(const std::string& method, const nlohmann::json& params) const {
    return jsonRpc(m_rpcPort, method, params);
}

} // namespace qv::test
