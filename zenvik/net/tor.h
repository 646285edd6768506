#pragma once
// The process's one Tor client: Debian's `tor` run as a child of the engine with its state and cache in
// the "tor" folder of the engine's data directory, reached over its SOCKS port. Made on first use, kept
// until the process ends; one asynchronous lock lets a single user at a time open a stream (or run a
// whole exchange) through it.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zenvik::net {

struct TorSettings {
    // The program and lines added to its torrc (tests add "DisableNetwork 1").
    std::string program = "tor";
    std::vector<std::string> extra_torrc;
    // How long the child may take to open its control port, and then how long bootstrapping may take.
    std::chrono::milliseconds start_timeout = std::chrono::seconds(60);
    std::chrono::milliseconds bootstrap_timeout = std::chrono::minutes(3);
    // How long opening one stream may take.
    std::chrono::milliseconds stream_timeout = std::chrono::seconds(10);
};
// The settings the next Tor client is made with; a client already made keeps its own.
void set_tor_settings(TorSettings settings);
TorSettings tor_settings();

class TorClient;

// Held while a stream is opened or an exchange runs over Tor; releases the lock when it goes.
class TorLock {
public:
    TorLock() = default;
    TorLock(TorLock&&) noexcept;
    TorLock& operator=(TorLock&&) noexcept;
    ~TorLock();
    TorClient* operator->() const { return m_client; }
    TorClient& operator*() const { return *m_client; }

private:
    friend class TorClient;
    explicit TorLock(TorClient* client) : m_client(client) {}
    TorClient* m_client = nullptr;
};

class TorClient {
public:
    ~TorClient();
    TorClient(const TorClient&) = delete;
    TorClient& operator=(const TorClient&) = delete;

    // Waits for the lock without holding a thread.
    boost::asio::awaitable<TorLock> lock();
    // Opens a stream to (host, port) through Tor, within the stream time-out. Loopback, private and
    // link-local addresses and the name "localhost" are refused before anything is sent. Call it
    // holding the lock.
    boost::asio::awaitable<boost::asio::ip::tcp::socket> open_stream(const TorLock& held, std::string host,
                                                                     std::uint16_t port);
    std::uint16_t socks_port() const;
    // The folder of the child's state and cache.
    const std::string& directory() const;

    // Made only by get_tor_client; the state stays inside the engine's Tor code.
    struct Impl;
    explicit TorClient(std::unique_ptr<Impl> impl);

private:
    friend class TorLock;
    std::unique_ptr<Impl> m_impl;
};

// Makes sure the shared client exists (starting and bootstrapping it if not) and returns it. Fails with
// "Data dir should have been set" before the data directory is set, and with the bootstrap error when
// Tor does not come up; nothing is kept after a failure, so the next call tries again.
boost::asio::awaitable<std::shared_ptr<TorClient>> get_tor_client();
// The shared client if it was made, without making it.
std::shared_ptr<TorClient> existing_tor_client();

// Whether Tor may be asked to reach this host: false for "localhost" (and names below it), loopback,
// private, link-local, unspecified and unique-local addresses.
bool tor_may_reach(const std::string& host);

} // namespace zenvik::net
