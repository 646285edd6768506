#include "net/https_client.h"

#include "engine_https_server.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <set>

namespace zenvik::net {
namespace {

using test::EngineHttpsServer;
using test::ScriptedAnswer;

ScriptedAnswer ok(std::string body) {
    ScriptedAnswer a;
    a.body = std::move(body);
    return a;
}

ScriptedAnswer redirect(unsigned status, std::string location) {
    ScriptedAnswer a;
    a.status = status;
    a.headers = {{"Location", std::move(location)}};
    return a;
}

HttpsFailure failure_of(const HttpsClient& client, const std::string& url) {
    try {
        client.get(url);
    } catch (const HttpsError& e) {
        return e.failure();
    }
    ADD_FAILURE() << url << " did not fail";
    return HttpsFailure::bad_url;
}

TEST(HttpsUrl, ParsesOnlyHttpsUrlsIntoHostPortAndTarget) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        std::uint16_t port;
        const char* target;
    } cases[] = {
        {"https://example.org", true, "example.org", 443, "/"},
        {"HTTPS://Example.ORG/a/b?c=d#frag", true, "example.org", 443, "/a/b?c=d"},
        {"https://127.0.0.1:8443/x.zip", true, "127.0.0.1", 8443, "/x.zip"},
        {"https://[::1]:9/p", true, "::1", 9, "/p"},
        {"https://host?q=1", true, "host", 443, "/?q=1"},
        {"http://example.org/x", false, "", 0, ""},
        {"ftp://example.org/x", false, "", 0, ""},
        {"example.org/x", false, "", 0, ""},
        {"https://", false, "", 0, ""},
        {"https:///path", false, "", 0, ""},
        {"https://user:pw@example.org/", false, "", 0, ""},
        {"https://example.org:/", false, "", 0, ""},
        {"https://example.org:0/", false, "", 0, ""},
        {"https://example.org:65536/", false, "", 0, ""},
        {"https://example.org:44x/", false, "", 0, ""},
        {"https://[::1/", false, "", 0, ""},
        {"https://[nothex]/", false, "", 0, ""},
        {"https://exa mple.org/", false, "", 0, ""},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_https_url(c.url);
        ASSERT_EQ(parsed.has_value(), c.ok) << c.url;
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed->host, c.host) << c.url;
        EXPECT_EQ(parsed->port, c.port) << c.url;
        EXPECT_EQ(parsed->target, c.target) << c.url;
    }
}

TEST(HttpsUrl, ResolvesRedirectLocationsAgainstTheRequestedUrl) {
    struct Case {
        const char* base;
        const char* location;
        const char* expected;
    } cases[] = {
        {"https://a.org/x/y?q", "https://b.org/z", "https://b.org/z"},
        {"https://a.org/x/y?q", "http://b.org/z", "http://b.org/z"},
        {"https://a.org/x/y?q", "//b.org/z", "https://b.org/z"},
        {"https://a.org:8443/x/y?q", "/z", "https://a.org:8443/z"},
        {"https://a.org/x/y?q", "z", "https://a.org/x/z"},
        {"https://a.org", "z", "https://a.org/z"},
        {"https://a.org/x/y", "?n=1", "https://a.org/x/y?n=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve_location(c.base, c.location), c.expected) << c.base << " + " << c.location;
}

TEST(HttpsRoots, TheBuiltInBundleHoldsTheWellKnownPublicRoots) {
    const std::string_view pem = public_roots_pem();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  BIO_free);
    bool isrg = false;
    bool any = false;
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        any = true;
        char name[256];
        X509_NAME_oneline(X509_get_subject_name(cert), name, sizeof name);
        if (std::string_view(name).find("CN = ISRG Root X1") != std::string_view::npos ||
            std::string_view(name).find("CN=ISRG Root X1") != std::string_view::npos)
            isrg = true;
        X509_free(cert);
    }
    EXPECT_TRUE(any);
    EXPECT_TRUE(isrg);
}

class HttpsClientTest : public ::testing::Test {
protected:
    EngineHttpsServer server;
    HttpsClient client{HttpsSettings{}, server.certificate_pem()};
};

TEST_F(HttpsClientTest, GetReturnsStatusHeadersAndBodyAndSendsTheGivenHeaders) {
    ScriptedAnswer answer = ok("archive bytes");
    answer.headers = {{"Content-Type", "application/zip"}, {"X-Extra", "1"}};
    server.answer("/plugin.zip", answer);
    const HttpsResponse r = client.get(server.url("/plugin.zip?v=2"), {{"Accept", "application/zip"}});
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.body, "archive bytes");
    EXPECT_EQ(r.header("content-type"), "application/zip");
    EXPECT_EQ(r.header("x-extra"), "1");
    EXPECT_FALSE(r.header("x-missing"));
    EXPECT_EQ(r.url, server.url("/plugin.zip?v=2"));

    const auto seen = server.received();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/plugin.zip?v=2");
    auto header = [&](const char* name) {
        for (const auto& [k, v] : seen[0].headers)
            if (k == name)
                return v;
        return std::string("<none>");
    };
    EXPECT_EQ(header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(header("Accept"), "application/zip");
}

TEST_F(HttpsClientTest, AnErrorStatusIsAnAnswerNotAFailure) {
    ScriptedAnswer gone;
    gone.status = 410;
    gone.body = "<html>gone</html>";
    server.answer("/gone", gone);
    const HttpsResponse r = client.get(server.url("/gone"));
    EXPECT_EQ(r.status, 410u);
    EXPECT_EQ(r.body, "<html>gone</html>");
    EXPECT_EQ(client.get(server.url("/unknown")).status, 404u);
}

TEST_F(HttpsClientTest, ACertificateNotSignedByATrustedRootIsRefusedBeforeAnyRequest) {
    server.answer("/x", ok("secret"));
    const HttpsClient public_only;
    EXPECT_EQ(failure_of(public_only, server.url("/x")), HttpsFailure::tls);
    // A root of another server does not vouch for this one either.
    EngineHttpsServer other;
    const HttpsClient other_root(HttpsSettings{}, other.certificate_pem());
    EXPECT_EQ(failure_of(other_root, server.url("/x")), HttpsFailure::tls);
    // A trusted certificate for another name: this one is for the address 127.0.0.1 only.
    EXPECT_EQ(failure_of(client, "https://localhost:" + std::to_string(server.port()) + "/x"),
              HttpsFailure::tls);
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(HttpsClientTest, OnlyHttpsUrlsAreFetched) {
    EngineHttpsServer plain(EngineHttpsServer::Mode::http);
    plain.answer("/x", ok("plain"));
    EXPECT_EQ(failure_of(client, plain.url("/x")), HttpsFailure::bad_url);
    EXPECT_EQ(failure_of(client, "not a url"), HttpsFailure::bad_url);
    EXPECT_EQ(plain.connections(), 0);
}

TEST_F(HttpsClientTest, RedirectsAreFollowedWhileTheyStayHttps) {
    server.answer("/a", redirect(302, "/b"));
    server.answer("/b", redirect(308, server.url("/c")));
    server.answer("/c", redirect(301, "d"));
    server.answer("/d", ok("final"));
    const HttpsResponse r = client.get(server.url("/a"));
    EXPECT_EQ(r.body, "final");
    EXPECT_EQ(r.url, server.url("/d"));
    EXPECT_EQ(server.requests(), 4);

    // A redirect status without a location is an answer of its own kind: a failure.
    server.answer("/nowhere", ScriptedAnswer{302, {}, "", false, false});
    EXPECT_EQ(failure_of(client, server.url("/nowhere")), HttpsFailure::redirect);
}

TEST_F(HttpsClientTest, ARedirectToPlainHttpIsRefusedWithoutContactingIt) {
    EngineHttpsServer plain(EngineHttpsServer::Mode::http);
    plain.answer("/x", ok("plain"));
    server.answer("/down", redirect(302, plain.url("/x")));
    server.answer("/scheme-relative", redirect(302, "//127.0.0.1:" + std::to_string(plain.port()) + "/x"));
    EXPECT_EQ(failure_of(client, server.url("/down")), HttpsFailure::redirect);
    EXPECT_EQ(plain.connections(), 0);
    // Scheme-relative keeps https, so it meets a plain server with TLS and fails there, never in clear text.
    EXPECT_EQ(failure_of(client, server.url("/scheme-relative")), HttpsFailure::tls);
    EXPECT_EQ(plain.requests(), 0);
}

TEST_F(HttpsClientTest, CredentialsStayWithTheirOriginAcrossRedirects) {
    EngineHttpsServer elsewhere(server.certificate());
    ASSERT_NE(elsewhere.port(), server.port());
    server.answer("/here", redirect(302, "/also-here"));
    server.answer("/also-here", redirect(302, elsewhere.url("/there")));
    elsewhere.answer("/there", ok("moved"));
    EXPECT_EQ(
        client.get(server.url("/here"), {{"Authorization", "Bearer k"}, {"Cookie", "s=1"}, {"Accept", "*/*"}})
            .body,
        "moved");
    auto names = [](const test::ReceivedRequest& r) {
        std::set<std::string> out;
        for (const auto& [k, v] : r.headers)
            out.insert(k);
        return out;
    };
    const auto here = server.received();
    ASSERT_EQ(here.size(), 2u);
    for (const auto& r : here) {
        EXPECT_TRUE(names(r).count("Authorization")) << r.target;
        EXPECT_TRUE(names(r).count("Cookie")) << r.target;
    }
    const auto there = elsewhere.received();
    ASSERT_EQ(there.size(), 1u);
    EXPECT_FALSE(names(there[0]).count("Authorization"));
    EXPECT_FALSE(names(there[0]).count("Cookie"));
    EXPECT_TRUE(names(there[0]).count("Accept"));
}

TEST_F(HttpsClientTest, RedirectLoopsEndAtTheLimit) {
    server.answer("/loop", redirect(307, "/loop"));
    HttpsSettings settings;
    settings.max_redirects = 3;
    const HttpsClient limited(settings, server.certificate_pem());
    EXPECT_EQ(failure_of(limited, server.url("/loop")), HttpsFailure::redirect);
    EXPECT_EQ(server.requests("/loop"), 4);
}

TEST_F(HttpsClientTest, TheBodyLimitHoldsWithAndWithoutALength) {
    HttpsSettings settings;
    settings.max_body_bytes = 1000;
    const HttpsClient limited(settings, server.certificate_pem());
    for (bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with a length");
        ScriptedAnswer at_limit = ok(std::string(1000, 'a'));
        at_limit.chunked = chunked;
        ScriptedAnswer over = ok(std::string(1001, 'b'));
        over.chunked = chunked;
        server.answer("/at", at_limit);
        server.answer("/over", over);
        EXPECT_EQ(limited.get(server.url("/at")).body.size(), 1000u);
        EXPECT_EQ(failure_of(limited, server.url("/over")), HttpsFailure::body_too_large);
    }
}

TEST_F(HttpsClientTest, AServerThatNeverAnswersTimesOut) {
    ScriptedAnswer stall;
    stall.stall = true;
    server.answer("/stall", stall);
    HttpsSettings settings;
    // Long enough for the handshake on a loaded machine: the request must reach the server before it stalls.
    settings.request_timeout = std::chrono::seconds(2);
    const HttpsClient impatient(settings, server.certificate_pem());
    EXPECT_EQ(failure_of(impatient, server.url("/stall")), HttpsFailure::timeout);
    EXPECT_EQ(server.requests("/stall"), 1);
}

TEST(HttpsClient, ARefusedConnectionIsAConnectFailure) {
    std::uint16_t closed_port;
    {
        EngineHttpsServer gone;
        closed_port = gone.port();
    }
    const HttpsClient client;
    EXPECT_EQ(failure_of(client, "https://127.0.0.1:" + std::to_string(closed_port) + "/"),
              HttpsFailure::connect);
}

TEST(HttpsClient, ExtraRootsWithoutACertificateAreRefused) {
    EXPECT_THROW(HttpsClient(HttpsSettings{}, "not a certificate"), HttpsError);
}

// The engine's plain-HTTP peers (a local node's RPC) are served by the same fake.
TEST(EngineHttpsServerPlain, ServesScriptedAnswersOverPlainHttp) {
    namespace asio = boost::asio;
    namespace http = boost::beast::http;
    EngineHttpsServer plain(EngineHttpsServer::Mode::http);
    plain.answer("/rpc", ok("{\"result\":1}"));
    EXPECT_EQ(plain.url("/rpc"), "http://127.0.0.1:" + std::to_string(plain.port()) + "/rpc");
    EXPECT_TRUE(plain.certificate_pem().empty());
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), plain.port()});
    http::request<http::string_body> request(http::verb::post, "/rpc?x", 11);
    request.set(http::field::host, "127.0.0.1");
    request.body() = "{}";
    request.prepare_payload();
    http::write(socket, request);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    EXPECT_EQ(response.result_int(), 200u);
    EXPECT_EQ(response.body(), "{\"result\":1}");
    ASSERT_EQ(plain.requests("/rpc"), 1);
    EXPECT_EQ(plain.received()[0].method, "POST");
    EXPECT_EQ(plain.connections(), 1);
}

} // namespace
} // namespace zenvik::net
