#include "coin/client.h"

#include "coin/coin.h"
#include "net/https_client.h"
#include "net/lwd.h"
#include "net/tor.h"
#include "net/uri.h"
#include "net/zebra_client.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <grpcpp/grpcpp.h>

#include <chrono>
#include <mutex>

namespace zenvik::coin {

namespace asio = boost::asio;

namespace {

// The channel library's own limit on one connection attempt ends the wait well before this; it only
// guards against a channel that never settles.
constexpr auto kConnectLimit = std::chrono::seconds(90);

std::shared_ptr<grpc::ChannelCredentials> credentials(bool tls, const ClientOptions& options) {
    if (!tls)
        return grpc::InsecureChannelCredentials();
    grpc::SslCredentialsOptions ssl;
    // The roots built into the engine, never the system's store.
    ssl.pem_root_certs = std::string(net::public_roots_pem());
    if (!options.extra_roots_pem.empty())
        ssl.pem_root_certs += "\n" + options.extra_roots_pem;
    return grpc::SslCredentials(ssl);
}

// Channels to one target share their connections by default; every client here owns its own. A message
// of the server past kMaxServerMessageBytes fails its call.
grpc::ChannelArguments own_connection() {
    grpc::ChannelArguments arguments;
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    arguments.SetMaxReceiveMessageSize(int(kMaxServerMessageBytes));
    return arguments;
}

bool begins_with_https(const std::string& url) {
    return url.rfind("https", 0) == 0;
}

std::uint16_t port_of(const net::Uri& uri) {
    if (uri.port)
        return *uri.port;
    return uri.scheme == "https" ? 443 : 80;
}

std::string host_port(const std::string& host, std::uint16_t port) {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

class TransportError : public bridge::EngineError {
public:
    explicit TransportError(const std::string& cause) : bridge::EngineError("transport error: " + cause) {}
};

// Waits until the channel stands. A channel that fails its connection is asked once more without waiting,
// which gives the channel library's reason for the failure; that request never leaves a channel that is
// down.
asio::awaitable<void> wait_connected(net::lwd::CompactTxStreamerClient& client,
                                     const std::function<std::optional<std::string>()>& connector_failure) {
    auto& channel = *client.channel();
    asio::steady_timer timer(co_await asio::this_coro::executor);
    const auto limit = std::chrono::steady_clock::now() + kConnectLimit;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const auto state = channel.GetState(true);
        if (state == GRPC_CHANNEL_READY)
            co_return;
        if (state == GRPC_CHANNEL_TRANSIENT_FAILURE || state == GRPC_CHANNEL_SHUTDOWN ||
            std::chrono::steady_clock::now() > limit)
            break;
        timer.expires_after(pause);
        co_await timer.async_wait(asio::use_awaitable);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    std::string cause;
    try {
        co_await client.latest_height();
        co_return;
    } catch (const std::exception& e) {
        cause = e.what();
    }
    if (auto failure = connector_failure ? connector_failure() : std::nullopt)
        cause = *failure + " (" + cause + ")";
    throw TransportError(cause);
}

} // namespace

asio::awaitable<std::unique_ptr<net::LwdServer>> connect_direct(std::string url, ClientOptions options) {
    net::lwd::keep_grpc_initialised();
    const auto uri = net::parse_uri(url);
    if (uri.host.empty())
        throw TransportError("the URL " + url + " names no host to connect to");
    // Either spelling of the scheme gets TLS.
    const bool tls = begins_with_https(url) || uri.scheme == "https";
    auto channel = grpc::CreateCustomChannel(host_port(uri.host, port_of(uri)), credentials(tls, options),
                                             own_connection());
    auto client = std::make_unique<net::lwd::CompactTxStreamerClient>(std::move(channel));
    const std::function<std::optional<std::string>()> no_connector;
    co_await wait_connected(*client, no_connector);
    co_return std::move(client);
}

asio::awaitable<std::unique_ptr<net::LwdServer>> connect_over_connector(std::string url, net::Connector connector,
                                                                        ClientOptions options) {
    net::lwd::keep_grpc_initialised();
    const auto uri = net::parse_uri(url);
    if (!uri.has_authority || uri.host.empty())
        throw bridge::EngineError("no host");
    const std::uint16_t port = port_of(uri);
    // As in direct mode: an upper-case scheme must not send the calls in the clear through the relay.
    const bool tls = begins_with_https(url) || uri.scheme == "https";
    auto relay = std::make_shared<net::LoopbackRelay>(std::move(connector), uri.host, port);
    grpc::ChannelArguments arguments = own_connection();
    if (tls)
        arguments.SetSslTargetNameOverride(uri.host);
    auto channel = grpc::CreateCustomChannel(relay->address(), credentials(tls, options), arguments);
    auto client = std::make_unique<net::lwd::CompactTxStreamerClient>(std::move(channel), relay);
    const std::function<std::optional<std::string>()> relay_failure = [relay] { return relay->last_error(); };
    co_await wait_connected(*client, relay_failure);
    co_return std::move(client);
}

// The awaited calls are made as statements of their own: g++ 12 destroys temporaries of a co_await's
// operand twice.
asio::awaitable<std::unique_ptr<net::LwdServer>> connect_over_tor(std::string url, ClientOptions options) {
    // A cold start of Tor takes longer than the channel waits for its first connection, so Tor is made
    // ready before the channel dials; its failure to come up is this call's transport error. An address
    // that Tor refuses starts nothing: the connector turns it down.
    bool wait_for_tor = false;
    try {
        const auto uri = net::parse_uri(url);
        wait_for_tor = uri.has_authority && !uri.host.empty() && net::tor_may_reach(uri.host);
    } catch (const bridge::EngineError&) {
        // The channel's own reading of the URL gives the error.
    }
    std::optional<std::string> not_ready;
    if (wait_for_tor) {
        try {
            auto ready = net::get_tor_client();
            co_await std::move(ready);
        } catch (const std::exception& e) {
            not_ready = e.what();
        }
    }
    if (not_ready)
        throw TransportError(*not_ready);
    auto connect = connect_over_connector(std::move(url), net::tor_connector(), std::move(options));
    co_return co_await std::move(connect);
}

asio::awaitable<std::unique_ptr<net::LwdServer>> connect_over_proxy(std::string url, std::string proxy,
                                                                    ClientOptions options) {
    auto connect = connect_over_connector(std::move(url), net::proxy_connector(std::move(proxy)), std::move(options));
    co_return co_await std::move(connect);
}

namespace {
std::mutex g_admission_mutex;
// Reached through a function so that a library's start-up code can install it before this file's own
// static objects are made.
std::function<void(const Coin&)>& admission() {
    static std::function<void(const Coin&)> admit;
    return admit;
}
} // namespace

void set_server_admission(std::function<void(const Coin&)> admit) {
    std::lock_guard lock(g_admission_mutex);
    admission() = std::move(admit);
}

asio::awaitable<std::unique_ptr<net::LwdServer>> client(Coin c, ClientOptions options) {
    {
        std::function<void(const Coin&)> admit;
        {
            std::lock_guard lock(g_admission_mutex);
            admit = admission();
        }
        if (admit)
            admit(c);
    }
    switch (c.serverType) {
    case 1: {
        // A node is spoken to over JSON-RPC; how it reaches the node (Tor included) is the node client's.
        net::zebra::ZebraOptions zebra;
        zebra.extra_roots_pem = options.extra_roots_pem;
        co_return std::make_unique<net::zebra::ZebraClient>(c.url, c.proxy, std::move(zebra));
    }
    case 0: {
        auto connect = c.useTor             ? connect_over_tor(c.url, std::move(options))
                       : !c.proxy.empty() ? connect_over_proxy(c.url, c.proxy, std::move(options))
                                          : connect_direct(c.url, std::move(options));
        co_return co_await std::move(connect);
    }
    default:
        throw bridge::EngineError("internal error: unknown server type " + std::to_string(c.serverType));
    }
}

} // namespace zenvik::coin
