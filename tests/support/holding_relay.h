#pragma once
// A loopback HTTP relay in front of a local node that can hold back the requests for one path: a held
// request reaches the node only once the relay lets it go, so a client waits on it as on a node that
// stalls. Qt-free, one thread per client connection; every other request passes at once. It also notes
// the JSON-RPC method of every request, so a test counts what a client asked of the node.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

class HoldingRelay {
public:
    // Listens on a free 127.0.0.1 port and forwards to 127.0.0.1:`upstreamPort`.
    explicit HoldingRelay(int upstreamPort);
    ~HoldingRelay();
    HoldingRelay(const HoldingRelay&) = delete;
    HoldingRelay& operator=(const HoldingRelay&) = delete;

    bool started() const { return m_port != 0; }
    int port() const { return m_port; }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // From now on requests for `path` wait until `release` (an empty path holds nothing).
    void hold(const std::string& path);
    // Lets every held request go on and holds nothing more.
    void release();
    // How many requests for the held path have come, and how many wait right now.
    int heldSoFar() const { return m_heldSoFar; }
    int waiting() const { return m_waiting; }
    // Every request path seen, in order.
    std::vector<std::string> paths() const;
    // The "method" of every JSON-RPC request seen, in order (each call of a batch); none for other bodies.
    std::vector<std::string> methods() const;
    void clearMethods();

private:
    void acceptLoop();
    void serve(int client);
    bool shouldHold(const std::string& path);
    void noteMethods(const std::string& request);

    int m_upstreamPort;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::string m_heldPath;
    std::vector<std::string> m_paths;
    std::vector<std::string> m_methods;
    std::vector<int> m_clients;
    std::vector<std::thread> m_connections;
    std::atomic<int> m_heldSoFar{0};
    std::atomic<int> m_waiting{0};
};

} // namespace qv::test
