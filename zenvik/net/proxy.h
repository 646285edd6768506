#pragma once
// The proxy side of the connectors: the proxy URL, a SOCKS5 client (RFC 1928, no authentication) and an
// HTTP/1.1 CONNECT client, all on Asio.

#include "net/connector.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace zenvik::net {

struct ProxyUrl {
    // Lower case; empty when the URL has none ("host:port").
    std::string scheme;
    // Without brackets for an IPv6 literal.
    std::string host;
    // The explicit port, else the scheme's default: 1080 for SOCKS5, 443 for https, 8080 otherwise.
    std::uint16_t port = 0;
};
// Throws ConnectError: a malformed URL with the reason, "proxy has no host" for one without a host. User
// name and password are skipped: the proxies are spoken to without credentials.
ProxyUrl parse_proxy_url(std::string_view url);

// A TCP connection to (host, port): the host resolved by the system resolver and each address tried in
// turn. "could not resolve to any address" when there is none, else the last connection error.
boost::asio::awaitable<boost::asio::ip::tcp::socket> connect_tcp(std::string host, std::uint16_t port);

// Runs a SOCKS5 CONNECT over a connection to the proxy, offering only "no authentication". `target` is
// sent as a domain name when `as_domain`, else it must be an IP address literal. Returns the stream after
// the proxy's success reply; throws ConnectError with the proxy's refusal or the protocol fault.
boost::asio::awaitable<boost::asio::ip::tcp::socket> socks5_handshake(boost::asio::ip::tcp::socket proxy,
                                                                      std::string target, std::uint16_t port,
                                                                      bool as_domain);

// Opens an HTTP CONNECT tunnel through the proxy at (proxy_host, proxy_port) to (host, port).
boost::asio::awaitable<boost::asio::ip::tcp::socket> http_connect(std::string proxy_host, std::uint16_t proxy_port,
                                                                  std::string host, std::uint16_t port);

// The largest CONNECT answer head read before giving up.
inline constexpr std::size_t max_connect_head = 8192;

} // namespace zenvik::net
