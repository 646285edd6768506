#pragma once
// The engine's HTTPS client: one GET at a time over TLS, verified against the public roots built into the
// engine (plus, for tests only, roots handed to the constructor), with a body size limit, time-outs and
// redirects that never leave HTTPS. Qt-free: `get` blocks the calling thread until the exchange ends,
// `async_get` waits on the caller's executor without holding a thread.

#include "bridge/dispatch.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zenvik::net {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpsResponse {
    unsigned status = 0;
    Headers headers;
    std::string body;
    // The final location after redirects.
    std::string url;

    // The first header of that name (compared without case), if any.
    std::optional<std::string> header(std::string_view name) const;
};

struct HttpsSettings {
    // Name resolution and the TCP connection together.
    std::chrono::milliseconds connect_timeout = std::chrono::seconds(20);
    // The TLS handshake, the request and the whole response of one hop.
    std::chrono::milliseconds request_timeout = std::chrono::seconds(60);
    std::size_t max_body_bytes = 16u << 20;
    int max_redirects = 5;
};

// Why an exchange failed; the text says the same for people.
enum class HttpsFailure {
    bad_url,        // not an https:// URL, or one that does not parse
    resolve,        // the host name has no address
    connect,        // no TCP connection
    tls,            // handshake or certificate refused
    timeout,        // a time-out above ran out
    transfer,       // the connection broke or the response does not parse
    body_too_large, // the body is over the limit
    redirect,       // a redirect without a usable HTTPS location, or too many of them
};

class HttpsError : public bridge::EngineError {
public:
    HttpsError(HttpsFailure failure, const std::string& message)
        : bridge::EngineError(message), m_failure(failure) {}
    HttpsFailure failure() const { return m_failure; }

private:
    HttpsFailure m_failure;
};

// The parts of an https:// URL a request needs.
struct HttpsUrl {
    std::string host; // without brackets for an IPv6 literal
    std::uint16_t port = 443;
    std::string target; // path and query, at least "/"
};
// Nothing for another scheme, user information, an empty host, a bad port or a fragment-only URL.
std::optional<HttpsUrl> parse_https_url(std::string_view url);
// A redirect's Location against the URL it answered: absolute, scheme-relative or path-relative.
std::string resolve_location(const std::string& base, std::string_view location);

class HttpsClient {
public:
    // `extra_roots_pem`: further trusted certificates in PEM, beside the built-in public roots.
    explicit HttpsClient(HttpsSettings settings = {}, std::string extra_roots_pem = {});
    ~HttpsClient();
    HttpsClient(const HttpsClient&) = delete;
    HttpsClient& operator=(const HttpsClient&) = delete;

    // Throws HttpsError. Any status is an answer; only 301, 302, 303, 307 and 308 with a Location are
    // followed, and a redirect to another host or port gets the headers without Authorization,
    // Proxy-Authorization and Cookie.
    HttpsResponse get(const std::string& url, const Headers& headers = {}) const;
    // The same exchange as a coroutine on the executor that awaits it; the client must outlive it.
    boost::asio::awaitable<HttpsResponse> async_get(std::string url, Headers headers = {}) const;

    const HttpsSettings& settings() const { return m_settings; }

private:
    struct Tls;
    HttpsSettings m_settings;
    std::unique_ptr<Tls> m_tls;
};

// The public roots built into the engine, in PEM.
std::string_view public_roots_pem();

// Makes `context` a verifying TLS 1.2+ client context trusting the built-in public roots, and the certificates
// of `extra_roots_pem` beside them. Throws HttpsError when there are no roots or the extra PEM holds none.
void trust_public_roots(boost::asio::ssl::context& context, const std::string& extra_roots_pem = {});
// Sets the name a connection's certificate must carry (an IP literal as an address), and the server name.
void verify_host(SSL* ssl, const std::string& host);

} // namespace zenvik::net
