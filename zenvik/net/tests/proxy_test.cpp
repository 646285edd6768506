#include "net/connector.h"
#include "net/proxy.h"

#include "proxy_fakes.h"
#include "short_deadlines.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <future>
#include <string>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::net {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using test::ConnectScript;
using test::EchoServer;
using test::FakeConnectProxy;
using test::FakeSocksProxy;
using test::SilentServer;

// Opens a stream with the connector on a fresh io_context; the error text when it fails.
struct Opened {
    std::optional<std::string> error;
    std::string echoed;
};

// Connects, writes `payload` and reads as many bytes back: the proof that the stream is a real tunnel.
Opened open_and_echo(const Connector& connector, std::string host, std::uint16_t port, std::string payload = "ping") {
    asio::io_context io;
    auto future = asio::co_spawn(
        io,
        [&]() -> asio::awaitable<std::string> {
            tcp::socket socket = co_await connector(host, port);
            co_await asio::async_write(socket, asio::buffer(payload), asio::use_awaitable);
            std::string back(payload.size(), '\0');
            co_await asio::async_read(socket, asio::buffer(back), asio::use_awaitable);
            co_return back;
        },
        asio::use_future);
    io.run();
    Opened out;
    try {
        out.echoed = future.get();
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    return out;
}

std::string proxy(const std::string& scheme, std::uint16_t port, const std::string& userinfo = "") {
    return scheme + "://" + userinfo + "127.0.0.1:" + std::to_string(port);
}

TEST(ProxyUrl, SchemesDefaultPortsAndHosts) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        std::uint16_t port;
    } cases[] = {
        {"socks5h://127.0.0.1", "socks5h", "127.0.0.1", 1080},
        {"SOCKS5H://Proxy.Example:9050", "socks5h", "Proxy.Example", 9050},
        {"socks5://proxy.example", "socks5", "proxy.example", 1080},
        {"http://proxy.example", "http", "proxy.example", 8080},
        {"https://proxy.example", "https", "proxy.example", 443},
        {"http://proxy.example:3128/ignored/path", "http", "proxy.example", 3128},
        {"socks://proxy.example", "socks", "proxy.example", 8080},
        {"socks5h://alice:secret@127.0.0.1:1081", "socks5h", "127.0.0.1", 1081},
        {"http://[::1]:3128", "http", "::1", 3128},
        {"localhost:1080", "", "localhost", 1080},
        {"socks5h://host:", "socks5h", "host", 1080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const ProxyUrl url = parse_proxy_url(c.url);
        EXPECT_EQ(url.scheme, c.scheme);
        EXPECT_EQ(url.host, c.host);
        EXPECT_EQ(url.port, c.port);
    }
}

TEST(ProxyUrl, MalformedAndHostlessUrlsAreRefused) {
    struct Case {
        const char* url;
        const char* error;
    } cases[] = {
        {"/only/a/path", "proxy has no host"},
        {"http://:8080", "proxy has no host"},
        {"socks5h://", "proxy has no host"},
        {"socks5h://user@", "proxy has no host"},
        {"http://host:99999", "invalid proxy URL: the port is not a number from 0 to 65535"},
        {"http://host:80a", "invalid proxy URL: the port is not a number from 0 to 65535"},
        {"ht tp://host", "invalid proxy URL: it holds a space or a control character"},
        {"1http://host", "invalid proxy URL: the scheme is not valid"},
        {"http://[::1", "invalid proxy URL: an IPv6 address without its closing bracket"},
        {"http://[zz]:1", "invalid proxy URL: the IPv6 address is not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        try {
            parse_proxy_url(c.url);
            ADD_FAILURE() << "accepted";
        } catch (const ConnectError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

TEST(ProxyConnector, Socks5hSendsTheNameUnresolvedWithoutCredentials) {
    EchoServer echo;
    FakeSocksProxy socks;
    socks.forward_to(echo.port());
    // Capitals in the scheme, and a user name and password that must not be used.
    for (const std::string scheme : {"socks5h", "SOCKS5H"}) {
        SCOPED_TRACE(scheme);
        const Opened opened =
            open_and_echo(proxy_connector(proxy(scheme, socks.port(), "alice:secret@")), "lwd.example.com", 9067);
        ASSERT_FALSE(opened.error) << *opened.error;
        EXPECT_EQ(opened.echoed, "ping");
    }
    const auto requests = socks.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.methods, std::vector<std::uint8_t>{0});
        EXPECT_EQ(r.address_type, 3);
        EXPECT_EQ(r.target, "lwd.example.com");
        EXPECT_EQ(r.port, 9067);
    }
    EXPECT_EQ(echo.connections(), 2);
}

TEST(ProxyConnector, Socks5ResolvesTheNameHereAndSendsAnAddress) {
    EchoServer echo;
    FakeSocksProxy socks;
    socks.forward_to(echo.port());
    const Opened opened = open_and_echo(proxy_connector(proxy("socks5", socks.port())), "localhost", 443);
    ASSERT_FALSE(opened.error) << *opened.error;
    const auto requests = socks.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].address_type, 3);
    EXPECT_TRUE(requests[0].target == "127.0.0.1" || requests[0].target == "::1") << requests[0].target;
    EXPECT_EQ(requests[0].port, 443);
}

TEST(ProxyConnector, SocksRefusalsAndFaultsReachTheCaller) {
    struct Case {
        const char* name;
        std::function<void(FakeSocksProxy&)> setup;
        const char* error;
    } cases[] = {
        {"refused", [](FakeSocksProxy& p) { p.refuse_with(5); },
         "SOCKS5 proxy refused the connection to lwd.example.com:9067: connection refused (reply 5)"},
        {"ruleset", [](FakeSocksProxy& p) { p.refuse_with(2); },
         "SOCKS5 proxy refused the connection to lwd.example.com:9067: connection not allowed by ruleset (reply 2)"},
        {"authentication", [](FakeSocksProxy& p) { p.require_authentication(); },
         "SOCKS5 proxy requires authentication, which is not offered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSocksProxy socks;
        c.setup(socks);
        const Opened opened = open_and_echo(proxy_connector(proxy("socks5h", socks.port())), "lwd.example.com", 9067);
        ASSERT_TRUE(opened.error);
        EXPECT_EQ(*opened.error, c.error);
    }
}

TEST(ProxyConnector, UnsupportedSchemesAndAnUnreachableProxy) {
    EXPECT_EQ(open_and_echo(proxy_connector("socks://127.0.0.1:1"), "h", 1).error.value_or(""),
              "unsupported proxy scheme: socks");
    EXPECT_EQ(open_and_echo(proxy_connector("socks4://127.0.0.1:1"), "h", 1).error.value_or(""),
              "unsupported proxy scheme: socks4");
    EXPECT_EQ(open_and_echo(proxy_connector("127.0.0.1:1080"), "h", 1).error.value_or(""),
              "unsupported proxy scheme: ");
    EXPECT_EQ(open_and_echo(proxy_connector("/path"), "h", 1).error.value_or(""), "proxy has no host");

    // A port nobody listens on: bound and closed again.
    std::uint16_t closed = 0;
    {
        asio::io_context io;
        tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
        closed = acceptor.local_endpoint().port();
    }
    for (const std::string scheme : {"socks5h", "http"}) {
        const auto error = open_and_echo(proxy_connector(proxy(scheme, closed)), "h", 1).error.value_or("");
        EXPECT_EQ(error.rfind("could not connect to 127.0.0.1:" + std::to_string(closed) + ": ", 0), 0u) << error;
    }
}

TEST(ProxyConnector, HttpAndHttpsSchemesOpenAPlainConnectTunnel) {
    EchoServer echo;
    FakeConnectProxy connect;
    connect.forward_to(echo.port());
    for (const std::string scheme : {"http", "https", "HTTP"}) {
        SCOPED_TRACE(scheme);
        const Opened opened =
            open_and_echo(proxy_connector(proxy(scheme, connect.port(), "bob:pw@")), "zec.example.org", 443);
        ASSERT_FALSE(opened.error) << *opened.error;
        EXPECT_EQ(opened.echoed, "ping");
    }
    for (const auto& head : connect.requests())
        EXPECT_EQ(head, "CONNECT zec.example.org:443 HTTP/1.1\r\nHost: zec.example.org:443\r\n\r\n");
    EXPECT_EQ(connect.requests().size(), 3u);
}

TEST(ProxyConnector, ConnectAnswersAreJudgedByTheirFirstLine) {
    const std::string long_header = "X-Padding: " + std::string(7900, 'a') + "\r\n";
    struct Case {
        const char* name;
        std::string answer;
        bool close;
        std::optional<std::string> error;
    } cases[] = {
        {"407", "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n", true,
         "proxy CONNECT failed: HTTP/1.1 407 Proxy Authentication Required"},
        {"http/1.0 200", "HTTP/1.0 200 OK\r\n\r\n", false, std::nullopt},
        {"299", "HTTP/1.1 299 Fine\r\n\r\n", false, std::nullopt},
        {"300", "HTTP/1.1 300 Multiple\r\n\r\n", true, "proxy CONNECT failed: HTTP/1.1 300 Multiple"},
        {"no status", "HTTP/1.1\r\n\r\n", true, "proxy CONNECT failed: HTTP/1.1"},
        {"status out of range", "HTTP/1.1 70000 Odd\r\n\r\n", true, "proxy CONNECT failed: HTTP/1.1 70000 Odd"},
        {"broken bytes", "HTTP/1.1 502 \xff\xfe\r\n\r\n", true, "proxy CONNECT failed: HTTP/1.1 502 \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"long but terminated", "HTTP/1.1 200 OK\r\n" + long_header + "\r\n", false, std::nullopt},
        {"too large", "HTTP/1.1 200 OK\r\n" + std::string(9000, 'a'), true, "CONNECT response headers too large"},
        {"closed early", "HTTP/1.1 200 OK\r\n", true, "proxy closed connection during CONNECT"},
    };
    EchoServer echo;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConnectProxy connect;
        connect.forward_to(echo.port());
        connect.script(ConnectScript{c.answer, c.close});
        const Opened opened = open_and_echo(proxy_connector(proxy("http", connect.port())), "zec.example.org", 443);
        EXPECT_EQ(opened.error, c.error);
        if (!c.error) {
            EXPECT_EQ(opened.echoed, "ping");
        }
    }
}

TEST(ProxyConnector, BytesTheProxySendsAfterTheConnectHeadBelongToTheTunnel) {
    // A server that speaks first may reach the proxy's answer in the same packet as the head: those bytes
    // are the stream's first ones. The padded head puts the end of the head past the first 256-byte read.
    const std::string padding = "X-Padding: " + std::string(300, 'p') + "\r\n";
    for (const std::string& head : {std::string("HTTP/1.1 200 OK\r\n\r\n"), "HTTP/1.1 200 OK\r\n" + padding + "\r\n"}) {
        SCOPED_TRACE(head.size());
        EchoServer echo;
        FakeConnectProxy connect;
        connect.forward_to(echo.port());
        connect.script(ConnectScript{head + "early bytes", false});
        asio::io_context io;
        auto future = asio::co_spawn(
            io,
            [&]() -> asio::awaitable<std::string> {
                tcp::socket socket = co_await proxy_connector(proxy("http", connect.port()))("zec.example.org", 443);
                std::string early(11, '\0');
                co_await asio::async_read(socket, asio::buffer(early), asio::use_awaitable);
                const std::string payload = "ping";
                co_await asio::async_write(socket, asio::buffer(payload), asio::use_awaitable);
                std::string back(payload.size(), '\0');
                co_await asio::async_read(socket, asio::buffer(back), asio::use_awaitable);
                co_return early + "|" + back;
            },
            asio::use_future);
        io.run();
        EXPECT_EQ(future.get(), "early bytes|ping");
    }
}

TEST(ProxyConnector, AProxyThatAcceptsAndStaysSilentFailsWithinTheHandshakeLimit) {
    const test::ShortDeadlines limits;
    SilentServer silent;
    // socks5 resolves the server here first; an address literal resolves without the network.
    const std::pair<const char*, const char*> cases[] = {
        {"socks5h", "zec.example.org"}, {"socks5", "127.0.0.1"}, {"http", "zec.example.org"}};
    for (const auto& [scheme, host] : cases) {
        SCOPED_TRACE(scheme);
        const Opened opened = open_and_echo(proxy_connector(proxy(scheme, silent.port())), host, 443);
        ASSERT_TRUE(opened.error);
        EXPECT_EQ(*opened.error, "opening " + std::string(host) + ":443 through the proxy took longer than 300 ms");
    }
    EXPECT_EQ(silent.connections(), 3);
}

// A plain TCP connector, for the relay's own behaviour.
Connector direct() {
    return [](std::string host, std::uint16_t port) -> asio::awaitable<tcp::socket> {
        co_return co_await connect_tcp(host, port);
    };
}

std::string through_relay(std::uint16_t port, const std::string& payload) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
    asio::write(socket, asio::buffer(payload));
    std::string back(payload.size(), '\0');
    boost::system::error_code ec;
    const std::size_t n = asio::read(socket, asio::buffer(back), ec);
    back.resize(n);
    return back;
}

TEST(LoopbackRelay, EachConnectionOpensItsOwnUpstreamThroughTheConnector) {
    EchoServer echo;
    FakeSocksProxy socks;
    socks.forward_to(echo.port());
    LoopbackRelay relay(proxy_connector(proxy("socks5h", socks.port())), "lwd.example.com", 9067);
    EXPECT_EQ(relay.address(), "127.0.0.1:" + std::to_string(relay.port()));
    // Larger than one read, so that the copying loops run more than once.
    const std::string big(200000, 'z');
    EXPECT_EQ(through_relay(relay.port(), "first"), "first");
    EXPECT_EQ(through_relay(relay.port(), big), big);
    EXPECT_EQ(relay.accepted(), 2);
    EXPECT_EQ(relay.opened(), 2);
    EXPECT_EQ(echo.connections(), 2);
    ASSERT_EQ(socks.requests().size(), 2u);
    EXPECT_EQ(socks.requests()[1].target, "lwd.example.com");
    EXPECT_FALSE(relay.last_error());
}

TEST(LoopbackRelay, AFailedUpstreamClosesTheConnectionAndKeepsTheReason) {
    FakeSocksProxy socks;
    socks.refuse_with(4);
    LoopbackRelay relay(proxy_connector(proxy("socks5h", socks.port())), "lwd.example.com", 443);
    EXPECT_EQ(through_relay(relay.port(), "hello"), "");
    EXPECT_EQ(relay.opened(), 0);
    EXPECT_EQ(relay.last_error().value_or(""),
              "SOCKS5 proxy refused the connection to lwd.example.com:443: host unreachable (reply 4)");
}

TEST(LoopbackRelay, StopsWithConnectionsStillOpen) {
    EchoServer echo;
    asio::io_context io;
    tcp::socket held(io);
    {
        LoopbackRelay relay(direct(), "127.0.0.1", echo.port());
        held.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), relay.port()));
        asio::write(held, asio::buffer(std::string("x")));
        char c = 0;
        asio::read(held, asio::buffer(&c, 1));
        EXPECT_EQ(c, 'x');
    }
    // The relay is gone, and so is the connection it carried.
    char c = 0;
    boost::system::error_code ec;
    asio::read(held, asio::buffer(&c, 1), ec);
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
}

} // namespace
} // namespace zenvik::net
