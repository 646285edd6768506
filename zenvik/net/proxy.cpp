#include "net/proxy.h"

#include "net/deadline.h"
#include "net/text.h"

// g++ 12 pairs the coroutine frames' own operator delete with the global new after inlining and warns;
// Asio allocates and frees them with the same pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <cctype>
#include <charconv>
#include <vector>

namespace zenvik::net {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

bool valid_scheme(std::string_view s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0])))
        return false;
    for (char ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '+' && ch != '-' && ch != '.')
            return false;
    return true;
}

[[noreturn]] void malformed(std::string_view why) {
    throw ConnectError("invalid proxy URL: " + std::string(why));
}

std::uint16_t default_port(const std::string& scheme) {
    if (scheme == "socks5h" || scheme == "socks5")
        return 1080;
    if (scheme == "https")
        return 443;
    return 8080;
}

std::string endpoint_text(const std::string& host, std::uint16_t port) {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

const char* socks_reply_text(unsigned code) {
    switch (code) {
    case 1: return "general SOCKS server failure";
    case 2: return "connection not allowed by ruleset";
    case 3: return "network unreachable";
    case 4: return "host unreachable";
    case 5: return "connection refused";
    case 6: return "TTL expired";
    case 7: return "command not supported";
    case 8: return "address type not supported";
    default: return "unknown failure";
    }
}

asio::awaitable<void> read_exactly(tcp::socket& socket, void* data, std::size_t size, const char* what) {
    boost::system::error_code ec;
    co_await asio::async_read(socket, asio::buffer(data, size), asio::redirect_error(asio::use_awaitable, ec));
    if (ec == asio::error::eof)
        throw ConnectError(std::string("SOCKS5 proxy closed the connection during ") + what);
    if (ec)
        throw ConnectError(std::string("SOCKS5 ") + what + ": " + ec.message());
}

asio::awaitable<void> write_all(tcp::socket& socket, const std::vector<std::uint8_t>& bytes, const char* what) {
    boost::system::error_code ec;
    co_await asio::async_write(socket, asio::buffer(bytes), asio::redirect_error(asio::use_awaitable, ec));
    if (ec)
        throw ConnectError(std::string(what) + ": " + ec.message());
}

} // namespace

ProxyUrl parse_proxy_url(std::string_view url) {
    for (char ch : url)
        if (static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7f)
            malformed("it holds a space or a control character");
    ProxyUrl out;
    std::string_view rest = url;
    if (const std::size_t sep = url.find("://"); sep != std::string_view::npos) {
        if (!valid_scheme(url.substr(0, sep)))
            malformed("the scheme is not valid");
        out.scheme = lower(url.substr(0, sep));
        rest = url.substr(sep + 3);
    } else if (!url.empty() && url.front() == '/') {
        // Only a path: there is no authority at all.
        throw ConnectError("proxy has no host");
    }
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);

    std::string_view port_text;
    bool has_port = false;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            malformed("an IPv6 address without its closing bracket");
        out.host = std::string(authority.substr(1, close - 1));
        boost::system::error_code ec;
        asio::ip::make_address_v6(out.host, ec);
        if (ec)
            malformed("the IPv6 address is not valid");
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                malformed("characters after the IPv6 address");
            port_text = after.substr(1);
            has_port = true;
        }
    } else {
        const std::size_t colon = authority.find(':');
        out.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            port_text = authority.substr(colon + 1);
            has_port = true;
        }
        if (out.host.find_first_of("[]") != std::string::npos)
            malformed("a bracket in the host");
    }
    if (has_port && !port_text.empty()) {
        unsigned port = 0;
        const char* first = port_text.data();
        const char* last = first + port_text.size();
        const auto res = std::from_chars(first, last, port);
        if (res.ec != std::errc{} || res.ptr != last || port > 65535)
            malformed("the port is not a number from 0 to 65535");
        out.port = static_cast<std::uint16_t>(port);
    } else {
        out.port = default_port(out.scheme);
    }
    if (out.host.empty())
        throw ConnectError("proxy has no host");
    return out;
}

asio::awaitable<tcp::socket> connect_tcp(std::string host, std::uint16_t port) {
    auto executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    boost::system::error_code ec;
    const auto results = co_await resolver.async_resolve(host, std::to_string(port),
                                                         asio::redirect_error(asio::use_awaitable, ec));
    if (ec)
        throw ConnectError("could not resolve " + host + ": " + ec.message());
    if (results.empty())
        throw ConnectError("could not resolve to any address");
    tcp::socket socket(executor);
    boost::system::error_code last;
    for (const auto& entry : results) {
        boost::system::error_code ignored;
        socket.close(ignored);
        co_await socket.async_connect(entry.endpoint(), asio::redirect_error(asio::use_awaitable, last));
        if (!last)
            co_return socket;
    }
    throw ConnectError("could not connect to " + endpoint_text(host, port) + ": " + last.message());
}

asio::awaitable<tcp::socket> socks5_handshake(tcp::socket proxy, std::string target, std::uint16_t port,
                                              bool as_domain) {
    // Greeting: version 5, one method, "no authentication required".
    const std::vector<std::uint8_t> greeting{0x05, 0x01, 0x00};
    co_await write_all(proxy, greeting, "SOCKS5 greeting");
    std::vector<std::uint8_t> choice(2);
    co_await read_exactly(proxy, choice.data(), choice.size(), "the method choice");
    if (choice[0] != 0x05)
        throw ConnectError("SOCKS5 proxy answered with version " + std::to_string(choice[0]));
    if (choice[1] != 0x00)
        throw ConnectError("SOCKS5 proxy requires authentication, which is not offered");

    std::vector<std::uint8_t> request{0x05, 0x01, 0x00};
    if (as_domain) {
        if (target.empty() || target.size() > 255)
            throw ConnectError("SOCKS5 target name must have 1 to 255 bytes");
        request.push_back(0x03);
        request.push_back(static_cast<std::uint8_t>(target.size()));
        request.insert(request.end(), target.begin(), target.end());
    } else {
        boost::system::error_code ec;
        const auto address = asio::ip::make_address(target, ec);
        if (ec)
            throw ConnectError("SOCKS5 target is not an IP address: " + target);
        if (address.is_v4()) {
            request.push_back(0x01);
            const auto bytes = address.to_v4().to_bytes();
            request.insert(request.end(), bytes.begin(), bytes.end());
        } else {
            request.push_back(0x04);
            const auto bytes = address.to_v6().to_bytes();
            request.insert(request.end(), bytes.begin(), bytes.end());
        }
    }
    request.push_back(static_cast<std::uint8_t>(port >> 8));
    request.push_back(static_cast<std::uint8_t>(port & 0xff));
    co_await write_all(proxy, request, "SOCKS5 request");

    std::vector<std::uint8_t> head(4);
    co_await read_exactly(proxy, head.data(), head.size(), "the reply");
    if (head[0] != 0x05)
        throw ConnectError("SOCKS5 proxy answered with version " + std::to_string(head[0]));
    if (head[1] != 0x00)
        throw ConnectError("SOCKS5 proxy refused the connection to " + endpoint_text(target, port) + ": " +
                           socks_reply_text(head[1]) + " (reply " + std::to_string(head[1]) + ")");
    // The bound address and port follow; their length depends on the address type.
    std::size_t rest = 0;
    if (head[3] == 0x01) {
        rest = 4 + 2;
    } else if (head[3] == 0x04) {
        rest = 16 + 2;
    } else if (head[3] == 0x03) {
        std::uint8_t len = 0;
        co_await read_exactly(proxy, &len, 1, "the reply");
        rest = std::size_t{len} + 2;
    } else {
        throw ConnectError("SOCKS5 proxy replied with the unknown address type " + std::to_string(head[3]));
    }
    std::vector<std::uint8_t> bound(rest);
    co_await read_exactly(proxy, bound.data(), bound.size(), "the reply");
    co_return proxy;
}

asio::awaitable<tcp::socket> http_connect(std::string proxy_host, std::uint16_t proxy_port, std::string host,
                                          std::uint16_t port) {
    tcp::socket socket = co_await connect_tcp(proxy_host, proxy_port);
    const std::string target = endpoint_text(host, port);
    const std::string request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n";
    boost::system::error_code ec;
    co_await asio::async_write(socket, asio::buffer(request), asio::redirect_error(asio::use_awaitable, ec));
    if (ec)
        throw ConnectError("CONNECT request: " + ec.message());

    // The answer is looked at before it is taken from the socket, and only its head is taken: bytes the
    // proxy sends after the head already belong to the tunnel and stay in the socket for its reader.
    std::string buffer;
    std::array<char, 256> chunk;
    socket.non_blocking(true);
    for (;;) {
        co_await socket.async_wait(tcp::socket::wait_read, asio::redirect_error(asio::use_awaitable, ec));
        if (ec)
            throw ConnectError("CONNECT response: " + ec.message());
        const std::size_t n = socket.receive(asio::buffer(chunk), tcp::socket::message_peek, ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again)
            continue;
        if (n == 0 && (ec == asio::error::eof || !ec))
            throw ConnectError("proxy closed connection during CONNECT");
        if (ec)
            throw ConnectError("CONNECT response: " + ec.message());
        // The terminator may straddle two reads.
        const std::size_t from = buffer.size() >= 3 ? buffer.size() - 3 : 0;
        const std::size_t before = buffer.size();
        buffer.append(chunk.data(), n);
        const std::size_t end = buffer.find("\r\n\r\n", from);
        const std::size_t take = end == std::string::npos ? n : end + 4 - before;
        buffer.resize(before + take);
        // What was peeked is in the socket: taking it does not wait.
        const std::size_t taken = asio::read(socket, asio::buffer(chunk.data(), take), ec);
        if (ec || taken != take)
            throw ConnectError("CONNECT response: " + (ec ? ec.message() : std::string("short read")));
        if (end != std::string::npos)
            break;
        if (buffer.size() > max_connect_head)
            throw ConnectError("CONNECT response headers too large");
    }
    socket.non_blocking(false);
    const std::string text = utf8_lossy_each_byte(buffer);
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // The second field of the status line, split at white space.
    std::vector<std::string_view> fields;
    std::string_view view = line;
    while (!view.empty()) {
        const std::size_t start = view.find_first_not_of(" \t\v\f\r");
        if (start == std::string_view::npos)
            break;
        view.remove_prefix(start);
        const std::size_t end = view.find_first_of(" \t\v\f\r");
        fields.push_back(view.substr(0, end));
        view.remove_prefix(end == std::string_view::npos ? view.size() : end);
    }
    unsigned status = 0;
    bool readable = false;
    if (fields.size() >= 2) {
        const char* first = fields[1].data();
        const char* last = first + fields[1].size();
        const auto res = std::from_chars(first, last, status);
        readable = res.ec == std::errc{} && res.ptr == last && status <= 65535;
    }
    if (!readable || status < 200 || status > 299)
        throw ConnectError("proxy CONNECT failed: " + line);
    co_return socket;
}

namespace {

asio::awaitable<tcp::socket> open_through(std::string proxy_url, std::string host, std::uint16_t port) {
    const ProxyUrl proxy = parse_proxy_url(proxy_url);
    if (proxy.scheme == "socks5h") {
        tcp::socket socket = co_await connect_tcp(proxy.host, proxy.port);
        co_return co_await socks5_handshake(std::move(socket), host, port, true);
    }
    if (proxy.scheme == "socks5") {
        // The server's name is resolved here, before the proxy is contacted.
        tcp::resolver resolver(co_await asio::this_coro::executor);
        boost::system::error_code ec;
        const auto results = co_await resolver.async_resolve(host, std::to_string(port),
                                                             asio::redirect_error(asio::use_awaitable, ec));
        if (ec)
            throw ConnectError("could not resolve " + host + ": " + ec.message());
        if (results.empty())
            throw ConnectError("could not resolve " + host);
        const std::string address = results.begin()->endpoint().address().to_string();
        tcp::socket socket = co_await connect_tcp(proxy.host, proxy.port);
        co_return co_await socks5_handshake(std::move(socket), address, port, false);
    }
    if (proxy.scheme == "http" || proxy.scheme == "https")
        co_return co_await http_connect(proxy.host, proxy.port, host, port);
    throw ConnectError("unsupported proxy scheme: " + proxy.scheme);
}

// The arguments live in the coroutine's own frame, so the connector may go before the stream is open. A
// proxy that accepts and then says nothing fails the connection after the handshake limit.
asio::awaitable<tcp::socket> connect_through(std::string proxy_url, std::string host, std::uint16_t port) {
    const auto limit = net_deadlines().proxy_handshake;
    const std::string what = "opening " + endpoint_text(host, port) + " through the proxy";
    auto open = open_through(std::move(proxy_url), std::move(host), port);
    try {
        co_return co_await within(std::move(open), limit, what);
    } catch (const DeadlineError& e) {
        throw ConnectError(e.what());
    }
}

} // namespace

Connector proxy_connector(std::string proxy_url) {
    return [proxy_url = std::move(proxy_url)](std::string host, std::uint16_t port) {
        return connect_through(proxy_url, std::move(host), port);
    };
}

} // namespace zenvik::net
