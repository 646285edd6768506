#pragma once
// How the engine reaches a server when a plain TCP connection will not do (through Tor or a proxy), and
// the loopback relay that lets a library which can only dial TCP addresses (grpc++) use such a way: the
// library dials the relay on 127.0.0.1, and each connection the relay accepts opens its upstream through
// the connector and then carries bytes both ways until either side closes.

#include "bridge/dispatch.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zenvik::net {

// A failure to open a stream (Tor, a proxy, the address rules): the text says why.
class ConnectError : public bridge::EngineError {
public:
    using bridge::EngineError::EngineError;
};

// Opens a byte stream to (host, port) on the executor of the coroutine that awaits it, or throws
// (ConnectError or another bridge::EngineError) with the reason. A connector keeps no state between
// calls: it is called again for every connection.
using Connector =
    std::function<boost::asio::awaitable<boost::asio::ip::tcp::socket>(std::string host, std::uint16_t port)>;

// A connector through the process's one Tor client (created and bootstrapped on its first use); the
// stream opens under the client's lock.
Connector tor_connector();
// A connector through the proxy named by `proxy_url` ("socks5h://", "socks5://", "http://", "https://";
// the scheme in any case); the URL is read on each call, so a bad one fails each connection.
Connector proxy_connector(std::string proxy_url);

class LoopbackRelay {
public:
    // Starts listening on 127.0.0.1 on a free port, with a thread of its own; every accepted connection
    // opens its upstream with `connector(host, port)`.
    LoopbackRelay(Connector connector, std::string host, std::uint16_t port);
    // Stops accepting, closes every open connection and joins the thread.
    ~LoopbackRelay();
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;

    std::uint16_t port() const;
    // "127.0.0.1:<port>", the address to dial.
    std::string address() const;
    // The text of the last connector failure, for the error of a connection that did not stand.
    std::optional<std::string> last_error() const;
    // Connections accepted so far, and upstreams opened by the connector.
    int accepted() const;
    int opened() const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace zenvik::net
