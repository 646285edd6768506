#include "fake_dns_server.h"

// ldns defines bool, true and false as macros unless stdbool.h came first.
#include <stdbool.h>

#include <ldns/ldns.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace qvtest {

FakeDnsServer::FakeDnsServer(Behaviour behaviour, std::uint16_t port, std::string txt)
    : m_behaviour(behaviour), m_txt(std::move(txt)) {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listenFd, 4) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("fake DNS server cannot listen on 127.0.0.1");
    m_port = ntohs(addr.sin_port);
    m_stopFd = ::eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread([this] { serve(); });
}

FakeDnsServer::~FakeDnsServer() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(m_stopFd, &one, sizeof one);
    m_thread.join();
    ::close(m_listenFd);
    ::close(m_stopFd);
}

std::vector<std::string> FakeDnsServer::queryNames() const {
    std::lock_guard guard(m_namesLock);
    return m_names;
}

void FakeDnsServer::serve() {
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0)
            return;
        const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            handle(client);
            ::close(client);
        }
    }
}

// Waits for data or the stop signal; false once stopping or the peer is gone.
bool FakeDnsServer::readExactly(int fd, std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0)
            return false;
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

void sendFramed(int fd, const std::vector<std::uint8_t>& message) {
    std::vector<std::uint8_t> framed{static_cast<std::uint8_t>(message.size() >> 8),
                                     static_cast<std::uint8_t>(message.size())};
    framed.insert(framed.end(), message.begin(), message.end());
    [[maybe_unused]] const auto n = ::send(fd, framed.data(), framed.size(), MSG_NOSIGNAL);
}

// Answers the one question of a query with the records that `answer` gives for its owner name and type
// (none, or one record in zone-file text); the wire form of the reply, empty for a query that does not parse.
template <typename Answer>
std::vector<std::uint8_t> replyTo(const std::vector<std::uint8_t>& query, std::string& name,
                                  Answer&& answer) {
    ldns_pkt* q = nullptr;
    if (ldns_wire2pkt(&q, query.data(), query.size()) != LDNS_STATUS_OK)
        return {};
    const ldns_rr* question = ldns_rr_list_rr(ldns_pkt_question(q), 0);
    char* owner = ldns_rdf2str(ldns_rr_owner(question));
    name = owner;
    free(owner);
    ldns_pkt* reply = ldns_pkt_new();
    ldns_pkt_set_id(reply, ldns_pkt_id(q));
    ldns_pkt_set_qr(reply, true);
    ldns_pkt_set_rd(reply, true);
    ldns_pkt_set_ra(reply, true);
    ldns_pkt_push_rr(reply, LDNS_SECTION_QUESTION, ldns_rr_clone(question));
    const std::string record = answer(name, ldns_rr_get_type(question));
    if (!record.empty()) {
        ldns_rr* rr = nullptr;
        ldns_rr_new_frm_str(&rr, record.c_str(), 0, nullptr, nullptr);
        ldns_pkt_push_rr(reply, LDNS_SECTION_ANSWER, rr);
    }
    std::uint8_t* wire = nullptr;
    std::size_t size = 0;
    ldns_pkt2wire(&wire, reply, &size);
    std::vector<std::uint8_t> out(wire, wire + size);
    free(wire);
    ldns_pkt_free(reply);
    ldns_pkt_free(q);
    return out;
}

// The answer to a TXT query for "c<k>.<rest>": a CNAME to "c<k+1>.<rest>".
std::vector<std::uint8_t> cnameAnswer(const std::vector<std::uint8_t>& query) {
    std::string name;
    return replyTo(query, name, [](const std::string& owner, ldns_rr_type) {
        std::string next = "c1." + owner;
        if (owner.size() > 1 && owner[0] == 'c') {
            const auto dot = owner.find('.');
            next = "c" + std::to_string(std::stoi(owner.substr(1, dot - 1)) + 1) + owner.substr(dot);
        }
        return owner + " 300 IN CNAME " + next;
    });
}

// The answer to any query: the TXT text for a TXT question, no record for another type.
std::vector<std::uint8_t> txtAnswer(const std::vector<std::uint8_t>& query, const std::string& txt,
                                    std::string& name) {
    return replyTo(query, name, [&](const std::string& owner, ldns_rr_type type) {
        return type == LDNS_RR_TYPE_TXT ? owner + " 300 IN TXT \"" + txt + "\"" : std::string();
    });
}

} // namespace

void FakeDnsServer::handle(int client) {
    for (;;) {
        std::uint8_t prefix[2];
        if (!readExactly(client, prefix, 2))
            return;
        std::vector<std::uint8_t> query((std::size_t{prefix[0]} << 8) | prefix[1]);
        if (!readExactly(client, query.data(), query.size()))
            return;
        ++m_queries;
        switch (m_behaviour) {
        case Behaviour::malformedAnswer:
            // The query's id and flags, then a header that claims records which never come.
            sendFramed(client, {query[0], query[1], 0x81, 0x80, 0x00, 0x01, 0x00, 0x05, 0xFF});
            break;
        case Behaviour::neverAnswers:
            break;
        case Behaviour::endlessCnameChain:
            sendFramed(client, cnameAnswer(query));
            break;
        case Behaviour::unsignedTxt: {
            std::string name;
            sendFramed(client, txtAnswer(query, m_txt, name));
            std::lock_guard guard(m_namesLock);
            m_names.push_back(name);
            break;
        }
        }
    }
}

} // namespace qvtest
