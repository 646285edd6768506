#include "net/connector.h"
#include "net/tor.h"

#include "bridge_harness.h"
#include "coin/client.h"
#include "coin/settings.h"
#include "proxy_fakes.h"
#include "temp_dir.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::net {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

constexpr std::int32_t op_get_tor_client = 78;
constexpr std::int32_t op_init_datadir = 88;

// One folder per test process: the data directory is set once per process, and the tor child gets its
// HOME and XDG folders here rather than the user's.
const test::TempDir& home() {
    static const test::TempDir* dir = [] {
        auto* d = new test::TempDir();
        for (const char* sub : {"/.config", "/.cache", "/.local/share", "/.local/state", "/run"})
            std::filesystem::create_directories(d->path() + sub);
        ::setenv("HOME", d->path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (d->path() + "/.config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (d->path() + "/.cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (d->path() + "/.local/share").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (d->path() + "/.local/state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (d->path() + "/run").c_str(), 1);
        return d;
    }();
    return *dir;
}

std::string datadir() {
    return home().path() + "/engine";
}

// Tor that starts, opens its ports and contacts nobody, so it can never finish bootstrapping.
void offline_tor(std::string program = "tor") {
    TorSettings s;
    s.program = std::move(program);
    s.extra_torrc = {"DisableNetwork 1"};
    s.bootstrap_timeout = std::chrono::seconds(3);
    set_tor_settings(s);
}

template <class T> T run(asio::awaitable<T> task) {
    asio::io_context io;
    auto future = asio::co_spawn(io, std::move(task), asio::use_future);
    io.run();
    return future.get();
}

std::string error_of(asio::awaitable<std::shared_ptr<TorClient>> task) {
    try {
        run(std::move(task));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

std::string read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Whether something listens on the loopback port.
bool listening(std::uint16_t port) {
    asio::io_context io;
    tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), ec);
    return !ec;
}

// Declared first: it needs a process whose data directory is not set yet.
TEST(TorClient, TheOperationBeforeTheDataDirectoryFailsAndALaterOneStartsTor) {
    home();
    ASSERT_FALSE(coin::datadir()) << "run this test in a process of its own";
    offline_tor();
    EXPECT_EQ(test::failure(test::call_async(op_get_tor_client)),
              (std::pair<int, std::string>{1, "Data dir should have been set"}));
    EXPECT_FALSE(existing_tor_client());

    test::success_void(test::call_async(op_init_datadir, test::Args() << datadir()));
    const auto [action, text] = test::failure(test::call_async(op_get_tor_client));
    EXPECT_EQ(action, 1);
    EXPECT_EQ(text.rfind("Tor did not bootstrap within 3 s", 0), 0u) << text;
    EXPECT_FALSE(existing_tor_client());
    // Tor ran with its state in the "tor" folder of the data directory.
    EXPECT_NE(read(datadir() + "/tor/torrc").find("DisableNetwork 1"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(datadir() + "/tor/lock"));
}

std::uint16_t control_port_of_last_run() {
    const std::string text = read(datadir() + "/tor/control-port");
    const std::size_t colon = text.rfind(':');
    return colon == std::string::npos ? 0 : static_cast<std::uint16_t>(std::stoi(text.substr(colon + 1)));
}

TEST(TorClient, AFailedBootstrapKeepsNothingAndEachCallStartsAgain) {
    home();
    coin::init_datadir(datadir());
    offline_tor();
    // While the attempt runs, its child's control port answers; it is written once Tor listens.
    std::uint16_t control = 0;
    bool answered = false;
    std::string first;
    {
        asio::io_context io;
        auto attempt = asio::co_spawn(
            io,
            []() -> asio::awaitable<std::string> {
                try {
                    co_await get_tor_client();
                } catch (const std::exception& e) {
                    co_return std::string(e.what());
                }
                co_return std::string("no error");
            }(),
            asio::use_future);
        // Named, so that the closure the coroutine reads its captures through outlives the run.
        auto watch = [&]() -> asio::awaitable<void> {
            asio::steady_timer timer(io);
            while (control == 0 && attempt.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                timer.expires_after(std::chrono::milliseconds(20));
                co_await timer.async_wait(asio::use_awaitable);
                control = control_port_of_last_run();
            }
            answered = control != 0 && listening(control);
        };
        asio::co_spawn(io, watch(), asio::detached);
        io.run();
        first = attempt.get();
    }
    EXPECT_EQ(first.rfind("Tor did not bootstrap within 3 s", 0), 0u) << first;
    EXPECT_FALSE(existing_tor_client());
    ASSERT_NE(control, 0);
    EXPECT_TRUE(answered);
    // The child of the failed attempt is gone with its ports.
    EXPECT_FALSE(listening(control));

    // The next call reads the settings afresh and starts a new child.
    offline_tor("/nonexistent/tor-program");
    EXPECT_EQ(error_of(get_tor_client()), "cannot start /nonexistent/tor-program: No such file or directory");

    // Callers that arrive while a start is under way wait for it and see its failure too.
    offline_tor();
    asio::io_context io;
    auto both = asio::co_spawn(
        io,
        []() -> asio::awaitable<std::pair<std::string, std::string>> {
            auto attempt = []() -> asio::awaitable<std::string> {
                try {
                    co_await get_tor_client();
                } catch (const std::exception& e) {
                    co_return std::string(e.what());
                }
                co_return std::string("no error");
            };
            auto [a, b] = co_await (attempt() && attempt());
            co_return std::pair{a, b};
        }(),
        asio::use_future);
    io.run();
    const auto [a, b] = both.get();
    EXPECT_EQ(a.rfind("Tor did not bootstrap within 3 s", 0), 0u) << a;
    EXPECT_EQ(b.rfind("Tor did not bootstrap within 3 s", 0), 0u) << b;
    EXPECT_FALSE(existing_tor_client());
}

TEST(TorConnector, LocalAndPrivateServersAreRefusedBeforeTorIsAsked) {
    home();
    coin::init_datadir(datadir());
    offline_tor();
    test::EchoServer server;
    const Connector connector = tor_connector();
    for (const std::string host : {"127.0.0.1", "localhost", "LOCALHOST.", "10.0.0.7", "192.168.1.20", "::1"}) {
        SCOPED_TRACE(host);
        const std::string outcome = run([&]() -> asio::awaitable<std::string> {
            try {
                co_await connector(host, server.port());
            } catch (const ConnectError& e) {
                co_return std::string(e.what());
            }
            co_return std::string("connected");
        }());
        EXPECT_EQ(outcome, "Tor does not connect to local or private addresses: " + host);
    }
    EXPECT_EQ(server.connections(), 0);
    EXPECT_FALSE(existing_tor_client());

    // Through a relay, as grpc++ would dial it: the connection closes and the relay keeps the reason.
    LoopbackRelay relay(tor_connector(), "127.0.0.1", server.port());
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), relay.port()));
    char c = 0;
    boost::system::error_code ec;
    asio::read(socket, asio::buffer(&c, 1), ec);
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
    EXPECT_EQ(relay.last_error().value_or(""), "Tor does not connect to local or private addresses: 127.0.0.1");
    EXPECT_EQ(server.connections(), 0);
}

// A cold Tor start takes longer than a gRPC channel waits for its first connection: in Tor mode the client
// waits for Tor itself, so the call fails with Tor's own reason rather than the channel's, and an address
// Tor refuses never starts it.
TEST(TorClient, ALightwalletdClientInTorModeWaitsForTorBeforeItsChannelDials) {
    home();
    coin::init_datadir(datadir());
    offline_tor();
    auto failure_of = [](std::string url) {
        try {
            run(coin::connect_over_tor(std::move(url)));
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("connected");
    };
    const std::string refused = failure_of("http://127.0.0.1:9067");
    EXPECT_NE(refused.find("Tor does not connect to local or private addresses: 127.0.0.1"), std::string::npos)
        << refused;
    EXPECT_FALSE(existing_tor_client());

    const std::string cold = failure_of("https://lightwalletd.example:9067");
    EXPECT_EQ(cold.rfind("transport error: Tor did not bootstrap within 3 s", 0), 0u) << cold;
    // Nothing of the channel's: it never dialled.
    EXPECT_EQ(cold.find("status:"), std::string::npos) << cold;
    EXPECT_FALSE(existing_tor_client());
}

TEST(TorAddressRules, WhatTorMayBeAskedToReach) {
    struct Case {
        const char* host;
        bool allowed;
    } cases[] = {
        {"lightwalletd.example.com", true},
        {"zecwallet3v5x2kgg.onion", true},
        {"8.8.8.8", true},
        {"2001:db8::1", true},
        {"172.32.0.1", true},
        {"localhost", false},
        {"LocalHost", false},
        {"a.localhost", false},
        {"localhost.", false},
        {"127.0.0.1", false},
        {"127.255.1.2", false},
        {"0.0.0.0", false},
        {"10.20.30.40", false},
        {"172.16.0.1", false},
        {"172.31.255.255", false},
        {"192.168.0.1", false},
        {"169.254.10.10", false},
        {"100.64.0.1", false},
        {"::1", false},
        {"[::1]", false},
        {"::", false},
        {"fe80::1", false},
        {"fd00::5", false},
        {"::ffff:127.0.0.1", false},
        {"::ffff:8.8.4.4", true},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tor_may_reach(c.host), c.allowed) << c.host;
}

} // namespace
} // namespace zenvik::net
