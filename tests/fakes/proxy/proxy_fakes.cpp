#include "proxy_fakes.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <functional>
#include <thread>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::test {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

// An acceptor on 127.0.0.1 with a thread of its own; each connection runs `serve`.
struct Loop {
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;
    std::atomic<int> connections{0};

    void start(std::function<asio::awaitable<void>(tcp::socket)> serve) {
        const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(tcp::acceptor::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen();
        asio::co_spawn(io, accept(std::move(serve)), asio::detached);
        thread = std::thread([this] { io.run(); });
    }
    asio::awaitable<void> accept(std::function<asio::awaitable<void>(tcp::socket)> serve) {
        for (;;) {
            boost::system::error_code ec;
            tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
            if (ec)
                co_return;
            connections.fetch_add(1);
            asio::co_spawn(io, serve(std::move(socket)), asio::detached);
        }
    }
    void stop() {
        io.stop();
        if (thread.joinable())
            thread.join();
    }
    std::uint16_t port() const { return acceptor.local_endpoint().port(); }
};

asio::awaitable<void> copy(tcp::socket& from, tcp::socket& to) {
    std::vector<char> buffer(16384);
    for (;;) {
        boost::system::error_code ec;
        const std::size_t n =
            co_await from.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, ec));
        if (n > 0)
            co_await asio::async_write(to, asio::buffer(buffer.data(), n), asio::use_awaitable);
        if (ec) {
            boost::system::error_code ignored;
            to.shutdown(tcp::socket::shutdown_send, ignored);
            co_return;
        }
    }
}

asio::awaitable<void> tunnel(tcp::socket client, std::uint16_t port) {
    tcp::socket upstream(client.get_executor());
    boost::system::error_code ec;
    co_await upstream.async_connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port),
                                    asio::redirect_error(asio::use_awaitable, ec));
    if (ec)
        co_return;
    try {
        co_await (copy(client, upstream) && copy(upstream, client));
    } catch (const std::exception&) {
    }
}

} // namespace

struct FakeSocksProxy::Impl {
    Loop loop;
    mutable std::mutex mutex;
    std::vector<SocksRequest> requests;
    std::optional<std::uint16_t> forward;
    std::optional<std::uint8_t> refusal;
    bool auth = false;

    asio::awaitable<void> serve(tcp::socket socket) {
        try {
            SocksRequest request;
            std::vector<std::uint8_t> head(2);
            co_await asio::async_read(socket, asio::buffer(head), asio::use_awaitable);
            if (head[0] != 5)
                co_return;
            request.methods.resize(head[1]);
            co_await asio::async_read(socket, asio::buffer(request.methods), asio::use_awaitable);
            bool auth_needed;
            {
                std::lock_guard lock(mutex);
                auth_needed = auth;
            }
            const bool none_offered =
                std::find(request.methods.begin(), request.methods.end(), 0) != request.methods.end();
            std::vector<std::uint8_t> choice{5, static_cast<std::uint8_t>(auth_needed || !none_offered ? 0xFF : 0)};
            co_await asio::async_write(socket, asio::buffer(choice), asio::use_awaitable);
            if (choice[1] == 0xFF) {
                std::lock_guard lock(mutex);
                requests.push_back(request);
                co_return;
            }
            std::vector<std::uint8_t> req(4);
            co_await asio::async_read(socket, asio::buffer(req), asio::use_awaitable);
            request.address_type = req[3];
            if (req[3] == 1 || req[3] == 4) {
                std::vector<std::uint8_t> addr(req[3] == 1 ? 4 : 16);
                co_await asio::async_read(socket, asio::buffer(addr), asio::use_awaitable);
                if (req[3] == 1) {
                    asio::ip::address_v4::bytes_type b;
                    std::copy(addr.begin(), addr.end(), b.begin());
                    request.target = asio::ip::address_v4(b).to_string();
                } else {
                    asio::ip::address_v6::bytes_type b;
                    std::copy(addr.begin(), addr.end(), b.begin());
                    request.target = asio::ip::address_v6(b).to_string();
                }
            } else if (req[3] == 3) {
                std::vector<std::uint8_t> len(1);
                co_await asio::async_read(socket, asio::buffer(len), asio::use_awaitable);
                request.target.resize(len[0]);
                co_await asio::async_read(socket, asio::buffer(request.target), asio::use_awaitable);
            } else {
                co_return;
            }
            std::vector<std::uint8_t> port(2);
            co_await asio::async_read(socket, asio::buffer(port), asio::use_awaitable);
            request.port = static_cast<std::uint16_t>(port[0] << 8 | port[1]);
            std::optional<std::uint16_t> to;
            std::uint8_t reply = 5;
            {
                std::lock_guard lock(mutex);
                requests.push_back(request);
                to = forward;
                if (refusal)
                    reply = *refusal;
                else if (forward)
                    reply = 0;
            }
            // The bound address is reported as a domain name, so a client must read by its length.
            std::vector<std::uint8_t> answer{5, reply, 0, 3, 9};
            for (char ch : std::string("localhost"))
                answer.push_back(static_cast<std::uint8_t>(ch));
            answer.push_back(0);
            answer.push_back(0);
            co_await asio::async_write(socket, asio::buffer(answer), asio::use_awaitable);
            if (reply == 0 && to)
                co_await tunnel(std::move(socket), *to);
        } catch (const std::exception&) {
        }
    }
};

FakeSocksProxy::FakeSocksProxy() : m_impl(std::make_shared<Impl>()) {
    Impl* impl = m_impl.get();
    m_impl->loop.start([impl](tcp::socket s) { return impl->serve(std::move(s)); });
}
FakeSocksProxy::~FakeSocksProxy() {
    m_impl->loop.stop();
}
std::uint16_t FakeSocksProxy::port() const {
    return m_impl->loop.port();
}
void FakeSocksProxy::forward_to(std::uint16_t port) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->forward = port;
}
void FakeSocksProxy::refuse_with(std::uint8_t reply) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->refusal = reply;
}
void FakeSocksProxy::require_authentication() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->auth = true;
}
std::vector<SocksRequest> FakeSocksProxy::requests() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->requests;
}
int FakeSocksProxy::connections() const {
    return m_impl->loop.connections.load();
}

struct FakeConnectProxy::Impl {
    Loop loop;
    mutable std::mutex mutex;
    std::vector<std::string> requests;
    std::optional<std::uint16_t> forward;
    ConnectScript script;

    asio::awaitable<void> serve(tcp::socket socket) {
        try {
            std::string head;
            std::vector<char> chunk(512);
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
                const std::size_t n = co_await socket.async_read_some(asio::buffer(chunk), asio::use_awaitable);
                head.append(chunk.data(), n);
            }
            ConnectScript s;
            std::optional<std::uint16_t> to;
            {
                std::lock_guard lock(mutex);
                requests.push_back(head.substr(0, head.find("\r\n\r\n") + 4));
                s = script;
                to = forward;
            }
            const std::string answer = s.answer.empty() ? "HTTP/1.1 200 Connection established\r\n\r\n" : s.answer;
            co_await asio::async_write(socket, asio::buffer(answer), asio::use_awaitable);
            if (s.close_after_answer || !to)
                co_return;
            co_await tunnel(std::move(socket), *to);
        } catch (const std::exception&) {
        }
    }
};

FakeConnectProxy::FakeConnectProxy() : m_impl(std::make_shared<Impl>()) {
    Impl* impl = m_impl.get();
    m_impl->loop.start([impl](tcp::socket s) { return impl->serve(std::move(s)); });
}
FakeConnectProxy::~FakeConnectProxy() {
    m_impl->loop.stop();
}
std::uint16_t FakeConnectProxy::port() const {
    return m_impl->loop.port();
}
void FakeConnectProxy::forward_to(std::uint16_t port) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->forward = port;
}
void FakeConnectProxy::script(ConnectScript script) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->script = std::move(script);
}
std::vector<std::string> FakeConnectProxy::requests() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->requests;
}

struct EchoServer::Impl {
    Loop loop;
    static asio::awaitable<void> serve(tcp::socket socket) {
        std::vector<char> buffer(16384);
        for (;;) {
            boost::system::error_code ec;
            const std::size_t n =
                co_await socket.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, ec));
            if (n > 0)
                co_await asio::async_write(socket, asio::buffer(buffer.data(), n),
                                           asio::redirect_error(asio::use_awaitable, ec));
            if (ec)
                co_return;
        }
    }
};

EchoServer::EchoServer() : m_impl(std::make_shared<Impl>()) {
    m_impl->loop.start([](tcp::socket s) { return Impl::serve(std::move(s)); });
}
EchoServer::~EchoServer() {
    m_impl->loop.stop();
}
std::uint16_t EchoServer::port() const {
    return m_impl->loop.port();
}
int EchoServer::connections() const {
    return m_impl->loop.connections.load();
}

struct SilentServer::Impl {
    Loop loop;
    // Reads and drops whatever comes and never writes a byte, until the client goes.
    static asio::awaitable<void> serve(tcp::socket socket) {
        std::vector<char> buffer(16384);
        for (;;) {
            boost::system::error_code ec;
            co_await socket.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, ec));
            if (ec)
                co_return;
        }
    }
};

SilentServer::SilentServer() : m_impl(std::make_shared<Impl>()) {
    m_impl->loop.start([](tcp::socket s) { return Impl::serve(std::move(s)); });
}
SilentServer::~SilentServer() {
    m_impl->loop.stop();
}
std::uint16_t SilentServer::port() const {
    return m_impl->loop.port();
}
int SilentServer::connections() const {
    return m_impl->loop.connections.load();
}

} // namespace zenvik::test
