#pragma once
// A loopback HTTP(S) server for the engine's tests, on Asio: scripted answers by path, every request
// counted and kept. HTTPS with a test certificate for 127.0.0.1 by default, plain HTTP on request.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zenvik::test {

struct ScriptedAnswer {
    unsigned status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Sent in chunks without a length, as a server that streams does.
    bool chunked = false;
    // Reads the request and never answers, until the server stops.
    bool stall = false;
};

struct ReceivedRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// Answers a request from what it carries (a JSON-RPC server answers by the body, not the path).
using AnswerHandler = std::function<ScriptedAnswer(const ReceivedRequest&)>;

// A certificate for the address 127.0.0.1 with its key, both in PEM.
struct LoopbackCertificate {
    std::string certificate_pem;
    std::string key_pem;
    static LoopbackCertificate make();
};

class EngineHttpsServer {
public:
    enum class Mode { https, http };
    // Each HTTPS server makes a certificate of its own unless it is given one. Servers that one client
    // meets should share theirs: certificates made apart carry the same name, and a verifier that holds
    // several of them as roots may pick the wrong one.
    explicit EngineHttpsServer(Mode mode = Mode::https);
    explicit EngineHttpsServer(const LoopbackCertificate& certificate);
    ~EngineHttpsServer();
    EngineHttpsServer(const EngineHttpsServer&) = delete;
    EngineHttpsServer& operator=(const EngineHttpsServer&) = delete;

    // The answer for a path (the target without its query), or for a whole target with its query, which
    // wins over its path's; an unknown path gets 404.
    void answer(const std::string& path, ScriptedAnswer answer);
    // A handler for a path, called on the server's thread for every request to it; wins over `answer`.
    void handle(const std::string& path, AnswerHandler handler);

    std::uint16_t port() const { return m_port; }
    // "https://127.0.0.1:<port><path>" (or http:// in plain mode).
    std::string url(const std::string& path) const;
    // The server's certificate in PEM: the root a client must trust. Empty in plain mode.
    const std::string& certificate_pem() const { return m_certificate.certificate_pem; }
    const LoopbackCertificate& certificate() const { return m_certificate; }

    int connections() const;
    int requests() const;
    int requests(const std::string& path) const;
    std::vector<ReceivedRequest> received() const;

private:
    struct Impl;
    friend struct Impl;
    void start();
    Mode m_mode;
    LoopbackCertificate m_certificate;
    std::uint16_t m_port = 0;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zenvik::test
