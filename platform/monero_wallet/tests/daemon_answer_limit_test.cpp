// A daemon on 127.0.0.1 that answers every request with 50 MB, with and without a length: the wallet's
// client refuses the answer where it crosses its limit, as a daemon it cannot reach, so the server never
// gets to send the whole of it and the process stays small.

#include "material.h"
#include "monero_engine.h"
#include "monero_regtest.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace monero_wallet;

constexpr std::size_t kAnswerBytes = 50'000'000;
constexpr long long kMaxPeakBytes = 200ll * 1024 * 1024;

long long peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Answers each connection's request with 50 MB of JSON that never closes, then hangs up.
class BigAnswerDaemon {
public:
    explicit BigAnswerDaemon(bool declared) : m_declared(declared) {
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
    ~BigAnswerDaemon() {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }

    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }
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
                // A TLS hello (the client tries TLS first) is turned down at once: plain HTTP follows.
                if (request[0] == '\x16')
                    break;
            }
            if (request.empty() || request[0] == '\x16') {
                ::close(connection);
                continue;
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
                const std::size_t n = std::min(left, piece.size());
                const ssize_t written = ::send(connection, piece.data(), n, MSG_NOSIGNAL);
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

TEST(MoneroDaemonAnswerLimit, AFiftyMegabyteAnswerIsRefusedAsAnUnreachableDaemon) {
    qv::test::MoneroTempDir dir;
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "length given" : "length unknown");
        BigAnswerDaemon daemon(declared);
        auto wallet = makeEngine(NetworkType::Mainnet, 1, true);
        wallet->generateFromRecoveryKey(dir.path() + (declared ? "/declared" : "/unknown"), "", [] {
            Key key{};
            const std::string hex = drazmel_test::kSpendKey;
            for (std::size_t i = 0; i < key.size(); ++i)
                key[i] = static_cast<unsigned char>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
            return key;
        }());
        ASSERT_TRUE(wallet->init(daemon.address(), std::nullopt, "", 0, true, false));
        resetPeakResident();
        std::uint32_t version = 0;
        EXPECT_FALSE(wallet->checkConnection(30000, &version));
        EXPECT_LT(daemon.sent(), kAnswerBytes) << "bytes the daemon could send";
        const long long peak = peakResidentBytes();
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, kMaxPeakBytes) << "peak resident bytes";
        wallet->deinit();
    }
}

} // namespace
