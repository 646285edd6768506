#include "net/connector.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <exception>
#include <list>
#include <mutex>
#include <thread>

namespace zenvik::net {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

// Copies one direction until its end, then tells the other side that nothing more comes.
asio::awaitable<void> pump(tcp::socket& from, tcp::socket& to) {
    std::array<char, 16384> buffer;
    for (;;) {
        boost::system::error_code ec;
        const std::size_t n =
            co_await from.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, ec));
        if (n > 0) {
            boost::system::error_code wec;
            co_await asio::async_write(to, asio::buffer(buffer.data(), n),
                                       asio::redirect_error(asio::use_awaitable, wec));
            if (wec)
                throw boost::system::system_error(wec);
        }
        if (ec == asio::error::eof) {
            boost::system::error_code ignored;
            to.shutdown(tcp::socket::shutdown_send, ignored);
            co_return;
        }
        if (ec)
            throw boost::system::system_error(ec);
    }
}

} // namespace

struct LoopbackRelay::Impl {
    Impl(Connector c, std::string h, std::uint16_t p)
        : guard(asio::make_work_guard(io)), acceptor(io), connector(std::move(c)), host(std::move(h)),
          port(p) {}

    struct Connection {
        asio::cancellation_signal cancel;
        tcp::socket* downstream = nullptr;
        tcp::socket* upstream = nullptr;
    };

    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> guard;
    tcp::acceptor acceptor;
    Connector connector;
    std::string host;
    std::uint16_t port;
    std::uint16_t local_port = 0;
    std::thread thread;
    // Touched only on the relay's thread.
    std::list<Connection> connections;
    bool stopping = false;

    mutable std::mutex mutex;
    std::optional<std::string> last_error;
    std::atomic<int> accepted{0};
    std::atomic<int> opened{0};

    void note_error(const std::string& text) {
        std::lock_guard lock(mutex);
        last_error = text;
    }

    asio::awaitable<void> serve(tcp::socket downstream, std::list<Connection>::iterator self) {
        self->downstream = &downstream;
        try {
            tcp::socket upstream = co_await connector(host, port);
            opened.fetch_add(1);
            if (stopping)
                co_return;
            self->upstream = &upstream;
            boost::system::error_code ignored;
            upstream.set_option(tcp::no_delay(true), ignored);
            try {
                co_await (pump(downstream, upstream) && pump(upstream, downstream));
            } catch (const std::exception&) {
                // Either side broke off: the connection simply ends.
            }
            self->upstream = nullptr;
        } catch (const std::exception& e) {
            if (!stopping)
                note_error(e.what());
        }
        self->downstream = nullptr;
    }

    asio::awaitable<void> accept_loop() {
        for (;;) {
            boost::system::error_code ec;
            tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
            if (ec || stopping)
                co_return;
            accepted.fetch_add(1);
            boost::system::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            connections.emplace_front();
            auto it = connections.begin();
            asio::co_spawn(io, serve(std::move(socket), it),
                           asio::bind_cancellation_slot(it->cancel.slot(), [this, it](std::exception_ptr) {
                               connections.erase(it);
                           }));
        }
    }

    void shutdown() {
        stopping = true;
        boost::system::error_code ignored;
        acceptor.close(ignored);
        for (Connection& c : connections) {
            c.cancel.emit(asio::cancellation_type::terminal);
            if (c.downstream)
                c.downstream->close(ignored);
            if (c.upstream)
                c.upstream->close(ignored);
        }
    }
};

LoopbackRelay::LoopbackRelay(Connector connector, std::string host, std::uint16_t port)
    : m_impl(std::make_shared<Impl>(std::move(connector), std::move(host), port)) {
    Impl& impl = *m_impl;
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
    impl.acceptor.open(endpoint.protocol());
    impl.acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl.acceptor.bind(endpoint);
    impl.acceptor.listen();
    impl.local_port = impl.acceptor.local_endpoint().port();
    asio::co_spawn(impl.io, impl.accept_loop(), [](std::exception_ptr) {});
    impl.thread = std::thread([&impl] { impl.io.run(); });
}

LoopbackRelay::~LoopbackRelay() {
    Impl& impl = *m_impl;
    asio::post(impl.io, [&impl] {
        impl.shutdown();
        impl.guard.reset();
    });
    // Every connection ends once cancelled and closed; the thread returns when nothing is left to do.
    impl.thread.join();
}

std::uint16_t LoopbackRelay::port() const {
    return m_impl->local_port;
}

std::string LoopbackRelay::address() const {
    return "127.0.0.1:" + std::to_string(m_impl->local_port);
}

std::optional<std::string> LoopbackRelay::last_error() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->last_error;
}

int LoopbackRelay::accepted() const {
    return m_impl->accepted.load();
}

int LoopbackRelay::opened() const {
    return m_impl->opened.load();
}

} // namespace zenvik::net
