// The server client of a context: which way it reaches a lightwalletd server (directly, through a
// connector's loopback relay, through a proxy or Tor), with TLS where the URL asks for it, against a
// small CompactTxStreamer on 127.0.0.1.

#include "bridge_ops.h"
#include "coin/client.h"
#include "coin/settings.h"
#include "engine_https_server.h"
#include "lwd/messages.h"
#include "net/proxy.h"
#include "proxy_fakes.h"

#include <boost/asio/io_context.hpp>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <mutex>
#include <set>

namespace zenvik::coin {
namespace {

namespace asio = boost::asio;
namespace rpc = cash::z::wallet::sdk::rpc;

class TipService final : public rpc::CompactTxStreamer::Service {
public:
    grpc::Status GetLatestBlock(grpc::ServerContext* context, const rpc::ChainSpec*, rpc::BlockId* out) override {
        std::lock_guard lock(mutex);
        peers.insert(context->peer());
        out->set_height(4242);
        return grpc::Status::OK;
    }
    std::mutex mutex;
    std::set<std::string> peers;
};

const test::LoopbackCertificate& certificate() {
    static const auto made = test::LoopbackCertificate::make();
    return made;
}

struct Server {
    TipService service;
    std::unique_ptr<grpc::Server> server;
    int port = 0;

    explicit Server(bool tls) {
        std::shared_ptr<grpc::ServerCredentials> credentials = grpc::InsecureServerCredentials();
        if (tls) {
            grpc::SslServerCredentialsOptions options;
            options.pem_key_cert_pairs.push_back({certificate().key_pem, certificate().certificate_pem});
            credentials = grpc::SslServerCredentials(options);
        }
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", credentials, &port);
        builder.RegisterService(&service);
        server = builder.BuildAndStart();
    }
    ~Server() { server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(5)); }
    std::size_t peers() {
        std::lock_guard lock(service.mutex);
        return service.peers.size();
    }
};

ClientOptions trusting() {
    return ClientOptions{certificate().certificate_pem};
}

template <typename T> T run(asio::awaitable<T> task) {
    asio::io_context io;
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    asio::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
        failure = e;
        if (!e)
            result = std::move(value);
        done = true;
    });
    while (!done)
        io.run_one();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

// The tip through a fresh client of `c`, or the client's failure text.
std::string tip_of(const wire::Coin& c, ClientOptions options = trusting()) {
    try {
        return std::to_string(run([](wire::Coin c, ClientOptions o) -> asio::awaitable<std::uint32_t> {
            auto connect = client(std::move(c), std::move(o));
            auto server = co_await std::move(connect);
            co_return co_await server->latest_height();
        }(c, std::move(options))));
    } catch (const std::exception& e) {
        return std::string("failed: ") + e.what();
    }
}

std::string tip_over(const std::string& url, net::Connector connector, ClientOptions options = trusting()) {
    try {
        return std::to_string(
            run([](std::string url, net::Connector connector, ClientOptions o) -> asio::awaitable<std::uint32_t> {
                auto connect = connect_over_connector(std::move(url), std::move(connector), std::move(o));
                auto server = co_await std::move(connect);
                co_return co_await server->latest_height();
            }(url, std::move(connector), std::move(options))));
    } catch (const std::exception& e) {
        return std::string("failed: ") + e.what();
    }
}

wire::Coin lwd(const std::string& url) {
    wire::Coin c;
    c.coin = 2;
    return api::coin::coin_set_lwd(c, 0, url);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A connector that records what it was asked for and reaches the given loopback port instead.
struct Recorder {
    std::shared_ptr<std::vector<std::pair<std::string, std::uint16_t>>> asked =
        std::make_shared<std::vector<std::pair<std::string, std::uint16_t>>>();
    net::Connector to(int port) const {
        auto log = asked;
        return [log, port](std::string host, std::uint16_t p) -> asio::awaitable<asio::ip::tcp::socket> {
            log->emplace_back(host, p);
            auto connect = net::connect_tcp("127.0.0.1", static_cast<std::uint16_t>(port));
            co_return co_await std::move(connect);
        };
    }
};

TEST(CoinClient, DirectModeConnectsEagerlyWithTlsForHttpsUrls) {
    Server plain(false), tls(true);
    EXPECT_EQ(tip_of(lwd("http://127.0.0.1:" + std::to_string(plain.port))), "4242");
    EXPECT_EQ(tip_of(lwd("https://127.0.0.1:" + std::to_string(tls.port))), "4242");
    // An upper-case scheme still means TLS.
    EXPECT_EQ(tip_of(lwd("HTTPS://127.0.0.1:" + std::to_string(tls.port))), "4242");

    // Only the built-in roots and the ones handed over are trusted.
    auto text = tip_of(lwd("https://127.0.0.1:" + std::to_string(tls.port)), ClientOptions{});
    EXPECT_TRUE(contains(text, "failed: transport error: ")) << text;
    // TLS against a plain server, and no server at all, fail while connecting.
    text = tip_of(lwd("https://127.0.0.1:" + std::to_string(plain.port)));
    EXPECT_TRUE(contains(text, "failed: transport error: ")) << text;
    Server gone(false);
    const int port = gone.port;
    gone.server->Shutdown();
    gone.server->Wait();
    text = tip_of(lwd("http://127.0.0.1:" + std::to_string(port)));
    EXPECT_TRUE(contains(text, "failed: transport error: ")) << text;
}

TEST(CoinClient, EveryCallOpensItsOwnConnection) {
    Server plain(false);
    const auto c = lwd("http://127.0.0.1:" + std::to_string(plain.port));
    EXPECT_EQ(tip_of(c), "4242");
    EXPECT_EQ(tip_of(c), "4242");
    EXPECT_EQ(plain.peers(), 2u);
}

TEST(CoinClient, UrlsThatCannotBeUsed) {
    struct Case {
        std::string url;
        bool tor;
        std::string failure;
    };
    const std::vector<Case> cases = {
        // An empty URL is stored, and fails when a client is made.
        {"", false, "failed: invalid URI"},
        {"", true, "failed: invalid URI"},
        {"http://exa mple:9067", false, "failed: invalid URI"},
        {"http://127.0.0.1:99999", false, "failed: invalid URI"},
        // A name that starts like an address is not that address.
        {"http://127.0.0.1.example.com:9067", false, "failed: invalid URI"},
        {"http://127.0.0.1.example.com", true, "failed: invalid URI"},
        // A path alone has no host: the connector modes say so, direct mode cannot connect.
        {"/just/a/path", true, "failed: no host"},
        {"/just/a/path", false, "failed: transport error: "},
        {"mailto:someone", true, "failed: no host"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + (c.tor ? " (tor)" : ""));
        auto context = lwd(c.url);
        context.useTor = c.tor;
        EXPECT_EQ(context.url, c.url);
        const auto text = tip_of(context);
        EXPECT_EQ(text.substr(0, c.failure.size()), c.failure) << text;
    }
    auto odd = lwd("http://127.0.0.1:1");
    odd.serverType = 7;
    EXPECT_EQ(tip_of(odd), "failed: internal error: unknown server type 7");
}

TEST(CoinClient, ConnectorModesHandOverTheHostAndTheSchemesPort) {
    Server plain(false), tls(true);
    struct Case {
        std::string url;
        bool tls;
        std::uint16_t port;
    };
    const std::vector<Case> cases = {
        {"https://127.0.0.1", true, 443},
        {"http://127.0.0.1", false, 80},
        {"http://127.0.0.1:443", false, 443},
        {"https://127.0.0.1:9443/", true, 9443},
        {"HTTPS://127.0.0.1", true, 443},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Recorder recorder;
        // TLS is verified against the URL's host, not the relay's loopback address.
        EXPECT_EQ(tip_over(c.url, recorder.to(c.tls ? tls.port : plain.port)), "4242");
        ASSERT_FALSE(recorder.asked->empty());
        EXPECT_EQ(recorder.asked->front(), std::make_pair(std::string("127.0.0.1"), c.port));
        // The other kind of server shows that TLS was (or was not) spoken.
        Recorder wrong;
        EXPECT_TRUE(contains(tip_over(c.url, wrong.to(c.tls ? plain.port : tls.port)), "failed: transport error"));
    }
}

TEST(CoinClient, ProxyModeGoesThroughTheProxyAndTorWinsOverIt) {
    Server plain(false);
    test::FakeSocksProxy socks;
    socks.forward_to(static_cast<std::uint16_t>(plain.port));
    auto c = lwd("http://lightwalletd.example:9067");
    c = api::coin::coin_set_proxy(c, "socks5h://127.0.0.1:" + std::to_string(socks.port()));
    EXPECT_EQ(tip_of(c), "4242");
    auto requests = socks.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].target, "lightwalletd.example");
    EXPECT_EQ(requests[0].port, 9067);

    // The Tor flag wins over the proxy; without a data directory the Tor client refuses to start, and
    // the proxy is never asked.
    ASSERT_FALSE(coin::datadir());
    const int before = socks.connections();
    c.useTor = true;
    const auto text = tip_of(c);
    EXPECT_TRUE(contains(text, "failed: transport error: ")) << text;
    EXPECT_TRUE(contains(text, "Data dir should have been set")) << text;
    EXPECT_EQ(socks.connections(), before);
}

} // namespace
} // namespace zenvik::coin
