#include "net/tor.h"

#include "net/deadline.h"

#include "coin/settings.h"
#include "net/connector.h"
#include "net/proxy.h"
#include "net/text.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// See proxy.cpp: a false positive of g++ 12 on Asio's coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

extern char** environ;

namespace zenvik::net {
namespace asio = boost::asio;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

std::mutex g_settings_mutex;
TorSettings g_settings;

// The Tor client lives as long as the process, and so does the thread its control connection and its
// start-up run on.
struct TorRuntime {
    TorRuntime() : guard(asio::make_work_guard(io)), thread([this] { io.run(); }) { thread.detach(); }
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> guard;
    std::thread thread;
};
TorRuntime& runtime() {
    static TorRuntime* r = new TorRuntime();
    return *r;
}

// Touched only on the runtime's thread, except `client`, which others read under the mutex.
struct Cell {
    std::mutex mutex;
    std::shared_ptr<TorClient> client;
    bool building = false;
    std::vector<asio::steady_timer*> waiters;
};
Cell& cell() {
    static Cell* c = new Cell();
    return *c;
}

std::string lower(std::string s) {
    for (char& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// A torrc value in double quotes, so that paths with spaces or backslashes survive.
std::string quoted(const std::string& value) {
    std::string out = "\"";
    for (char ch : value) {
        if (ch == '"' || ch == '\\')
            out += '\\';
        out += ch;
    }
    return out + "\"";
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The last notice Tor wrote, for an error that says what it was doing.
std::string last_log_line(const fs::path& log) {
    const std::string text = read_file(log);
    std::size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos)
        return {};
    const std::size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

std::string seconds_text(std::chrono::milliseconds ms) {
    const auto whole = ms.count() / 1000;
    const auto tenth = (ms.count() % 1000) / 100;
    return std::to_string(whole) + (tenth ? "." + std::to_string(tenth) : "") + " s";
}

class Child {
public:
    explicit Child(pid_t pid) : m_pid(pid) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }
    pid_t pid() const { return m_pid; }
    // The exit status if the child ended.
    std::optional<int> exited() {
        if (m_pid <= 0)
            return m_status;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return m_pid <= 0 ? m_status : std::nullopt;
    }
    void stop() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        for (int i = 0; i < 250 && !exited(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }
    void release() { m_pid = -1; }

private:
    pid_t m_pid;
    std::optional<int> m_status;
};

// Tor's notices go to `log` through its standard output: a file name inside the torrc's Log line could not
// hold every path.
std::unique_ptr<Child> spawn_tor(const std::string& program, const fs::path& torrc, const fs::path& defaults,
                                 const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string torrc_text = torrc.string();
    const std::string defaults_text = defaults.string();
    std::vector<std::string> args{program, "-f", torrc_text, "--defaults-torrc", defaults_text};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw bridge::EngineError("cannot start " + program + ": " + std::strerror(rc));
    return std::make_unique<Child>(pid);
}

// One control-port exchange: the reply's lines up to the final one ("250 OK"); anything but 250 fails.
asio::awaitable<std::vector<std::string>> control(tcp::socket& socket, asio::streambuf& buffer,
                                                  const std::string& command) {
    boost::system::error_code ec;
    co_await asio::async_write(socket, asio::buffer(command + "\r\n"), asio::redirect_error(asio::use_awaitable, ec));
    if (ec)
        throw bridge::EngineError("Tor control connection: " + ec.message());
    std::vector<std::string> lines;
    for (;;) {
        co_await asio::async_read_until(socket, buffer, "\r\n", asio::redirect_error(asio::use_awaitable, ec));
        if (ec)
            throw bridge::EngineError("Tor control connection: " + ec.message());
        std::istream in(&buffer);
        std::string line;
        std::getline(in, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() < 4)
            throw bridge::EngineError("Tor control connection: unexpected reply " + line);
        if (line.compare(0, 3, "250") != 0)
            throw bridge::EngineError("Tor refused \"" + command.substr(0, command.find(' ')) + "\": " + line);
        lines.push_back(line.substr(4));
        if (line[3] == ' ')
            co_return lines;
    }
}

std::optional<std::uint16_t> port_of(std::string_view address) {
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    unsigned port = 0;
    for (char ch : address.substr(colon + 1)) {
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            return std::nullopt;
        port = port * 10 + static_cast<unsigned>(ch - '0');
        if (port > 65535)
            return std::nullopt;
    }
    return port == 0 ? std::nullopt : std::optional<std::uint16_t>(static_cast<std::uint16_t>(port));
}

asio::awaitable<void> pause(std::chrono::milliseconds ms) {
    asio::steady_timer timer(co_await asio::this_coro::executor, ms);
    co_await timer.async_wait(asio::use_awaitable);
}

} // namespace

struct TorClient::Impl {
    explicit Impl(asio::any_io_executor executor) : control(executor), lock(executor, 1) {}
    std::unique_ptr<Child> child;
    std::string directory;
    std::uint16_t socks_port = 0;
    std::chrono::milliseconds stream_timeout{10000};
    // Kept open for the life of the client: Tor owns itself to it and exits when it closes.
    tcp::socket control;
    asio::experimental::concurrent_channel<void(boost::system::error_code)> lock;
};

void set_tor_settings(TorSettings settings) {
    std::lock_guard lock(g_settings_mutex);
    g_settings = std::move(settings);
}

TorSettings tor_settings() {
    std::lock_guard lock(g_settings_mutex);
    return g_settings;
}

bool tor_may_reach(const std::string& host_in) {
    std::string host = lower(host_in);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    if (host.empty() || host == "localhost" ||
        (host.size() > 10 && host.compare(host.size() - 10, 10, ".localhost") == 0))
        return false;
    boost::system::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec)
        return true;
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    if (address.is_v4()) {
        const auto b = address.to_v4().to_bytes();
        return !(b[0] == 0 || b[0] == 10 || b[0] == 127 || (b[0] == 169 && b[1] == 254) ||
                 (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168) ||
                 (b[0] == 100 && (b[1] & 0xC0) == 64));
    }
    const auto v6 = address.to_v6();
    const auto b = v6.to_bytes();
    return !(v6.is_loopback() || v6.is_unspecified() || v6.is_link_local() || (b[0] & 0xFE) == 0xFC);
}

TorLock::TorLock(TorLock&& other) noexcept : m_client(other.m_client) {
    other.m_client = nullptr;
}

TorLock& TorLock::operator=(TorLock&& other) noexcept {
    if (this != &other) {
        this->~TorLock();
        m_client = other.m_client;
        other.m_client = nullptr;
    }
    return *this;
}

TorLock::~TorLock() {
    if (m_client)
        m_client->m_impl->lock.try_receive([](boost::system::error_code) {});
}

TorClient::TorClient(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

TorClient::~TorClient() = default;

asio::awaitable<TorLock> TorClient::lock() {
    co_await m_impl->lock.async_send(boost::system::error_code{}, asio::use_awaitable);
    co_return TorLock(this);
}

std::uint16_t TorClient::socks_port() const {
    return m_impl->socks_port;
}

const std::string& TorClient::directory() const {
    return m_impl->directory;
}

asio::awaitable<tcp::socket> TorClient::open_stream(const TorLock& held, std::string host, std::uint16_t port) {
    if (held.m_client != this)
        throw bridge::EngineError("a Tor stream is opened only under the client's lock");
    if (!tor_may_reach(host))
        throw ConnectError("Tor does not connect to local or private addresses: " + host);
    const std::string target = host + ":" + std::to_string(port);
    auto executor = co_await asio::this_coro::executor;
    const std::uint16_t socks = m_impl->socks_port;
    auto attempt = [executor, socks, host, port]() -> asio::awaitable<tcp::socket> {
        tcp::socket socket(executor);
        boost::system::error_code ec;
        co_await socket.async_connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), socks),
                                      asio::redirect_error(asio::use_awaitable, ec));
        if (ec)
            throw ConnectError("Tor's SOCKS port does not answer: " + ec.message());
        boost::system::error_code not_ip;
        std::string name = host;
        if (name.size() > 2 && name.front() == '[' && name.back() == ']')
            name = name.substr(1, name.size() - 2);
        asio::ip::make_address(name, not_ip);
        co_return co_await socks5_handshake(std::move(socket), name, port, static_cast<bool>(not_ip));
    };
    // A refusal ends the wait at once with its reason; only silence waits for the whole time-out.
    auto bounded = within(attempt(), m_impl->stream_timeout, "opening the stream");
    try {
        co_return co_await std::move(bounded);
    } catch (const DeadlineError&) {
        throw ConnectError("Tor could not open a stream to " + target + " within " +
                           seconds_text(m_impl->stream_timeout));
    } catch (const std::exception& e) {
        throw ConnectError("Tor could not open a stream to " + target + ": " + e.what());
    }
}

namespace {

// Starts `tor` with its state and cache in `directory` and waits until it can build circuits.
asio::awaitable<std::unique_ptr<TorClient::Impl>> start_tor(std::string directory, TorSettings settings) {
    auto executor = co_await asio::this_coro::executor;
    const fs::path dir(directory);
    std::error_code fec;
    fs::create_directories(dir, fec);
    if (fec)
        throw bridge::EngineError("cannot create the Tor folder " + directory + ": " + fec.message());
    // Tor insists on a folder only its user can enter.
    ::chmod(dir.c_str(), 0700);
    const fs::path port_file = dir / "control-port";
    const fs::path log = dir / "notices.log";
    const fs::path torrc = dir / "torrc";
    const fs::path defaults = dir / "torrc-defaults";
    fs::remove(port_file, fec);
    fs::remove(log, fec);
    {
        std::ofstream out(torrc, std::ios::trunc);
        out << "DataDirectory " << quoted(directory) << "\n"
            << "CacheDirectory " << quoted(directory) << "\n"
            << "SocksPort 127.0.0.1:auto\n"
            << "ControlPort 127.0.0.1:auto\n"
            << "ControlPortWriteToFile " << quoted(port_file.string()) << "\n"
            << "CookieAuthentication 1\n"
            << "ClientOnly 1\n"
            << "__OwningControllerProcess " << ::getpid() << "\n"
            << "Log notice stdout\n";
        for (const auto& line : settings.extra_torrc)
            out << line << "\n";
        std::ofstream(defaults, std::ios::trunc).flush();
        if (!out.flush())
            throw bridge::EngineError("cannot write " + torrc.string());
    }
    auto child = spawn_tor(settings.program, torrc, defaults, log);
    auto deadline = std::chrono::steady_clock::now() + settings.start_timeout;
    const auto failed = [&](const std::string& why) {
        const std::string last = last_log_line(log);
        return bridge::EngineError(why + (last.empty() ? "" : " (" + last + ")"));
    };

    // The control port, once Tor has opened it.
    std::optional<std::uint16_t> control_port;
    while (!control_port) {
        if (auto status = child->exited())
            throw failed("tor exited while starting, status " + std::to_string(*status));
        const std::string text = read_file(port_file);
        if (const std::size_t at = text.find("PORT="); at != std::string::npos)
            control_port = port_of(text.substr(at + 5, text.find_first_of("\r\n", at) - at - 5));
        if (control_port)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            throw failed("Tor did not start within " + seconds_text(settings.start_timeout));
        co_await pause(std::chrono::milliseconds(50));
    }

    auto impl = std::make_unique<TorClient::Impl>(executor);
    impl->directory = directory;
    impl->stream_timeout = settings.stream_timeout;
    boost::system::error_code ec;
    co_await impl->control.async_connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), *control_port),
                                         asio::redirect_error(asio::use_awaitable, ec));
    if (ec)
        throw failed("cannot reach Tor's control port: " + ec.message());
    asio::streambuf buffer;
    // Tor may announce its control port before its cookie is on disk.
    std::string cookie = read_file(dir / "control_auth_cookie");
    while (cookie.size() != 32) {
        if (auto status = child->exited())
            throw failed("tor exited while starting, status " + std::to_string(*status));
        if (std::chrono::steady_clock::now() >= deadline)
            throw failed("Tor's control cookie is missing");
        co_await pause(std::chrono::milliseconds(50));
        cookie = read_file(dir / "control_auth_cookie");
    }
    co_await control(impl->control, buffer,
                     "AUTHENTICATE " + to_hex(std::span(reinterpret_cast<const std::uint8_t*>(cookie.data()),
                                                        cookie.size())));
    // From here Tor exits as soon as this connection closes, whatever happens to the engine.
    co_await control(impl->control, buffer, "TAKEOWNERSHIP");
    co_await control(impl->control, buffer, "RESETCONF __OwningControllerProcess");
    std::string phase;
    deadline = std::chrono::steady_clock::now() + settings.bootstrap_timeout;
    for (;;) {
        if (auto status = child->exited())
            throw failed("tor exited while bootstrapping, status " + std::to_string(*status));
        for (const auto& line : co_await control(impl->control, buffer, "GETINFO status/bootstrap-phase"))
            if (line.rfind("status/bootstrap-phase=", 0) == 0)
                phase = line.substr(23);
        if (phase.find(" PROGRESS=100 ") != std::string::npos)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            throw bridge::EngineError("Tor did not bootstrap within " + seconds_text(settings.bootstrap_timeout) +
                                      (phase.empty() ? "" : ": " + phase));
        co_await pause(std::chrono::milliseconds(200));
    }
    // Tor opens its SOCKS port only once it may use the network.
    for (const auto& line : co_await control(impl->control, buffer, "GETINFO net/listeners/socks")) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string value = line.substr(eq + 1);
        value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
        if (auto port = port_of(value.substr(0, value.find(' '))))
            impl->socks_port = *port;
    }
    if (impl->socks_port == 0)
        throw failed("Tor opened no SOCKS port");

    impl->child = std::move(child);
    co_return impl;
}

void wake_waiters(Cell& c) {
    for (auto* timer : c.waiters)
        timer->cancel();
}

// Runs on the Tor runtime's one thread, so the cell needs no lock but for `client`.
asio::awaitable<std::shared_ptr<TorClient>> ensure_client(std::string datadir) {
    Cell& c = cell();
    for (;;) {
        {
            std::lock_guard lock(c.mutex);
            if (c.client)
                co_return c.client;
        }
        if (!c.building) {
            c.building = true;
            std::unique_ptr<TorClient::Impl> impl;
            try {
                const bool slash = !datadir.empty() && datadir.back() == '/';
                impl = co_await start_tor(datadir + (slash ? "" : "/") + "tor", tor_settings());
            } catch (...) {
                c.building = false;
                wake_waiters(c);
                throw;
            }
            auto client = std::make_shared<TorClient>(std::move(impl));
            {
                std::lock_guard lock(c.mutex);
                c.client = client;
            }
            c.building = false;
            wake_waiters(c);
            co_return client;
        }
        asio::steady_timer timer(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
        c.waiters.push_back(&timer);
        boost::system::error_code ignored;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        c.waiters.erase(std::remove(c.waiters.begin(), c.waiters.end(), &timer), c.waiters.end());
    }
}

} // namespace

asio::awaitable<std::shared_ptr<TorClient>> get_tor_client() {
    // Checked first: without a data directory nothing is started.
    std::string datadir = coin::require_datadir();
    {
        Cell& c = cell();
        std::lock_guard lock(c.mutex);
        if (c.client)
            co_return c.client;
    }
    co_return co_await asio::co_spawn(runtime().io, ensure_client(std::move(datadir)), asio::use_awaitable);
}

std::shared_ptr<TorClient> existing_tor_client() {
    Cell& c = cell();
    std::lock_guard lock(c.mutex);
    return c.client;
}

namespace {
asio::awaitable<tcp::socket> connect_over_tor(std::string host, std::uint16_t port) {
    // The address rules come before anything else: a refused address never starts Tor.
    if (!tor_may_reach(host))
        throw ConnectError("Tor does not connect to local or private addresses: " + host);
    auto client = co_await get_tor_client();
    TorLock held = co_await client->lock();
    co_return co_await client->open_stream(held, std::move(host), port);
}
} // namespace

Connector tor_connector() {
    return [](std::string host, std::uint16_t port) { return connect_over_tor(std::move(host), port); };
}

} // namespace zenvik::net
