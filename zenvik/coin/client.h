#pragma once
// The server client of an engine context: every operation that needs the chain asks for a fresh one and
// drops it at its end; nothing is cached between calls.

#include "bridge_records.h"
#include "net/connector.h"
#include "net/lwd_server.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace zenvik::coin {

using wire::Coin;

// A lightwalletd message past this fails its call: the largest the engine asks for, a raw transaction,
// is at most 2 MB.
inline constexpr std::size_t kMaxServerMessageBytes = 4u << 20;

struct ClientOptions {
    // Further trusted certificates in PEM beside the built-in public roots (the tests' own).
    std::string extra_roots_pem;
};

// A check every connection passes first: it throws to refuse the context's server. None by default; the
// engine built for tests installs one that admits loopback servers only.
void set_server_admission(std::function<void(const Coin&)> admit);

// Opens a client to the context's server: a Zebra node for server type 1; for a lightwalletd server
// (type 0) through Tor when `useTor` is set, else through `proxy` when it is not empty, else directly.
// The context is taken by value: the coroutine may outlive the caller's copy. The connection stands when this returns: a server that cannot be reached fails here. Throws
// bridge::EngineError: the URI parser's reason, "no host", or a transport error with its cause.
boost::asio::awaitable<std::unique_ptr<net::LwdServer>> client(Coin c, ClientOptions options = {});

// The lightwalletd modes that dial through a connector (Tor, a proxy): the channel dials a loopback relay
// whose connections open (host, port) of the URL through `connector`; TLS, for an "https" URL, is still
// verified against the URL's host.
boost::asio::awaitable<std::unique_ptr<net::LwdServer>> connect_over_connector(std::string url, net::Connector connector,
                                                                               ClientOptions options = {});
boost::asio::awaitable<std::unique_ptr<net::LwdServer>> connect_over_tor(std::string url, ClientOptions options = {});
boost::asio::awaitable<std::unique_ptr<net::LwdServer>> connect_over_proxy(std::string url, std::string proxy,
                                                                           ClientOptions options = {});
boost::asio::awaitable<std::unique_ptr<net::LwdServer>> connect_direct(std::string url, ClientOptions options = {});

} // namespace zenvik::coin
