#include "net/https_client.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <vector>

extern "C" {
extern const unsigned char zenvik_public_roots[];
extern const unsigned long zenvik_public_roots_size;
}

namespace zenvik::net {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::string_view public_roots_pem() {
    return {reinterpret_cast<const char*>(zenvik_public_roots), zenvik_public_roots_size};
}

namespace {

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

struct CertificateList {
    std::vector<X509*> certificates;
    CertificateList() = default;
    CertificateList(const CertificateList&) = delete;
    ~CertificateList() {
        for (X509* cert : certificates)
            X509_free(cert);
    }
};

void read_pem_certificates(std::string_view pem, CertificateList& out) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  BIO_free);
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
        out.certificates.push_back(cert);
    ERR_clear_error();
}

// The built-in roots are parsed once per process; each client's store takes its own references.
const CertificateList& public_roots() {
    static const CertificateList* roots = [] {
        auto* list = new CertificateList();
        read_pem_certificates(public_roots_pem(), *list);
        return list;
    }();
    return *roots;
}

void add_certificates(X509_STORE* store, const CertificateList& list) {
    // A certificate already in the store is no error.
    for (X509* cert : list.certificates)
        X509_STORE_add_cert(store, cert);
    ERR_clear_error();
}

bool is_ip_literal(const std::string& host) {
    boost::system::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

bool is_credential(std::string_view header) {
    return iequals(header, "authorization") || iequals(header, "proxy-authorization") ||
           iequals(header, "cookie");
}

bool is_redirect(unsigned status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct Hop {
    unsigned status = 0;
    Headers headers;
    std::string body;
};

[[noreturn]] void fail(HttpsFailure failure, const std::string& what, const boost::system::error_code& ec) {
    throw HttpsError(failure, what + ": " + ec.message());
}

} // namespace

std::optional<std::string> HttpsResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (iequals(key, name))
            return value;
    return std::nullopt;
}

std::optional<HttpsUrl> parse_https_url(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() < scheme.size() || !iequals(url.substr(0, scheme.size()), scheme))
        return std::nullopt;
    for (char ch : url)
        if (static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7f)
            return std::nullopt;
    std::string_view rest = url.substr(scheme.size());
    const std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    std::string_view tail = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    if (authority.find('@') != std::string_view::npos)
        return std::nullopt;

    HttpsUrl out;
    std::optional<std::string_view> port_text;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        out.host = std::string(authority.substr(1, close - 1));
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return std::nullopt;
            port_text = after.substr(1);
        }
        boost::system::error_code ec;
        asio::ip::make_address_v6(out.host, ec);
        if (ec)
            return std::nullopt;
    } else {
        const std::size_t colon = authority.find(':');
        out.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos)
            port_text = authority.substr(colon + 1);
        if (out.host.find_first_of("[]") != std::string::npos)
            return std::nullopt;
    }
    if (out.host.empty())
        return std::nullopt;
    out.host = lower(out.host);
    if (port_text) {
        unsigned port = 0;
        const char* first = port_text->data();
        const char* last = first + port_text->size();
        const auto res = std::from_chars(first, last, port);
        if (port_text->empty() || res.ec != std::errc{} || res.ptr != last || port == 0 || port > 65535)
            return std::nullopt;
        out.port = static_cast<std::uint16_t>(port);
    }
    const std::size_t hash = tail.find('#');
    std::string_view target = tail.substr(0, hash);
    if (target.empty() || target.front() != '/')
        out.target = "/" + std::string(target);
    else
        out.target = std::string(target);
    return out;
}

std::string resolve_location(const std::string& base, std::string_view location) {
    // An absolute URL: a scheme, then a colon.
    const std::size_t colon = location.find(':');
    if (colon != std::string_view::npos && colon > 0 &&
        std::isalpha(static_cast<unsigned char>(location[0]))) {
        const std::string_view scheme = location.substr(0, colon);
        if (std::all_of(scheme.begin(), scheme.end(), [](char ch) {
                return std::isalnum(static_cast<unsigned char>(ch)) || ch == '+' || ch == '-' || ch == '.';
            }))
            return std::string(location);
    }
    const std::size_t scheme_end = base.find("://");
    const std::string scheme = scheme_end == std::string::npos ? "https" : base.substr(0, scheme_end);
    if (location.substr(0, 2) == "//")
        return scheme + ":" + std::string(location);
    const std::size_t authority_start = scheme_end == std::string::npos ? 0 : scheme_end + 3;
    const std::size_t path_start = base.find_first_of("/?#", authority_start);
    const std::string origin = base.substr(0, path_start);
    if (!location.empty() && location.front() == '/')
        return origin + std::string(location);
    std::string path = path_start == std::string::npos ? "/" : base.substr(path_start);
    path = path.substr(0, path.find_first_of("?#"));
    if (location.empty())
        return origin + path;
    if (location.front() == '?')
        return origin + path + std::string(location);
    return origin + path.substr(0, path.rfind('/') + 1) + std::string(location);
}

struct HttpsClient::Tls {
    asio::ssl::context context{asio::ssl::context::tls_client};
};

void trust_public_roots(asio::ssl::context& context, const std::string& extra_roots_pem) {
    SSL_CTX* ctx = context.native_handle();
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    context.set_verify_mode(asio::ssl::verify_peer);
    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    if (public_roots().certificates.empty())
        throw HttpsError(HttpsFailure::tls, "No public root certificates built in");
    add_certificates(store, public_roots());
    if (!extra_roots_pem.empty()) {
        CertificateList extra;
        read_pem_certificates(extra_roots_pem, extra);
        if (extra.certificates.empty())
            throw HttpsError(HttpsFailure::tls, "The extra root certificates hold no certificate");
        add_certificates(store, extra);
    }
}

void verify_host(SSL* ssl, const std::string& host) {
    if (is_ip_literal(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl, host.c_str());
        SSL_set1_host(ssl, host.c_str());
    }
}

HttpsClient::HttpsClient(HttpsSettings settings, std::string extra_roots_pem)
    : m_settings(settings), m_tls(std::make_unique<Tls>()) {
    trust_public_roots(m_tls->context, extra_roots_pem);
}

HttpsClient::~HttpsClient() = default;

namespace {

asio::awaitable<Hop> one_hop(asio::ssl::context& tls, const HttpsSettings& settings, const HttpsUrl& url,
                             const Headers& extra) {
    auto executor = co_await asio::this_coro::executor;
    boost::system::error_code ec;

    tcp::resolver resolver(executor);
    asio::steady_timer resolve_deadline(executor);
    bool resolve_timed_out = false;
    resolve_deadline.expires_after(settings.connect_timeout);
    resolve_deadline.async_wait([&](const boost::system::error_code& wait_ec) {
        if (!wait_ec) {
            resolve_timed_out = true;
            resolver.cancel();
        }
    });
    const auto addresses = co_await resolver.async_resolve(url.host, std::to_string(url.port),
                                                           asio::redirect_error(asio::use_awaitable, ec));
    resolve_deadline.cancel();
    if (resolve_timed_out)
        throw HttpsError(HttpsFailure::timeout, "Timed out resolving " + url.host);
    if (ec)
        fail(HttpsFailure::resolve, "Cannot resolve " + url.host, ec);

    beast::ssl_stream<beast::tcp_stream> stream(executor, tls);
    beast::get_lowest_layer(stream).expires_after(settings.connect_timeout);
    co_await beast::get_lowest_layer(stream).async_connect(addresses,
                                                           asio::redirect_error(asio::use_awaitable, ec));
    if (ec == beast::error::timeout)
        throw HttpsError(HttpsFailure::timeout, "Timed out connecting to " + url.host);
    if (ec)
        fail(HttpsFailure::connect, "Cannot connect to " + url.host, ec);

    verify_host(stream.native_handle(), url.host);
    // One deadline for the handshake, the request and the whole response.
    beast::get_lowest_layer(stream).expires_after(settings.request_timeout);
    co_await stream.async_handshake(asio::ssl::stream_base::client,
                                    asio::redirect_error(asio::use_awaitable, ec));
    if (ec == beast::error::timeout)
        throw HttpsError(HttpsFailure::timeout, "Timed out in the TLS handshake with " + url.host);
    if (ec)
        fail(HttpsFailure::tls, "TLS handshake with " + url.host + " failed", ec);

    http::request<http::empty_body> request(http::verb::get, url.target, 11);
    const bool v6 = url.host.find(':') != std::string::npos;
    std::string host_header = v6 ? "[" + url.host + "]" : url.host;
    if (url.port != 443)
        host_header += ":" + std::to_string(url.port);
    request.set(http::field::host, host_header);
    request.set(http::field::user_agent, "zenvik");
    request.set(http::field::connection, "close");
    for (const auto& [name, value] : extra)
        request.set(name, value);
    co_await http::async_write(stream, request, asio::redirect_error(asio::use_awaitable, ec));
    if (ec == beast::error::timeout)
        throw HttpsError(HttpsFailure::timeout, "Timed out sending the request to " + url.host);
    if (ec)
        fail(HttpsFailure::transfer, "Sending the request to " + url.host + " failed", ec);

    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.header_limit(64 * 1024);
    parser.body_limit(settings.max_body_bytes);
    co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    if (ec == http::error::body_limit)
        throw HttpsError(HttpsFailure::body_too_large, "The response body is larger than " +
                                                           std::to_string(settings.max_body_bytes) +
                                                           " bytes");
    if (ec == beast::error::timeout)
        throw HttpsError(HttpsFailure::timeout, "Timed out reading the response of " + url.host);
    if (ec)
        fail(HttpsFailure::transfer, "Reading the response of " + url.host + " failed", ec);

    beast::get_lowest_layer(stream).socket().close(ec);
    auto& response = parser.get();
    Hop hop;
    hop.status = response.result_int();
    for (const auto& field : response)
        hop.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    hop.body = std::move(response.body());
    co_return hop;
}

} // namespace

asio::awaitable<HttpsResponse> HttpsClient::async_get(std::string url, Headers headers) const {
    std::string current = url;
    std::string first_origin;
    for (int redirects = 0;; ++redirects) {
        const auto parsed = parse_https_url(current);
        if (!parsed)
            throw HttpsError(redirects == 0 ? HttpsFailure::bad_url : HttpsFailure::redirect,
                             redirects == 0 ? "Not an https URL: " + current
                                            : "Redirected to a location that is not https: " + current);

        // Credentials go only to the origin they were meant for, never on to where it redirects.
        Headers hop_headers;
        const std::string origin = parsed->host + ":" + std::to_string(parsed->port);
        if (first_origin.empty())
            first_origin = origin;
        for (const auto& header : headers)
            if (origin == first_origin || !is_credential(header.first))
                hop_headers.push_back(header);
        Hop hop = co_await one_hop(m_tls->context, m_settings, *parsed, hop_headers);

        if (!is_redirect(hop.status)) {
            HttpsResponse response;
            response.status = hop.status;
            response.headers = std::move(hop.headers);
            response.body = std::move(hop.body);
            response.url = current;
            co_return response;
        }
        std::optional<std::string> location;
        for (const auto& [name, value] : hop.headers)
            if (iequals(name, "location")) {
                location = value;
                break;
            }
        if (!location || location->empty())
            throw HttpsError(HttpsFailure::redirect,
                             "Redirect " + std::to_string(hop.status) + " without a location");
        if (redirects >= m_settings.max_redirects)
            throw HttpsError(HttpsFailure::redirect,
                             "More than " + std::to_string(m_settings.max_redirects) + " redirects");
        current = resolve_location(current, *location);
    }
}

HttpsResponse HttpsClient::get(const std::string& url, const Headers& headers) const {
    asio::io_context io;
    std::optional<HttpsResponse> response;
    std::exception_ptr failure;
    asio::co_spawn(io, async_get(url, headers), [&](std::exception_ptr e, HttpsResponse result) {
        if (e)
            failure = e;
        else
            response = std::move(result);
    });
    io.run();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*response);
}

} // namespace zenvik::net
