#pragma once
// Loopback proxies for the engine's tests, on Asio: a SOCKS5 server and an HTTP CONNECT server that keep
// what each client asked for and, when told to, tunnel every accepted request to one loopback port
// (whatever target was named, so no test ever reaches another host); a TCP echo server to tunnel to; and a
// server that accepts and stays silent.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zenvik::test {

struct SocksRequest {
    std::vector<std::uint8_t> methods; // offered in the greeting
    std::uint8_t address_type = 0;     // 1 IPv4, 3 domain name, 4 IPv6
    std::string target;                // the name, or the address as text
    std::uint16_t port = 0;
};

class FakeSocksProxy {
public:
    FakeSocksProxy();
    ~FakeSocksProxy();
    FakeSocksProxy(const FakeSocksProxy&) = delete;
    FakeSocksProxy& operator=(const FakeSocksProxy&) = delete;

    std::uint16_t port() const;
    // Requests are tunnelled to 127.0.0.1:`port`; without it every request gets reply 5 (refused).
    void forward_to(std::uint16_t port);
    // Refuse each request with this reply code.
    void refuse_with(std::uint8_t reply);
    // Accept no method offered (reply 0xFF).
    void require_authentication();
    std::vector<SocksRequest> requests() const;
    int connections() const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

struct ConnectScript {
    // Written as the answer head; empty means "HTTP/1.1 200 Connection established\r\n\r\n".
    std::string answer;
    // Close right after the answer instead of tunnelling.
    bool close_after_answer = false;
};

class FakeConnectProxy {
public:
    FakeConnectProxy();
    ~FakeConnectProxy();
    FakeConnectProxy(const FakeConnectProxy&) = delete;
    FakeConnectProxy& operator=(const FakeConnectProxy&) = delete;

    std::uint16_t port() const;
    void forward_to(std::uint16_t port);
    void script(ConnectScript script);
    // The request heads received, each up to and including its empty line.
    std::vector<std::string> requests() const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

// Echoes back every byte, on 127.0.0.1.
class EchoServer {
public:
    EchoServer();
    ~EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;
    std::uint16_t port() const;
    int connections() const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

// Accepts every connection on 127.0.0.1, reads what comes and never answers: the server or proxy that
// hangs a client without a time limit.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    std::uint16_t port() const;
    int connections() const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace zenvik::test
