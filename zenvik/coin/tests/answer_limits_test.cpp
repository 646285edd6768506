// The engine's outside clients against servers on 127.0.0.1 that answer 50 MB: a lightwalletd server
// whose tree state is that large and a Zebra node whose answer is, with and without a length. Each
// refuses the answer with its reason, and the process stays small.

#include "coin/client.h"
#include "lwd/messages.h"
#include "net/zebra_client.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace zenvik::coin {
namespace {

namespace asio = boost::asio;
namespace rpc = cash::z::wallet::sdk::rpc;

constexpr std::size_t kAnswerBytes = 50'000'000;
constexpr long long kMaxPeakBytes = 200ll * 1024 * 1024;

long long peak_resident_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

void reset_peak_resident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The failure text of `task`, or "no failure".
std::string failure_of(std::function<asio::awaitable<void>()> task) {
    asio::io_context io;
    std::exception_ptr failure;
    bool done = false;
    asio::co_spawn(io, task(), [&](std::exception_ptr e) {
        failure = e;
        done = true;
    });
    while (!done)
        io.run_one();
    if (!failure)
        return "no failure";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// A tree state of 50 MB; the tip is served so that the channel stands.
class BigTreeService final : public rpc::CompactTxStreamer::Service {
public:
    grpc::Status GetLatestBlock(grpc::ServerContext*, const rpc::ChainSpec*, rpc::BlockId* out) override {
        out->set_height(100);
        return grpc::Status::OK;
    }
    grpc::Status GetTreeState(grpc::ServerContext*, const rpc::BlockId*, rpc::TreeState* out) override {
        out->set_network("regtest");
        out->set_height(100);
        out->set_sapling_tree(std::string(kAnswerBytes, '0'));
        return grpc::Status::OK;
    }
};

// Answers each connection's request with 50 MB of JSON that never closes, then hangs up.
class BigAnswerNode {
public:
    explicit BigAnswerNode(bool declared) : m_declared(declared) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~BigAnswerNode() {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    std::size_t sent() const { return m_sent; }

private:
    void serve() {
        while (!m_stop) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            // A client that stopped reading without hanging up does not hold the server.
            const timeval patience{2, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, std::size_t(n));
            }
            std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
            head += m_declared ? "Content-Length: " + std::to_string(kAnswerBytes) + "\r\n"
                               : std::string("Connection: close\r\n");
            head += "\r\n";
            bool open = ::send(connection, head.data(), head.size(), MSG_NOSIGNAL) > 0;
            std::string piece(64 * 1024, '1');
            for (std::size_t i = 1; i < piece.size(); i += 2)
                piece[i] = ',';
            piece[0] = '[';
            for (std::size_t left = kAnswerBytes; open && left > 0 && !m_stop;) {
                const ssize_t written = ::send(connection, piece.data(), std::min(left, piece.size()), MSG_NOSIGNAL);
                if (written <= 0)
                    break;
                m_sent += std::size_t(written);
                left -= std::size_t(written);
                piece[0] = '1';
            }
            ::close(connection);
        }
    }

    bool m_declared;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_sent{0};
    std::thread m_thread;
};

TEST(AnswerLimits, TheEnginesClientsRefuseAFiftyMegabyteAnswer) {
    {
        SCOPED_TRACE("lightwalletd");
        BigTreeService service;
        int port = 0;
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&service);
        // The server itself must be able to send what the client is to refuse.
        builder.SetMaxSendMessageSize(-1);
        auto server = builder.BuildAndStart();
        ASSERT_TRUE(server);
        const std::string url = "http://127.0.0.1:" + std::to_string(port);
        reset_peak_resident();
        const std::string failure = failure_of([url]() -> asio::awaitable<void> {
            auto connect = connect_direct(url);
            auto client = co_await std::move(connect);
            auto state = client->tree_state(100);
            co_await std::move(state);
        });
        EXPECT_NE(failure.find("larger than max"), std::string::npos) << failure;
        const long long peak = peak_resident_bytes();
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, kMaxPeakBytes) << "peak resident bytes";
        server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(5));
    }
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "Zebra, length given" : "Zebra, length unknown");
        BigAnswerNode node(declared);
        reset_peak_resident();
        const std::string failure = failure_of([url = node.url()]() -> asio::awaitable<void> {
            net::zebra::ZebraClient client(url, "");
            auto height = client.latest_height();
            co_await std::move(height);
        });
        EXPECT_NE(failure.find("Response too large"), std::string::npos) << failure;
        EXPECT_LT(node.sent(), kAnswerBytes / 2) << "bytes the node could send";
        const long long peak = peak_resident_bytes();
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, kMaxPeakBytes) << "peak resident bytes";
    }
}

} // namespace
} // namespace zenvik::coin
