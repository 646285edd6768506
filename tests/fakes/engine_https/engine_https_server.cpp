#include "engine_https_server.h"

#include "test_certificate.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <QStringList>

namespace zenvik::test {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct EngineHttpsServer::Impl {
    asio::io_context io;
    asio::ssl::context tls{asio::ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    std::thread thread;

    mutable std::mutex mutex;
    std::map<std::string, ScriptedAnswer> answers;
    std::map<std::string, AnswerHandler> handlers;
    std::vector<ReceivedRequest> received;
    int connections = 0;

    ScriptedAnswer answer_for(const http::request<http::string_body>& request) {
        ReceivedRequest seen;
        seen.method = std::string(request.method_string());
        seen.target = std::string(request.target());
        for (const auto& field : request)
            seen.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        seen.body = request.body();
        const std::string path = seen.target.substr(0, seen.target.find('?'));
        AnswerHandler handler;
        {
            std::lock_guard lock(mutex);
            received.push_back(seen);
            const auto found = handlers.find(path);
            if (found != handlers.end())
                handler = found->second;
        }
        // Outside the lock: a handler may take its time or look at the server.
        if (handler)
            return handler(seen);
        std::lock_guard lock(mutex);
        auto it = answers.find(seen.target);
        if (it == answers.end())
            it = answers.find(path);
        if (it != answers.end())
            return it->second;
        ScriptedAnswer missing;
        missing.status = 404;
        missing.body = "no answer for " + path;
        return missing;
    }

    template <class Stream> asio::awaitable<void> serve(Stream& stream) {
        beast::flat_buffer buffer;
        for (;;) {
            boost::system::error_code ec;
            http::request<http::string_body> request;
            co_await http::async_read(stream, buffer, request, asio::redirect_error(asio::use_awaitable, ec));
            if (ec)
                co_return;
            const ScriptedAnswer scripted = answer_for(request);
            if (scripted.stall) {
                asio::steady_timer never(co_await asio::this_coro::executor,
                                         asio::steady_timer::time_point::max());
                co_await never.async_wait(asio::redirect_error(asio::use_awaitable, ec));
                co_return;
            }
            http::response<http::string_body> response(static_cast<http::status>(scripted.status),
                                                       request.version());
            for (const auto& [name, value] : scripted.headers)
                response.set(name, value);
            response.body() = scripted.body;
            if (scripted.chunked)
                response.chunked(true);
            else
                response.prepare_payload();
            response.keep_alive(request.keep_alive());
            co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, ec));
            if (ec || !request.keep_alive())
                co_return;
        }
    }

    asio::awaitable<void> session(tcp::socket socket, bool secure) {
        if (!secure) {
            co_await serve(socket);
            boost::system::error_code ec;
            socket.shutdown(tcp::socket::shutdown_send, ec);
            co_return;
        }
        asio::ssl::stream<tcp::socket> stream(std::move(socket), tls);
        boost::system::error_code ec;
        co_await stream.async_handshake(asio::ssl::stream_base::server,
                                        asio::redirect_error(asio::use_awaitable, ec));
        if (ec)
            co_return;
        co_await serve(stream);
        co_await stream.async_shutdown(asio::redirect_error(asio::use_awaitable, ec));
    }

    asio::awaitable<void> accept(bool secure) {
        for (;;) {
            boost::system::error_code ec;
            tcp::socket socket =
                co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
            if (ec)
                co_return;
            {
                std::lock_guard lock(mutex);
                ++connections;
            }
            asio::co_spawn(io, session(std::move(socket), secure), asio::detached);
        }
    }
};

LoopbackCertificate LoopbackCertificate::make() {
    const auto made = qv::test::makeSelfSignedCertificate(QStringList{QStringLiteral("IP:127.0.0.1")});
    return {made.certificate.toPem().toStdString(), made.key.toPem().toStdString()};
}

EngineHttpsServer::EngineHttpsServer(Mode mode) : m_mode(mode), m_impl(std::make_unique<Impl>()) {
    if (mode == Mode::https)
        m_certificate = LoopbackCertificate::make();
    start();
}

EngineHttpsServer::EngineHttpsServer(const LoopbackCertificate& certificate)
    : m_mode(Mode::https), m_certificate(certificate), m_impl(std::make_unique<Impl>()) {
    start();
}

void EngineHttpsServer::start() {
    if (m_mode == Mode::https) {
        m_impl->tls.use_certificate_chain(asio::buffer(m_certificate.certificate_pem));
        m_impl->tls.use_private_key(asio::buffer(m_certificate.key_pem), asio::ssl::context::pem);
    }
    const tcp::endpoint loopback(asio::ip::make_address("127.0.0.1"), 0);
    m_impl->acceptor.open(loopback.protocol());
    m_impl->acceptor.set_option(tcp::acceptor::reuse_address(true));
    m_impl->acceptor.bind(loopback);
    m_impl->acceptor.listen();
    m_port = m_impl->acceptor.local_endpoint().port();
    asio::co_spawn(m_impl->io, m_impl->accept(m_mode == Mode::https), asio::detached);
    m_impl->thread = std::thread([this] { m_impl->io.run(); });
}

EngineHttpsServer::~EngineHttpsServer() {
    m_impl->io.stop();
    if (m_impl->thread.joinable())
        m_impl->thread.join();
}

void EngineHttpsServer::answer(const std::string& path, ScriptedAnswer answer) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->answers[path] = std::move(answer);
}

void EngineHttpsServer::handle(const std::string& path, AnswerHandler handler) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->handlers[path] = std::move(handler);
}

std::string EngineHttpsServer::url(const std::string& path) const {
    return std::string(m_mode == Mode::https ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) +
           path;
}

int EngineHttpsServer::connections() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->connections;
}

int EngineHttpsServer::requests() const {
    std::lock_guard lock(m_impl->mutex);
    return static_cast<int>(m_impl->received.size());
}

int EngineHttpsServer::requests(const std::string& path) const {
    std::lock_guard lock(m_impl->mutex);
    int n = 0;
    for (const auto& r : m_impl->received)
        if (r.target.substr(0, r.target.find('?')) == path)
            ++n;
    return n;
}

std::vector<ReceivedRequest> EngineHttpsServer::received() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->received;
}

} // namespace zenvik::test
