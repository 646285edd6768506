// The engine's Tor client once it is up, with a stand-in for the tor program that bootstraps at once and
// names a loopback SOCKS5 proxy as its SOCKS port: streams open through it, and the node client switches
// to its route. Each test runs in a process of its own (the Tor client is one per process).

#include "net/connector.h"
#include "net/lwd.h"
#include "net/tor.h"
#include "net/zebra_client.h"

#include "coin/client.h"
#include "coin/settings.h"
#include "engine_https_server.h"
#include "proxy_fakes.h"
#include "temp_dir.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <lwd/service.grpc.pb.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::net {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

template <class T> T run(asio::awaitable<T> task) {
    asio::io_context io;
    auto future = asio::co_spawn(io, std::move(task), asio::use_future);
    io.run();
    return future.get();
}

// Starts the process's Tor client with the stand-in, its SOCKS port `socks_port`; the child gets its HOME
// and XDG folders in the test's own folder.
void start_ready_tor(const test::TempDir& home, std::uint16_t socks_port,
                     std::chrono::milliseconds stream_timeout = std::chrono::seconds(10)) {
    for (const char* sub : {"/.config", "/.cache", "/.local/share", "/.local/state", "/run"})
        std::filesystem::create_directories(home.path() + sub);
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/.config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home.path() + "/.cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home.path() + "/.local/share").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home.path() + "/.local/state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home.path() + "/run").c_str(), 1);
    ::setenv("FAKE_TOR_SOCKS_PORT", std::to_string(socks_port).c_str(), 1);
    coin::init_datadir(home.path() + "/engine");
    TorSettings settings;
    settings.program = QV_TESTS_DIR "/fakes/tor/fake_tor.py";
    settings.bootstrap_timeout = std::chrono::seconds(30);
    settings.stream_timeout = stream_timeout;
    set_tor_settings(settings);
    ASSERT_TRUE(run(get_tor_client()));
}

// Once the process runs Tor, the node client's exchanges go through it (a hand-written HTTP/1.1 exchange
// over the Tor stream), with the host name left for Tor to resolve and the URL's query kept.
TEST(TorReady, TheNodeClientGoesThroughTorOnceItRuns) {
    test::TempDir home;
    test::EngineHttpsServer node(test::EngineHttpsServer::Mode::http);
    node.handle("/rpc", [](const test::ReceivedRequest&) {
        test::ScriptedAnswer answer;
        answer.body = R"({"result": 61, "error": null, "id": "1"})";
        return answer;
    });
    test::FakeSocksProxy socks;
    socks.forward_to(node.port());
    start_ready_tor(home, socks.port());

    zebra::ZebraClient client("http://node.example:8232/rpc?key=a%20b", "");
    EXPECT_EQ(run(client.latest_height()), 61u);
    const auto requests = socks.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].address_type, 3);
    EXPECT_EQ(requests[0].target, "node.example");
    EXPECT_EQ(requests[0].port, 8232);
    const auto received = node.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "/rpc?key=a%20b");
}

// Tor refuses loopback and private addresses, so a node on this machine or the local network is reached
// directly while Tor runs, whichever way its host is written; a named one still goes through Tor.
TEST(TorReady, TheNodeClientReachesALocalNodeDirectlyWhileTorRuns) {
    test::TempDir home;
    test::EngineHttpsServer node(test::EngineHttpsServer::Mode::http);
    node.handle("/", [](const test::ReceivedRequest&) {
        test::ScriptedAnswer answer;
        answer.body = R"({"result": 62, "error": null, "id": "1"})";
        return answer;
    });
    test::FakeSocksProxy socks;
    socks.forward_to(node.port());
    start_ready_tor(home, socks.port());

    const std::string port = std::to_string(node.port());
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        zebra::ZebraClient client("http://" + host + ":" + port + "/", "");
        EXPECT_EQ(run(client.latest_height()), 62u);
    }
    EXPECT_TRUE(socks.requests().empty()) << "no local node went through Tor";
    EXPECT_EQ(node.received().size(), 2u);

    zebra::ZebraClient named("http://node.example:" + port + "/", "");
    EXPECT_EQ(run(named.latest_height()), 62u);
    ASSERT_EQ(socks.requests().size(), 1u);
    EXPECT_EQ(socks.requests()[0].target, "node.example");
}

class TipServer final : public cash::z::wallet::sdk::rpc::CompactTxStreamer::Service {
public:
    grpc::Status GetLatestBlock(grpc::ServerContext*, const cash::z::wallet::sdk::rpc::ChainSpec*,
                                cash::z::wallet::sdk::rpc::BlockId* out) override {
        out->set_height(77);
        return grpc::Status::OK;
    }
};

// In Tor mode the lightwalletd client waits for Tor and then dials through it: the channel's connection
// is a Tor stream to the server's name.
TEST(TorReady, ALightwalletdClientInTorModeReachesItsServerThroughTor) {
    test::TempDir home;
    lwd::keep_grpc_initialised();
    TipServer service;
    int port = 0;
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&service);
    auto server = builder.BuildAndStart();
    test::FakeSocksProxy socks;
    socks.forward_to(static_cast<std::uint16_t>(port));
    start_ready_tor(home, socks.port());

    const std::uint32_t tip = run([]() -> asio::awaitable<std::uint32_t> {
        auto connect = coin::connect_over_tor("http://lightwalletd.example:9067");
        auto client = co_await std::move(connect);
        co_return co_await client->latest_height();
    }());
    EXPECT_EQ(tip, 77u);
    const auto requests = socks.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].target, "lightwalletd.example");
    EXPECT_EQ(requests[0].port, 9067);
    server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(5));
}

// A stream that Tor refuses fails at once with Tor's reason, not after the stream time-out with none.
TEST(TorReady, ARefusedStreamFailsAtOnceWithTheReason) {
    test::TempDir home;
    test::FakeSocksProxy socks;
    socks.refuse_with(4);
    start_ready_tor(home, socks.port(), std::chrono::seconds(20));
    const Connector connector = tor_connector();
    const std::string text = run([&]() -> asio::awaitable<std::string> {
        try {
            co_await connector("lightwalletd.example", 9067);
        } catch (const ConnectError& e) {
            co_return std::string(e.what());
        }
        co_return std::string("connected");
    }());
    EXPECT_EQ(text,
              "Tor could not open a stream to lightwalletd.example:9067: SOCKS5 proxy refused the connection "
              "to lightwalletd.example:9067: host unreachable (reply 4)");
}

// Streams open one at a time under the client's lock: while the first waits for a SOCKS port that says
// nothing, the second has not even connected to it; it does once the first has given up.
TEST(TorReady, TwoStreamsAskedAtOnceOpenOneAfterTheOther) {
    test::TempDir home;
    test::SilentServer socks;
    start_ready_tor(home, socks.port(), std::chrono::milliseconds(400));
    const Connector connector = tor_connector();
    asio::io_context io;
    int at_first_failure = -1;
    std::vector<std::string> texts;
    auto attempt = [&]() -> asio::awaitable<void> {
        try {
            co_await connector("lightwalletd.example", 9067);
            texts.push_back("connected");
        } catch (const ConnectError& e) {
            if (texts.empty())
                at_first_failure = socks.connections();
            texts.push_back(e.what());
        }
    };
    asio::co_spawn(io, attempt(), asio::detached);
    asio::co_spawn(io, attempt(), asio::detached);
    io.run();
    ASSERT_EQ(texts.size(), 2u);
    for (const auto& text : texts)
        EXPECT_EQ(text, "Tor could not open a stream to lightwalletd.example:9067 within 0.4 s");
    EXPECT_EQ(at_first_failure, 1);
    EXPECT_EQ(socks.connections(), 2);
}

} // namespace
} // namespace zenvik::net
