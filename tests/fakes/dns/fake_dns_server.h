#pragma once
// A small DNS-over-TCP server on 127.0.0.1 with an ephemeral port (or a given one), for the
// resolvers that a real one cannot be made to play: a malformed answer, no answer at all, an endless
// chain of CNAMEs, and one unsigned TXT record for every name. One client at a time.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

class FakeDnsServer {
public:
    enum class Behaviour {
        malformedAnswer,   // a framed reply that is no DNS message
        neverAnswers,      // reads the query and keeps the connection open without a word
        endlessCnameChain, // the TXT of cN.<zone> is a CNAME to cN+1.<zone>, for ever
        unsignedTxt,       // every TXT query gets the given text, unsigned; other types get no record
    };

    explicit FakeDnsServer(Behaviour behaviour, std::uint16_t port = 0, std::string txt = {});
    ~FakeDnsServer();
    FakeDnsServer(const FakeDnsServer&) = delete;
    FakeDnsServer& operator=(const FakeDnsServer&) = delete;

    std::uint16_t port() const { return m_port; }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }
    int queriesReceived() const { return m_queries.load(); }
    // The names asked so far, in order (unsignedTxt only).
    std::vector<std::string> queryNames() const;

private:
    void serve();
    void handle(int client);
    bool readExactly(int fd, std::uint8_t* data, std::size_t size);

    Behaviour m_behaviour;
    std::string m_txt;
    mutable std::mutex m_namesLock;
    std::vector<std::string> m_names;
    int m_listenFd = -1;
    int m_stopFd = -1;
    std::uint16_t m_port = 0;
    std::atomic<int> m_queries{0};
    std::thread m_thread;
};

} // namespace qvtest
